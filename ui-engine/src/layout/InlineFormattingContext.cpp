// Line breaking: a content's segments go onto the current line until one that may start a new
// line does not fit; inline boxes open and close spans, atomic inline boxes are laid out to fit
// their content, and a block inside inline content takes a line of its own.
#include <cmath>

#include "layout/BoxModel.h"
#include "layout/InlineLayout.h"

namespace UiEngine::layout {

using namespace style;

// Breaks inline content into lines for a given width. The segments are built only when marked
// invalid, so a change of width reuses them, while fragments, spans and lines are cleared and made
// anew on every call. LineBuilder then takes the segments in order, keeping the pen position x_,
// the top of the current line y_ and whether the line has content yet; text and atomic boxes use
// these to decide on a wrap.
void LayoutPass::LayoutInline(InlineContent& ic, Box& container, float left, float top, float width) {
  if (!ic.segmentsValid) BuildSegments(ic, container);
  ic.fragments.clear();
  ic.spans.clear();
  ic.lines.clear();
  ic.top = top;
  ic.width = 0;
  LineBuilder(*this, ic, container, left, top, width).Run();
}

LineBuilder::LineBuilder(LayoutPass& pass, InlineContent& ic, Box& container, float left, float top, float width)
    : pass_(pass),
      text_(pass.text()),
      ic_(ic),
      container_(container),
      cs_(*container.style),
      left_(left),
      width_(width),
      containerFont_(text_.Font(cs_)),
      cm_(text_.Metrics(containerFont_)),
      containerWraps_(WrapAllowed(cs_.whiteSpace)),
      align_(cs_.textAlign),
      ellipsis_(cs_.textOverflow == TextOverflow::Ellipsis && cs_.overflowX != Overflow::Visible),
      y_(top) {
  float strutHeight = cs_.LineHeight(cm_.NormalLineHeight());
  // The leading is split evenly above and below the font: ascent 12, descent 4 and a line height
  // of 24 give 16 above the baseline and 8 below.
  strutAbove_ = cm_.ascent + (strutHeight - (cm_.ascent + cm_.descent)) / 2;
  strutBelow_ = strutHeight - strutAbove_;
}

void LineBuilder::Run() {
  for (std::size_t si = 0; si < ic_.segments.size(); ++si) {
    const Segment& seg = ic_.segments[si];
    switch (seg.kind) {
      case Segment::Kind::Text: AddText(seg); break;
      case Segment::Kind::Open: Open(seg); break;
      case Segment::Kind::Close: Close(seg); break;
      case Segment::Kind::Atomic: AddAtomic(seg); break;
      case Segment::Kind::Break: FinishLine(true); break;
      case Segment::Kind::Block: AddBlock(seg); break;
    }
  }
  // Closes a last line only if something is on it or an inline box is still open. Content without
  // segments therefore gets no line and a height of 0.
  if (hasContent_ || !open_.empty() || ic_.fragments.size() > lineStart_) FinishLine(false);
  ic_.height = y_ - ic_.top;
}

void LineBuilder::AddText(const Segment& seg) {
  if (!hasContent_ && seg.wordLength == 0 && !seg.preserveSpaces) return;  // blanks at a line start
  // Only the word must fit; its trailing space may hang over the edge. In a width of 100 at x 60,
  // a word of 38 with a space of 5 stays, leaving x_ at 103. A word too long for any line stays on
  // an empty one, since wrapping requires content before it.
  if (hasContent_ && seg.breakBefore && x_ + seg.wordWidth > width_ + kEpsilon) FinishLine(false);
  // Asked again because the wrap just above may have put these blanks at the start of a new line.
  if (!hasContent_ && seg.wordLength == 0 && !seg.preserveSpaces) return;
  Fragment f;
  f.kind = Fragment::Kind::Text;
  f.element = seg.element;
  f.style = seg.style;
  f.font = seg.font;
  f.start = seg.start;
  f.length = seg.wordLength + seg.spaceLength;
  f.x = x_;
  f.width = seg.wordWidth + seg.spaceWidth;
  // Pieces of one run on one line are drawn as one.
  if (ic_.fragments.size() > lineStart_) {
    Fragment& prev = ic_.fragments.back();
    // Joins pieces only if they are adjacent both in the text and on the line: start 0 with length
    // 4 followed by start 4 with length 3 becomes one fragment of length 7.
    if (prev.kind == Fragment::Kind::Text && prev.element == f.element && prev.font == f.font &&
        prev.start + prev.length == f.start && std::abs(prev.x + prev.width - f.x) < kEpsilon) {
      prev.length += f.length;
      prev.width += f.width;
      x_ += f.width;
      hasContent_ = true;
      return;
    }
  }
  ic_.fragments.push_back(f);
  x_ += f.width;
  hasContent_ = true;
}

void LineBuilder::Open(const Segment& seg) {
  // The start is noted before the edge is added, so the span covers the opening edge. hasContent_
  // stays as it was, so blanks right after an opening at a line start are still dropped.
  open_.push_back({seg.element, x_, true});
  x_ += seg.edge;
}

void LineBuilder::Close(const Segment& seg) {
  x_ += seg.edge;
  // Searches from the innermost open box outwards, so when an element was opened more than once
  // the latest opening is closed.
  for (std::size_t k = open_.size(); k > 0; --k) {
    if (open_[k - 1].element != seg.element) continue;
    InlineSpan sp;
    sp.element = seg.element;
    sp.x0 = open_[k - 1].startX;
    sp.x1 = x_;
    sp.first = open_[k - 1].first;
    sp.last = true;
    lineSpans_.push_back(sp);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(k - 1));
    break;
  }
  hasContent_ = true;
}

