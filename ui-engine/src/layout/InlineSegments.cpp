// Inline content flattened into breakable segments, measured once per change: runs of text
// by the white-space rules and text-transform, one segment per word with its trailing
// blanks; inline boxes open and close; atomic inline boxes, line breaks and blocks inside
// inline content. Also the content's min-content and max-content widths.
#include <windows.h>

#include "layout/BoxModel.h"
#include "layout/InlineLayout.h"

namespace UiEngine::layout {

using namespace style;

namespace {

// Changes case in place and keeps the length, so segment offsets already taken into the text stay
// right. The last branch raises the first character after each blank and nothing else: with
// wordStart true on entry, "foo-bar baz" becomes "Foo-bar Baz".
template <class S>
void Transform(S& s, std::size_t from, TextTransform t, bool& wordStart) {
  if (t == TextTransform::None || from >= s.size()) return;
  wchar_t* p = s.data() + from;
  DWORD n = static_cast<DWORD>(s.size() - from);
  if (t == TextTransform::Uppercase) {
    CharUpperBuffW(p, n);
  } else if (t == TextTransform::Lowercase) {
    CharLowerBuffW(p, n);
  } else {
    for (DWORD i = 0; i < n; ++i) {
      if (IsHtmlSpace(p[i])) {
        wordStart = true;
      } else if (wordStart) {
        CharUpperBuffW(p + i, 1);
        wordStart = false;
      }
    }
  }
}

}  // namespace

// Appends one text node to ic as segments, each a word and the blanks after it. lastSpace and
// breakNext carry over from node to node: the first says a collapsible blank has just passed, so
// another one is dropped; the second says a line may end before whatever comes next, even when
// that belongs to another element.
void LayoutPass::AddText(InlineContent& ic, const std::wstring& data, Element& owner, const ComputedStyle& s,
                         bool& lastSpace, bool& breakNext, bool forceNowrap) {
  WhiteSpace ws = forceNowrap ? WhiteSpace::Nowrap : s.whiteSpace;
  bool collapse = CollapsesSpaces(ws), wrap = WrapAllowed(ws), newlines = KeepsNewlines(ws) && !forceNowrap;
  FontHandle font = text_.Font(s);
  std::size_t runStart = ic.text.size();
  std::size_t firstSegment = ic.segments.size();
  ic.text.reserve(runStart + data.size() + 1);
  if (wrap) {
    // One segment per word: room for them at once.
    std::size_t words = 1;
    for (wchar_t c : data) words += c == L' ';
    ic.segments.reserve(ic.segments.size() + words + 1);
  }
  // Every unit of data gives at most one unit of text: written in place, cut to size after.
  ic.text.resize(runStart + data.size());
  // The text has its full size by now, so the buffer keeps its address through the loop. n cannot
  // get ahead of the read position, which keeps the writes inside the run.
  wchar_t* buf = &ic.text[0];
  std::size_t n = runStart;
  Segment* cur = nullptr;
  auto begin = [&](bool breakBefore) {
    Segment seg;
    seg.kind = Segment::Kind::Text;
    seg.element = &owner;
    seg.style = &s;
    seg.font = font;
    seg.start = static_cast<std::uint32_t>(n);
    seg.breakBefore = breakBefore;
    seg.preserveSpaces = !collapse;
    ic.segments.push_back(seg);
    cur = &ic.segments.back();
  };
  const wchar_t* src = data.data();
  const std::size_t size = data.size();
  for (std::size_t i = 0; i < size; ++i) {
    wchar_t c = src[i];
    // Extends a segment that is open and has no blanks yet. The first letter of a word goes
    // through the slower steps below, which decide whether a new segment starts: in "foo" the f
    // opens one there and "oo" is copied here.
    if (c > L' ' && c != 0xA0 && cur && cur->spaceLength == 0) {
      // The rest of a word: copied as it stands.
      std::size_t j = i;
      while (j < size && src[j] > L' ' && src[j] != 0xA0) buf[n++] = src[j++];
      cur->wordLength += static_cast<std::uint32_t>(j - i);
      breakNext = false;
      lastSpace = false;
      ic.onlyWhitespace = false;
      i = j - 1;
      continue;
    }
    // A return before a newline is dropped so that the pair counts once; a return on its own is
    // treated as a newline.
    if (c == L'\r') {
      if (i + 1 < size && src[i + 1] == L'\n') continue;
      c = L'\n';
    }
    if (c == L'\n' && newlines) {
      Segment br;
      br.kind = Segment::Kind::Break;
      br.element = &owner;
      br.style = &s;
      ic.segments.push_back(br);
      cur = nullptr;
      // Where spaces collapse, blanks right after the newline are dropped as at the start of a
      // line; Pre and PreWrap keep them.
      lastSpace = collapse;
      breakNext = false;
      continue;
    }
    if (IsHtmlSpace(c) || c == 0xA0 /* nbsp stays a space that doesn't break */) {
      bool nbsp = c == 0xA0;
      if (!nbsp && collapse) {
        if (lastSpace) continue;
        lastSpace = true;
      }
      if (!cur) begin(breakNext && wrap);
      breakNext = false;
      if (nbsp) {
        // A no-break space counts as part of the word: "a", nbsp, "b" gives one segment with
        // wordLength 3. After ordinary blanks it has to open a new segment, because a segment
        // holds its blanks at its end.
        if (cur->spaceLength > 0) begin(wrap);
        buf[n++] = L' ';
        ++cur->wordLength;
        lastSpace = false;
        continue;
      }
      buf[n++] = L' ';
      ++cur->spaceLength;
      continue;
    }
    // Under Nowrap "foo bar" ends as one segment with wordLength 7. Under Normal the b opens a
    // second segment with breakBefore set.
    if (cur && cur->spaceLength > 0 && !wrap) {
      // No line ends inside a run that does not wrap: its inner blanks belong to one piece.
      cur->wordLength += cur->spaceLength;
      cur->spaceLength = 0;
    } else if (!cur || cur->spaceLength > 0) {
      bool breakBefore = cur ? wrap : (breakNext && wrap);
      begin(breakBefore);
    }
    breakNext = false;
    buf[n++] = c;
    ++cur->wordLength;
    lastSpace = false;
    ic.onlyWhitespace = false;
  }
  ic.text.resize(n);
  // A run that ends in blanks, such as "foo " in front of an inline element, lets the line end
  // before the first word of the next run.
  if (cur && cur->spaceLength > 0) breakNext = wrap;
  MeasureRun(ic, runStart, firstSegment, font, s);
}

// Transforms the text of a run appended from `runStart`, then measures it in one call: each of
// its segments (from `firstSegment`) gets the widths of its word and of its blanks.
void LayoutPass::MeasureRun(InlineContent& ic, std::size_t runStart, std::size_t firstSegment, FontHandle font,
                            const ComputedStyle& s) {
  bool wordStart = true;
  // The case changes before the measuring, since capitals and small letters differ in width.
  Transform(ic.text, runStart, s.textTransform, wordStart);
  std::size_t runLength = ic.text.size() - runStart;
  scratch_.resize(runLength);
  if (runLength) text_.Advances(font, ic.text.data() + runStart, runLength, scratch_.data());
  if (s.letterSpacing != 0)
    for (auto& a : scratch_) a += s.letterSpacing;
  // Shifted so that an index into ic.text, which is what seg.start holds, reads the matching
  // advance of this run.
  const float* adv = scratch_.data() - runStart;
  for (std::size_t k = firstSegment; k < ic.segments.size(); ++k) {
    Segment& seg = ic.segments[k];
    if (seg.kind != Segment::Kind::Text) continue;
    // Four sums side by side (advances are whole or binary-fractional pixels: exact in any order).
    const float* a = adv + seg.start;
    float w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    std::uint32_t j = 0;
    for (; j + 4 <= seg.wordLength; j += 4) {
      w0 += a[j];
      w1 += a[j + 1];
      w2 += a[j + 2];
      w3 += a[j + 3];
    }
    // Up to three units are left over and go to the first sum: a word of 6 takes one round of
    // four, then two steps here.
    for (; j < seg.wordLength; ++j) w0 += a[j];
    seg.wordWidth = (w0 + w1) + (w2 + w3);
    float sw = 0;
    for (std::uint32_t j = 0; j < seg.spaceLength; ++j) sw += adv[seg.start + seg.wordLength + j];
    seg.spaceWidth = sw;
    if (seg.preserveSpaces && seg.spaceLength) ic.onlyWhitespace = false;
  }
}

// Walks the tree under n depth first; owner is the element whose style the text at this level
// takes. An inline element gives Open, the segments of its children, then Close, so the pairs nest
// like brackets. Other boxes in the flow become one segment, and their insides are laid out on
// their own.
void LayoutPass::Flatten(InlineContent& ic, Box& container, Node& n, Element& owner, bool& lastSpace,
                         bool& breakNext) {
  if (Text* t = n.AsText()) {
    Box* ob = BoxOf(&owner);
    if (ob && ob->style) AddText(ic, t->data(), owner, *ob->style, lastSpace, breakNext, false);
    return;
  }
  Element* e = n.AsElement();
  Box* b = BoxOf(e);
  if (!b || !b->style || b->style->display == Display::None) return;
  const ComputedStyle& s = *b->style;
  if (s.IsOutOfFlow()) {
    // The container's own children are listed by BuildItems; those inside spans here, once.
    bool known = false;
    // BuildItems clears this list, but a rebuild of the segments alone does not, so without the
    // search a second walk would list the element twice.
    for (auto& a : container.absolutes) known = known || a.get() == e;
    if (!known) container.absolutes.push_back(RefPtr<Element>(e));
    return;
  }
  Segment seg;
  seg.element = e;
  seg.style = &s;
  if (IsTag(*e, "br")) {
    seg.kind = Segment::Kind::Break;
    ic.segments.push_back(seg);
    ic.onlyWhitespace = false;
    lastSpace = true;
    breakNext = false;
    return;
  }
  bool wrap = WrapAllowed(container.style->whiteSpace);
  if (s.display == Display::Inline && !IsReplaced(*e) && !IsSelect(*e)) {
    // Percentages count as 0 here, as no line width is known at this stage.
    ResolveEdges(*b, s, 0);
    seg.kind = Segment::Kind::Open;
    seg.edge = b->margin.left + b->border.left + b->padding.left;
    ic.segments.push_back(seg);
    if (seg.edge > 0) ic.onlyWhitespace = false;
    for (const auto& child : e->children()) Flatten(ic, container, *child, *e, lastSpace, breakNext);
    seg.kind = Segment::Kind::Close;
    seg.edge = b->margin.right + b->border.right + b->padding.right;
    ic.segments.push_back(seg);
    return;
  }
  seg.kind = s.IsInlineLevel() || IsReplaced(*e) || IsSelect(*e) ? Segment::Kind::Atomic : Segment::Kind::Block;
  seg.breakBefore = wrap;
  ic.segments.push_back(seg);
  ic.onlyWhitespace = false;
  lastSpace = false;
  breakNext = wrap;
}

// Starts with lastSpace true, so collapsible blanks in front of the first word leave no text. The
// check against children.size() keeps a stored node range from reading past a list that has become
// shorter.
void LayoutPass::BuildSegments(InlineContent& ic, Box& container) {
  ic.text.clear();
  ic.segments.clear();
  ic.onlyWhitespace = true;
  bool lastSpace = true, breakNext = false;
  const auto& children = container.element->children();
  for (std::uint32_t k = 0; k < ic.nodeCount && ic.firstNode + k < children.size(); ++k)
    Flatten(ic, container, *children[ic.firstNode + k], *container.element, lastSpace, breakNext);
  ic.segmentsValid = true;
}

// chain is the stretch since the last place a line may end, line the stretch since the last forced
// end. With words of 20 and a blank of 5, "foo bar" gives a minimum of 20 and a maximum of 45: the
// trailing blank is taken off when a stretch closes.
void LayoutPass::InlineIntrinsic(InlineContent& ic, Box& container, float& minContent, float& maxContent) {
  if (!ic.segmentsValid) BuildSegments(ic, container);
  float line = 0, chain = 0, trailing = 0;
  minContent = maxContent = 0;
  auto endChain = [&] {
    minContent = std::max(minContent, chain - trailing);
    chain = 0;
  };
  auto endLine = [&] {
    endChain();
    maxContent = std::max(maxContent, line - trailing);
    line = 0;
    trailing = 0;
  };
  for (const Segment& seg : ic.segments) {
    switch (seg.kind) {
      case Segment::Kind::Text:
        if (seg.breakBefore) endChain();
        // Skips collapsible blanks at the start of a line, as line breaking does, so they do not
        // widen either result.
        if (line == 0 && seg.wordLength == 0 && !seg.preserveSpaces) break;
        chain += seg.wordWidth + seg.spaceWidth;
        line += seg.wordWidth + seg.spaceWidth;
        trailing = seg.preserveSpaces ? 0 : seg.spaceWidth;
        break;
      case Segment::Kind::Open:
      case Segment::Kind::Close:
        chain += seg.edge;
        line += seg.edge;
        trailing = 0;
        break;
      case Segment::Kind::Atomic: {
        if (seg.breakBefore) endChain();
        float mn = 0, mx = 0;
        Intrinsic(*seg.element, mn, mx);
        Box& ab = *BoxOf(seg.element);
        const ComputedStyle& as = *ab.style;
        float margins = as.margin[1].Resolve(0) + as.margin[3].Resolve(0);
        trailing = 0;
        chain += mn + margins;
        endChain();
        line += mx + margins;
        break;
      }
      case Segment::Kind::Break:
        endLine();
        break;
      case Segment::Kind::Block: {
        endLine();
        float mn = 0, mx = 0;
        Intrinsic(*seg.element, mn, mx);
        const ComputedStyle& bs = *BoxOf(seg.element)->style;
        float margins = bs.margin[1].Resolve(0) + bs.margin[3].Resolve(0);
        minContent = std::max(minContent, mn + margins);
        maxContent = std::max(maxContent, mx + margins);
        break;
      }
    }
  }
  endLine();
}

}  // namespace UiEngine::layout
