// A finished line: blanks at its end hang out of it, a line too long for a box that cuts text
// with an ellipsis is cut, its height comes from the strut, the text and the atomic boxes by
// their vertical-align, and text-align shifts it in the box.
#include "layout/BoxModel.h"
#include "layout/InlineLayout.h"

namespace UiEngine::layout {

using namespace style;

namespace {
// Closes the line a LineBuilder has gathered, taking its fragments (those from lineStart_ on) and
// spans from line-relative x to final places. FinishLine runs the steps in a fixed order: trimming
// and cutting work on x measured from the line's start, measuring sees only the fragments that
// survive the cut, and placing adds the offsets and records the line. The steps share x_, y_,
// lineStart_ and the fragment list, and the last one resets them for the next line.
constexpr wchar_t kEllipsis = 0x2026;
}  // namespace

// Measures the character on its own and adds the letter spacing, so trimming and cutting can take
// widths off one character at a time.
float LineBuilder::CharAdvance(const Fragment& f, std::size_t i) {
  float a = 0;
  text_.Advances(f.font, ic_.text.data() + i, 1, &a);
  return a + (f.style ? f.style->letterSpacing : 0);
}

void LineBuilder::FinishLine(bool forced) {
  TrimTrailingBlanks();
  // Inline elements still open here continue on the next line, so this piece ends at x_ with last
  // false. x_ must already be trimmed, or the piece would cover the hanging blanks.
  for (auto& o : open_) {
    InlineSpan sp;
    sp.element = o.element;
    sp.x0 = o.startX;
    sp.x1 = x_;
    sp.first = o.first;
    sp.last = false;
    lineSpans_.push_back(sp);
  }
  std::size_t count = ic_.fragments.size() - lineStart_;
  // An unforced line with no fragments and no spans leaves no LineBox and does not advance y_.
  if (count == 0 && !forced && lineSpans_.empty()) {
    x_ = 0;
    hasContent_ = false;
    return;
  }
  float lineWidth = x_;
  if (ellipsis_ && lineWidth > width_ + kEpsilon) {
    lineWidth = CutWithEllipsis();
    for (auto& sp : lineSpans_) sp.x1 = std::min(sp.x1, lineWidth);
    // The cut dropped fragments and added the ellipsis, so the earlier count no longer holds.
    count = ic_.fragments.size() - lineStart_;
  }
  float above = strutAbove_, below = strutBelow_;
  float tallTopOrBottom = 0;
  MeasureLine(above, below, tallTopOrBottom);
  PlaceLine(lineWidth, count, above, below, tallTopOrBottom);
}

// Blanks at the end of a line hang out of it and are not drawn.
void LineBuilder::TrimTrailingBlanks() {
  // Walks backwards because blanks can spread over several fragments: one emptied entirely stays
  // in the list with length 0 and the walk goes on to the one before it. Atomic boxes and text
  // that preserves its spaces stop it.
  for (std::size_t i = ic_.fragments.size(); i > lineStart_; --i) {
    Fragment& f = ic_.fragments[i - 1];
    if (f.kind != Fragment::Kind::Text) break;
    if (f.style && !CollapsesSpaces(f.style->whiteSpace)) break;
    while (f.length > 0 && ic_.text[f.start + f.length - 1] == L' ') {
      float a = CharAdvance(f, f.start + f.length - 1);
      f.width -= a;
      --f.length;
      x_ -= a;
    }
    if (f.length != 0) break;
  }
}

// Cut where the line plus an ellipsis fits, in the font of the text being cut.
float LineBuilder::CutWithEllipsis() {
  // The container's font and style serve when no text is kept or cut; MeasureLine dereferences the
  // style of the ellipsis, so it must not be null.
  FontHandle efont = containerFont_;
  const ComputedStyle* estyle = &cs_;
  Element* eowner = container_.element;
  float limit = 0;
  std::size_t keep = lineStart_;
  float end = 0;
  for (std::size_t i = lineStart_; i < ic_.fragments.size(); ++i) {
    Fragment& f = ic_.fragments[i];
    FontHandle ff = f.kind == Fragment::Kind::Text ? f.font : containerFont_;
    wchar_t ch = kEllipsis;
    float ew = text_.Advance(ff, &ch, 1);
    // The limit is worked out per fragment, since the ellipsis is as wide as that fragment's font
    // makes it.
    limit = width_ - ew;
    if (f.x + f.width <= limit + kEpsilon) {
      keep = i + 1;
      end = f.x + f.width;
      efont = ff;
      if (f.kind == Fragment::Kind::Text) {
        estyle = f.style;
        eowner = f.element;
      }
      continue;
    }
    if (f.kind == Fragment::Kind::Text) {
      float w = 0;
      std::uint32_t n = 0;
      // With width_ 100 and an ellipsis of 10 the limit is 90: text at x 60 with characters 8 wide
      // keeps three, ending at 84, and the line becomes 94 wide. Blanks left before the cut are
      // then dropped, so the ellipsis follows a visible character.
      while (n < f.length && f.x + w + CharAdvance(f, f.start + n) <= limit + kEpsilon)
        w += CharAdvance(f, f.start + n++);
      while (n > 0 && ic_.text[f.start + n - 1] == L' ') w -= CharAdvance(f, f.start + --n);
      if (n > 0) {
        f.length = n;
        f.width = w;
        keep = i + 1;
        end = f.x + w;
      }
      // Even when no character fits, the ellipsis takes the look and owner of the text it
      // replaces.
      efont = ff;
      estyle = f.style;
      eowner = f.element;
    }
    break;
  }
  ic_.fragments.resize(keep);
  Fragment ef;
  ef.kind = Fragment::Kind::Ellipsis;
  ef.element = eowner;
  ef.style = estyle;
  ef.font = efont;
  // Fragments refer to their characters by index into ic_.text, so the ellipsis is appended there
  // to have an index of its own.
  ef.start = static_cast<std::uint32_t>(ic_.text.size());
  ef.length = 1;
  ic_.text.push_back(kEllipsis);
  wchar_t ch = kEllipsis;
  float ew = text_.Advance(efont, &ch, 1);
  ef.x = end;
  ef.width = ew;
  ic_.fragments.push_back(ef);
  return end + ew;
}

// Heights: the strut, then every piece of text and every atomic box.
void LineBuilder::MeasureLine(float& above, float& below, float& tallTopOrBottom) {
  for (std::size_t i = lineStart_; i < ic_.fragments.size(); ++i) {
    Fragment& f = ic_.fragments[i];
    if (f.kind != Fragment::Kind::Atomic) {
      FontMetrics m = text_.Metrics(f.font);
      float lh = f.style->LineHeight(m.NormalLineHeight());
      // Half of the leading goes above the text and half below: ascent 12, descent 4 and line
      // height 20 give 14 above the baseline and 6 below.
      float a = m.ascent + (lh - (m.ascent + m.descent)) / 2;
      f.ascent = m.ascent;
      f.descent = m.descent;
      above = std::max(above, a);
      below = std::max(below, lh - a);
      continue;
    }
    Box& ab = *BoxOf(f.element);
    const ComputedStyle& as = *ab.style;
    float h = ab.height + ab.margin.top + ab.margin.bottom;
    // A box without a baseline of its own, or one that does not show its overflow, stands on the
    // baseline with its bottom margin edge.
    bool baselineInside = ab.hasBaseline && as.overflowY == Overflow::Visible;
    float base = baselineInside ? ab.margin.top + ab.lastBaseline : h;
    float a = base, d = h - base;
    switch (as.verticalAlign) {
      case VerticalAlign::Middle: {
        // Puts the box's middle a quarter of the container's font size above the baseline: a
        // height of 40 at 16px gives 24 above and 16 below.
        float half = cs_.font.sizePx * 0.25f;
        a = h / 2 + half;
        d = h / 2 - half;
        break;
      }
      case VerticalAlign::Top:
      case VerticalAlign::Bottom:
        // These align to the line's edges, not the baseline, so they add nothing to above or
        // below; PlaceLine needs only the tallest of them.
        tallTopOrBottom = std::max(tallTopOrBottom, h);
        a = 0;
        d = 0;
        break;
      case VerticalAlign::TextTop:
        a = cm_.ascent;
        d = h - cm_.ascent;
        break;
      case VerticalAlign::TextBottom:
        a = h - cm_.descent;
        d = cm_.descent;
        break;
      default:
        if (as.verticalAlignLength) {
          // A positive length raises the box: more above the baseline, less below.
          a += as.verticalAlignPx;
          d -= as.verticalAlignPx;
        }
        break;
    }
    f.ascent = a;
    f.descent = d;
    above = std::max(above, a);
    below = std::max(below, d);
  }
}

// The line's pieces and spans at their place, the line recorded, the next one begun.
void LineBuilder::PlaceLine(float lineWidth, std::size_t count, float above, float below, float tallTopOrBottom) {
  // A top or bottom box taller than the rest makes the line grow downwards, as the baseline stays
  // at y_ + above.
  float lineHeight = std::max(above + below, tallTopOrBottom);
  float baseline = y_ + above;
  float shift = 0;
  // A line wider than the box gets no shift, so it overflows to the right whatever its alignment.
  if (lineWidth < width_) {
    if (align_ == TextAlign::Center) shift = (width_ - lineWidth) / 2;
    else if (align_ == TextAlign::Right) shift = width_ - lineWidth;
  }
  for (std::size_t i = lineStart_; i < ic_.fragments.size(); ++i) {
    Fragment& f = ic_.fragments[i];
    f.x += left_ + shift;
    f.baseline = baseline;
    if (f.kind == Fragment::Kind::Atomic) {
      Box& ab = *BoxOf(f.element);
      const ComputedStyle& as = *ab.style;
      ab.x = f.x + ab.margin.left;
      if (as.verticalAlign == VerticalAlign::Top) ab.y = y_ + ab.margin.top;
      else if (as.verticalAlign == VerticalAlign::Bottom) ab.y = y_ + lineHeight - ab.height - ab.margin.bottom;
      else ab.y = baseline - f.ascent + ab.margin.top;
    }
  }
  for (auto& sp : lineSpans_) {
    Box& sb = *BoxOf(sp.element);
    const FontMetrics& m = text_.Metrics(text_.Font(*sb.style));
    sp.x0 += left_ + shift;
    sp.x1 += left_ + shift;
    // Padding and border widen the span's painted extent only; MeasureLine left them out of the
    // line's height.
    sp.top = baseline - m.ascent - sb.padding.top - sb.border.top;
    sp.bottom = baseline + m.descent + sb.padding.bottom + sb.border.bottom;
    ic_.spans.push_back(sp);
  }
  lineSpans_.clear();
  LineBox line;
  line.top = y_;
  line.height = lineHeight;
  line.baseline = baseline;
  line.width = lineWidth;
  line.firstFragment = static_cast<std::uint32_t>(lineStart_);
  line.fragmentCount = static_cast<std::uint32_t>(count);
  ic_.lines.push_back(line);
  ic_.width = std::max(ic_.width, lineWidth);
  y_ += lineHeight;
  lineStart_ = ic_.fragments.size();
  x_ = 0;
  hasContent_ = false;
  // An element carried over starts its next piece at the line's left edge and is no longer in its
  // first piece.
  for (auto& o : open_) {
    o.startX = 0;
    o.first = false;
  }
}

}  // namespace UiEngine::layout