void LineBuilder::AddAtomic(const Segment& seg) {
  Constraints c;
  c.availableWidth = width_;
  c.shrinkToFit = true;
  // Laid out before the wrap is decided, because its width is only known afterwards.
  pass_.LayoutBox(*seg.element, c);
  Box& ab = *BoxOf(seg.element);
  float w = ab.width + ab.margin.left + ab.margin.right;
  if (hasContent_ && containerWraps_ && seg.breakBefore && x_ + w > width_ + kEpsilon) FinishLine(false);
  Fragment f;
  f.kind = Fragment::Kind::Atomic;
  f.element = seg.element;
  f.style = seg.style;
  f.x = x_;
  f.width = w;
  ic_.fragments.push_back(f);
  x_ += w;
  hasContent_ = true;
}

void LineBuilder::AddBlock(const Segment& seg) {
  // The current line must end first, as that moves y_ to where the block goes.
  if (hasContent_) FinishLine(false);
  Constraints c;
  c.availableWidth = width_;
  pass_.LayoutBox(*seg.element, c);
  Box& bb = *BoxOf(seg.element);
  bb.x = left_ + bb.margin.left;
  bb.y = y_ + bb.margin.top;
  Fragment f;
  f.kind = Fragment::Kind::Atomic;
  f.element = seg.element;
  f.style = seg.style;
  f.x = bb.x - bb.margin.left - left_;
  f.width = bb.width + bb.margin.Horizontal();
  // Its own line, as tall as its margin box.
  LineBox line;
  line.top = y_;
  line.height = bb.height + bb.margin.Vertical();
  line.baseline = y_ + line.height;
  line.width = f.width;
  line.firstFragment = static_cast<std::uint32_t>(ic_.fragments.size());
  line.fragmentCount = 1;
  f.x += left_;
  // The baseline is the bottom of the block's line, so the whole margin box counts as ascent.
  f.baseline = line.baseline;
  f.ascent = line.height;
  ic_.fragments.push_back(f);
  ic_.lines.push_back(line);
  ic_.width = std::max(ic_.width, line.width);
  y_ += line.height;
  // The next line's fragments begin after the block's own, so text that follows is not counted to
  // the block's line.
  lineStart_ = ic_.fragments.size();
  x_ = 0;
  hasContent_ = false;
}

}  // namespace UiEngine::layout
