/*
 * Computes the geometry of boxes: sizes, positions, lines, baselines and scrollbars. LayoutBox is
 * the centre: it returns at once for an unchanged box, otherwise resolves the edges, rebuilds the
 * items if the structure changed and hands the content to the replaced, select, flex or flow path,
 * which come back to it for child boxes. Inline content is flattened into segments first and then
 * broken into lines; the intrinsic widths serve shrink-to-fit boxes and flex items. A box gets its
 * x and y from its container after it has been sized, and PlaceAbsolutes handles out-of-flow boxes
 * once their containing blocks have a size.
 */
#include <algorithm>
#include <cmath>

#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

namespace {
constexpr wchar_t kEllipsis = 0x2026;

// The three tests are independent questions about one value. Normal wraps and collapses; Nowrap
// collapses only; Pre keeps newlines only; PreWrap wraps and keeps newlines; PreLine does all
// three.
bool WrapAllowed(WhiteSpace ws) {
  return ws == WhiteSpace::Normal || ws == WhiteSpace::PreWrap || ws == WhiteSpace::PreLine;
}
bool CollapsesSpaces(WhiteSpace ws) {
  return ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::PreLine;
}
bool KeepsNewlines(WhiteSpace ws) {
  return ws == WhiteSpace::Pre || ws == WhiteSpace::PreWrap || ws == WhiteSpace::PreLine;
}

// Works in place from index from on without changing the length, which the segment offsets rely
// on. In the last branch a letter counts as the start of a word only after a blank, so a hyphen
// does not raise the letter behind it. A no-break space does, as AddText has stored it as a plain
// space by then.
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

// Tells whether a box is a block with one line of text, whose height then follows from its style
// and not from its words. LayoutFlow uses this to copy the geometry of one such row to the next. A
// blank text is refused because it may make no line at all, and a second child could bring in
// another height.
bool LayoutPass::IsPlainRow(const Element& e, const Box& b) {
  const ComputedStyle& s = *b.style;
  if (s.display != Display::Block || s.whiteSpace != WhiteSpace::Nowrap) return false;
  if (s.position != Position::Static && s.position != Position::Relative) return false;
  if (IsReplaced(e) || IsSelect(e) || IsTag(e, "button") || IsTag(e, "input")) return false;
  const auto& kids = e.children();
  if (kids.size() != 1) return false;
  const Text* t = kids[0]->AsText();
  return t && !t->isWhitespaceOnly();
}

// Makes row look laid out without building its lines. x and y are left out, as LayoutFlow sets
// them right after. The dirty flags are cleared and the constraints copied, so a later LayoutBox
// call returns early; deferred records that the lines are still owed, and RealizeRows pays that
// debt.
void LayoutPass::TakeGeometry(Box& row, const Box& like) {
  row.width = like.width;
  row.height = like.height;
  row.relX = like.relX;
  row.relY = like.relY;
  row.margin = like.margin;
  row.border = like.border;
  row.padding = like.padding;
  row.contentWidth = like.contentWidth;
  row.contentHeight = like.contentHeight;
  row.verticalScrollbar = like.verticalScrollbar;
  row.scrollbarWidth = like.scrollbarWidth;
  row.hasBaseline = like.hasBaseline;
  row.firstBaseline = like.firstBaseline;
  row.lastBaseline = like.lastBaseline;
  // A plain row has a single text child, so nothing below it can be out of flow.
  row.hasAbsoluteDescendant = false;
  row.scrollY = 0;
  row.lastConstraints = like.lastConstraints;
  row.laidOut = true;
  row.dirty = row.childDirty = false;
  row.deferred = true;
}

// Lays out for real the deferred rows that are near the visible part. LayoutBox calls it at the
// end of a layout, and ScrollTo calls it when the position moves.
void LayoutPass::RealizeRows(Box& b) {
  if (!b.hasDeferredRows || b.items.empty()) return;
  // A screen's worth above and below: painting reaches a little past the clip, and a short
  // scroll then finds its rows ready.
  float view = b.PaddingBoxHeight();
  // With a view of 300 and scrollY 1000 the band runs from 700 to 1600. A view of 50 still gets
  // 128 on both sides.
  float margin = std::max(128.0f, view);
  float y0 = b.scrollY - margin, y1 = b.scrollY + view + margin;
  std::size_t begin = 0, end = b.items.size();
  // When the items run downwards in order, a binary search finds the first one that does not end
  // above the band, and the loop can stop at the first one below it. Otherwise the whole list is
  // gone through.
  if (b.itemsMonotonic) {
    begin = PartitionPoint(b.items, 0, end, [&](const Item& it) {
      const Box* cb = it.element ? BoxOf(it.element.get()) : nullptr;
      return cb ? cb->y + cb->height < y0 : it.inlines && it.inlines->top + it.inlines->height < y0;
    });
  }
  for (std::size_t i = begin; i < end; ++i) {
    const Item& it = b.items[i];
    if (!it.element) continue;
    Box* rb = BoxOf(it.element.get());
    if (!rb) continue;
    if (b.itemsMonotonic && rb->y > y1) break;
    if (!rb->deferred || rb->y > y1 || rb->y + rb->height < y0) continue;
    // Its geometry stays what it took from its like: equal by construction.
    rb->dirty = true;
    // The dirty flag set above gets past the early return of LayoutBox. The row's own stored
    // constraints are used again, and LayoutBox leaves x and y alone, so the row stays in its
    // place.
    LayoutBox(*it.element, rb->lastConstraints);
  }
}

// Returns early only with an image in hand for the same source. A lookup that gave nothing is
// therefore made again on the next call, while a changed src replaces the picture.
void LayoutPass::EnsureImage(Element& e, Box& b) {
  const std::string* src = e.GetAttribute("src");
  std::wstring wanted = src ? Widen(*src) : std::wstring();
  if (b.imageLoaded && b.image && b.imageSource == wanted) return;
  b.imageLoaded = true;
  b.imageSource = wanted;
  b.image = src ? eng_.images_.ImageFor(doc_, *src, b.imageUrl) : nullptr;
}

// Sorts the children into items: a block-level child becomes an item of its own, neighbouring text
// and inline children share one anonymous inline item, and out-of-flow children go to absolutes.
// Items hold node ranges, not text, so they must be rebuilt when the list of children changes.
// Replaced elements and selects get no items, since they size themselves in other ways.
void LayoutPass::BuildItems(Element& e, Box& b) {
  b.items.clear();
  b.absolutes.clear();
  if (IsReplaced(e) || IsSelect(e)) return;
  const ComputedStyle& s = *b.style;
  bool flex = s.IsFlex();
  std::unique_ptr<InlineContent> run;
  bool hasBlocks = false;
  // Closes the current inline run. It is called before a block item is added, which keeps the
  // items in document order, and once more after the last child.
  auto flush = [&] {
    if (!run) return;
    bool whitespace = true;
    for (std::uint32_t k = 0; k < run->nodeCount && whitespace; ++k) {
      const Text* t = e.children()[run->firstNode + k]->AsText();
      if (!t || !t->isWhitespaceOnly()) whitespace = false;
    }
    // Blanks between blocks make no line (unless spaces are kept).
    bool keep = !whitespace || (!flex && !CollapsesSpaces(s.whiteSpace));
    // In a flex container a run of blanks is dropped whatever white-space says; in a flow it
    // survives under Pre and PreWrap.
    if (keep) {
      Item item;
      item.inlines = std::move(run);
      b.items.push_back(std::move(item));
    }
    run.reset();
  };
  const auto& children = e.children();
  b.items.reserve(children.size());
  // The count reaches from the first node of the run to i, so nodes skipped in between are covered
  // too. With text at 0, a hidden element at 1 and a span at 2, firstNode is 0 and nodeCount goes
  // from 1 to 3; Flatten then leaves the hidden one out.
  auto extend = [&](std::size_t i) {
    if (!run) {
      run = std::make_unique<InlineContent>();
      run->firstNode = static_cast<std::uint32_t>(i);
    }
    run->nodeCount = static_cast<std::uint32_t>(i - run->firstNode + 1);
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& child = children[i];
    if (Text* t = child->AsText()) {
      if (flex && t->isWhitespaceOnly()) continue;
      extend(i);
      continue;
    }
    Element* ce = child->AsElement();
    Box* cb = BoxOf(ce);
    // Hidden and out-of-flow children do not close the run: the text before and after them still
    // flows together on one line.
    if (!cb || !cb->style || cb->style->display == Display::None) continue;
    if (cb->style->IsOutOfFlow()) {
      b.absolutes.push_back(RefPtr<Element>(ce));
      continue;
    }
    // In a flex container this test is passed over, so an inline child becomes an item of its own
    // there, like a block.
    if (!flex && cb->style->IsInlineLevel()) {
      extend(i);
      continue;
    }
    flush();
    hasBlocks = true;
    Item item;
    item.element = RefPtr<Element>(ce);
    b.items.push_back(std::move(item));
  }
  flush();
  (void)hasBlocks;
}

// Turns one string into segments and measures them. Text is stored after white-space processing
// and case change, so seg.start and the lengths index ic.text and not data. lastSpace and
// breakNext go in and out by reference, which lets spaces collapse and lines break across element
// borders. forceNowrap overrides the style's white-space; the caption of a select uses it.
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
  wchar_t* buf = &ic.text[0];
  std::size_t n = runStart;
  // Points into ic.segments, which may move when it grows. begin sets it again after its push, and
  // the newline branch sets it to null after its own, so it does not outlive a move.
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
    // The fast path for the inside of a word. It applies while the open segment has no blanks,
    // because a letter after blanks may have to start a new segment. i ends on the last copied
    // unit, since the loop adds one.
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
    if (c == L'\r') {
      if (i + 1 < size && src[i + 1] == L'\n') continue;
      c = L'\n';
    }
    // Newlines that are not kept fall through and are treated as ordinary blanks below.
    if (c == L'\n' && newlines) {
      Segment br;
      br.kind = Segment::Kind::Break;
      br.element = &owner;
      br.style = &s;
      ic.segments.push_back(br);
      cur = nullptr;
      // Under PreLine the blanks at the start of the next line are dropped; where spaces are kept
      // the flag is not read.
      lastSpace = collapse;
      breakNext = false;
      continue;
    }
    if (IsHtmlSpace(c) || c == 0xA0 /* nbsp stays a space that doesn't break */) {
      bool nbsp = c == 0xA0;
      // In a collapsing run the first blank is stored and the following ones are dropped, also
      // when the first one ended the text node before.
      if (!nbsp && collapse) {
        if (lastSpace) continue;
        lastSpace = true;
      }
      // A run may begin with a blank. It then gets a segment with wordLength 0, which line layout
      // can drop at the start of a line.
      if (!cur) begin(breakNext && wrap);
      breakNext = false;
      // Stored as a plain space but counted in the word, so no line ends there and trailing-space
      // rules for segments do not apply to it here. It also resets lastSpace: an ordinary blank
      // after it is kept.
      if (nbsp) {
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
    if (cur && cur->spaceLength > 0 && !wrap) {
      // No line ends inside a run that does not wrap: its inner blanks belong to one piece.
      cur->wordLength += cur->spaceLength;
      cur->spaceLength = 0;
    } else if (!cur || cur->spaceLength > 0) {
      // Within a run a new word follows blanks, so it may break if the run wraps. The first word
      // of a run may break only if the run or box before it left breakNext set.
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
  // When the run ends inside a word, the flag stays false: "un" followed by an inline element with
  // "do" cannot be split between the two.
  if (cur && cur->spaceLength > 0) breakNext = wrap;
  // Transform, then measure the whole run in one call.
  bool wordStart = true;
  Transform(ic.text, runStart, s.textTransform, wordStart);
  std::size_t runLength = ic.text.size() - runStart;
  scratch_.resize(runLength);
  if (runLength) text_.Advances(font, ic.text.data() + runStart, runLength, scratch_.data());
  // Letter spacing is added to each unit, blanks included, so the widths of words and blanks both
  // contain it.
  if (s.letterSpacing != 0)
    for (auto& a : scratch_) a += s.letterSpacing;
  // Lets indexes into ic.text be used directly. If the run starts at 100 in the text, the advance
  // for index 103 is the fourth one measured.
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
    for (; j < seg.wordLength; ++j) w0 += a[j];
    seg.wordWidth = (w0 + w1) + (w2 + w3);
    float sw = 0;
    for (std::uint32_t j = 0; j < seg.spaceLength; ++j) sw += adv[seg.start + seg.wordLength + j];
    seg.spaceWidth = sw;
    // Kept blanks take up room on the line, so content made of them no longer counts as blank.
    if (seg.preserveSpaces && seg.spaceLength) ic.onlyWhitespace = false;
  }
}

// Adds the segments of one node and, for an inline element, of what it contains. Text takes its
// style from owner, the element directly around it, while container is the block whose lines are
// being filled. References to lastSpace and breakNext run through the recursion, so white-space
// handling does not notice element borders.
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
    // Segments can be rebuilt while the container's list stays as it is; the search keeps a
    // repeated walk from adding the element again.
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
    // Collapsible blanks behind a br would stand at the start of a line, so they are dropped.
    lastSpace = true;
    breakNext = false;
    return;
  }
  // Whether a line may end next to an inner box is up to the block that holds the line, not to the
  // box's own white-space.
  bool wrap = WrapAllowed(container.style->whiteSpace);
  if (s.display == Display::Inline && !IsReplaced(*e) && !IsSelect(*e)) {
    ResolveEdges(*b, s, 0);
    seg.kind = Segment::Kind::Open;
    // What the line must advance before the first content of the element. The matching Close
    // segment carries the right side, so an element broken over two lines has its left edge on the
    // first and its right edge on the last.
    seg.edge = b->margin.left + b->border.left + b->padding.left;
    ic.segments.push_back(seg);
    if (seg.edge > 0) ic.onlyWhitespace = false;
    for (const auto& child : e->children()) Flatten(ic, container, *child, *e, lastSpace, breakNext);
    seg.kind = Segment::Kind::Close;
    seg.edge = b->margin.right + b->border.right + b->padding.right;
    ic.segments.push_back(seg);
    return;
  }
  // Atomic boxes sit on a line like a large letter. A block inside an inline element ends the line
  // and takes one for itself.
  seg.kind = s.IsInlineLevel() || IsReplaced(*e) || IsSelect(*e) ? Segment::Kind::Atomic : Segment::Kind::Block;
  seg.breakBefore = wrap;
  ic.segments.push_back(seg);
  ic.onlyWhitespace = false;
  // A blank right after the box separates it from the next word and must be kept; breakNext also
  // lets the line end there without any blank.
  lastSpace = false;
  breakNext = wrap;
}

// Refills the text and segments of one inline item from its node range. This happens once per
// change: laying the same content out at another width uses the segments again, which is why
// segmentsValid is set here and cleared when the box or something below it is dirty.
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

// Gets the two widths from segment widths, with no line breaking. The minimum is the widest
// stretch that cannot be split, the maximum the widest line when only forced ends count. For words
// of 30, 50 and 20 with blanks of 5, the minimum is 50 and the maximum 110.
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
        // Collapsible blanks at the start of a line take no room, in agreement with LayoutInline.
        if (line == 0 && seg.wordLength == 0 && !seg.preserveSpaces) break;
        chain += seg.wordWidth + seg.spaceWidth;
        line += seg.wordWidth + seg.spaceWidth;
        // Holds the width of the last blanks, which hang over the end of a line. Kept spaces do
        // count towards the width, so they set it to 0.
        trailing = seg.preserveSpaces ? 0 : seg.spaceWidth;
        break;
      case Segment::Kind::Open:
      case Segment::Kind::Close:
        chain += seg.edge;
        line += seg.edge;
        // Blanks in front of an element's edge are no longer at the end of the stretch, so they
        // are not taken off.
        trailing = 0;
        break;
      case Segment::Kind::Atomic: {
        if (seg.breakBefore) endChain();
        float mn = 0, mx = 0;
        Intrinsic(*seg.element, mn, mx);
        Box& ab = *BoxOf(seg.element);
        const ComputedStyle& as = *ab.style;
        // Indexes 1 and 3 are right and left. Percentages resolve against 0, as the width they
        // refer to is what is being looked for.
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
        // A block stands between two lines: the text before it is closed off first, and its own
        // margin box competes with the lines for the widest.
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

// Gives the min-content and max-content width of the border box and keeps them in the box until
// intrinsicValid is cleared. Children are asked first, by recursion, so a change below must
// invalidate the boxes above it as well. The box's resolved edges are not written here, only read
// from the style.
void LayoutPass::Intrinsic(Element& e, float& minContent, float& maxContent) {
  Box& b = *BoxOf(&e);
  if (b.intrinsicValid) {
    minContent = b.minContent;
    maxContent = b.maxContent;
    return;
  }
  const ComputedStyle& s = *b.style;
  // The items are needed before they can be measured, and this may run before LayoutBox has built
  // them. The flag is cleared so that LayoutBox does not build them a second time.
  if (b.structureDirty) {
    BuildItems(e, b);
    b.structureDirty = false;
    for (auto& item : b.items)
      if (item.inlines) item.inlines->segmentsValid = false;
  }
  // Percentages of a width not known yet count as 0; the box's own edges stay untouched.
  float pb = s.borderWidth[1] + s.borderWidth[3] + s.padding[1].Resolve(0) + s.padding[3].Resolve(0);
  // With padding and border of 20 in total, a width of 100 stays 100 under border-box and gives
  // 120 otherwise. A border-box width of 10 becomes 20, since the edges cannot be cut.
  auto toBorder = [&](float v) { return s.boxSizing == BoxSizing::BorderBox ? std::max(v, pb) : v + pb; };
  float mn = 0, mx = 0;
  if (s.width.unit == Length::Unit::Px) {
    mn = mx = toBorder(s.width.value);
  } else if (IsReplaced(e)) {
    EnsureImage(e, b);
    float w = 0;
    if (b.image) {
      SizeF size = b.image->IntrinsicSize();
      w = size.width * Dip();
      // A given height sets the width through the picture's ratio: 100 high for a picture of 200
      // by 50 gives 400. Without a height in pixels the picture's own width counts.
      if (s.height.unit == Length::Unit::Px && size.height > 0) w = s.height.value * size.width / size.height;
    }
    mn = mx = w + pb;
  } else if (IsSelect(e)) {
    std::vector<Element*> options;
    LayoutEngine::Options(e, options);
    FontHandle font = text_.Font(s);
    float widest = 0;
    // The widest option counts and not the chosen one, so the control keeps its width when the
    // choice changes.
    for (Element* o : options) {
      std::wstring t = o->VisibleText();
      widest = std::max(widest, text_.Advance(font, t.data(), t.size()));
    }
    mn = mx = std::ceil(widest) + ArrowSpace(b) + pb;
  } else {
    bool row = s.IsFlex() && (s.flexDirection == FlexDirection::Row || s.flexDirection == FlexDirection::RowReverse);
    float gap = s.columnGap;
    int count = 0;
    for (auto& item : b.items) {
      float imn = 0, imx = 0;
      if (item.element) {
        Intrinsic(*item.element, imn, imx);
        const ComputedStyle& cs = *BoxOf(item.element.get())->style;
        float margins = cs.margin[1].Resolve(0) + cs.margin[3].Resolve(0);
        imn += margins;
        imx += margins;
        // An item that may not shrink needs its full width even in the narrowest container.
        if (s.IsFlex() && cs.flexShrink == 0) imn = imx;
      } else {
        InlineIntrinsic(*item.inlines, b, imn, imx);
      }
      // Items of a flex row stand side by side, so their widths and the gaps between them add up;
      // in a column or a flow the widest decides. Items of 40 and 60 with a gap of 10 need 110 in
      // a row and 60 in a column.
      if (row) {
        mn += imn + (count ? gap : 0);
        mx += imx + (count ? gap : 0);
      } else {
        mn = std::max(mn, imn);
        mx = std::max(mx, imx);
      }
      ++count;
    }
    float extra = pb + (s.overflowY == Overflow::Scroll ? ScrollbarThickness(s, Dip()) : 0);
    mn += extra;
    mx += extra;
  }
  if (s.minWidth.unit == Length::Unit::Px) {
    float m = toBorder(s.minWidth.value);
    mn = std::max(mn, m);
    mx = std::max(mx, m);
  }
  if (s.maxWidth.unit == Length::Unit::Px) {
    float m = toBorder(s.maxWidth.value);
    mn = std::min(mn, m);
    mx = std::min(mx, m);
  }
  mx = std::max(mx, mn);
  b.minContent = mn;
  b.maxContent = mx;
  b.intrinsicValid = true;
  minContent = mn;
  maxContent = mx;
}

// Breaks the segments into lines of at most width where breaks are allowed, starting at (left,
// top) in the container's border box. While a line is being filled, x counts from 0 and fragments
// hold such relative positions; finishLine adds left and the alignment shift. Fragments, spans and
// lines are made anew at each call, so callers may run it again with another width or place.
void LayoutPass::LayoutInline(InlineContent& ic, Box& container, float left, float top, float width) {
  if (!ic.segmentsValid) BuildSegments(ic, container);
  ic.fragments.clear();
  ic.spans.clear();
  ic.lines.clear();
  ic.top = top;
  ic.width = 0;
  const ComputedStyle& cs = *container.style;
  FontHandle containerFont = text_.Font(cs);
  const FontMetrics& cm = text_.Metrics(containerFont);
  float strutHeight = cs.LineHeight(cm.NormalLineHeight());
  // The strut gives a line the height of the container's font even without text. Ascent 12 and
  // descent 4 with a line height of 20 leave 4 to share: 14 above the baseline and 6 below. A line
  // height smaller than the font gives a negative share.
  float strutAbove = cm.ascent + (strutHeight - (cm.ascent + cm.descent)) / 2;
  float strutBelow = strutHeight - strutAbove;
  bool containerWraps = WrapAllowed(cs.whiteSpace);
  TextAlign align = cs.textAlign;
  // The dots need a box that hides what sticks out sideways; with visible overflow the text simply
  // runs on.
  bool ellipsis = cs.textOverflow == TextOverflow::Ellipsis && cs.overflowX != Overflow::Visible;

  struct OpenSpan {
    Element* element;
    float startX;
    bool first;
  };
  std::vector<OpenSpan> open;
  struct PendingSpan {
    InlineSpan span;
  };
  std::vector<InlineSpan> lineSpans;
  float x = 0, y = top;
  bool hasContent = false;
  std::size_t lineStart = 0;

  // Ends the current line in a fixed order: trim blanks, close the pieces of open spans, cut for
  // the ellipsis, measure the height, then place. Trimming must come before the width is used for
  // alignment, and the cut before the height, since removed fragments must not make the line
  // taller.
  auto finishLine = [&](bool forced) {
    // Blanks at the end of a line hang out of it and are not drawn.
    for (std::size_t i = ic.fragments.size(); i > lineStart; --i) {
      Fragment& f = ic.fragments[i - 1];
      if (f.kind != Fragment::Kind::Text) break;
      if (f.style && !CollapsesSpaces(f.style->whiteSpace)) break;
      bool allSpace = true;
      // Goes back unit by unit and shortens both the fragment and x. A fragment left with no
      // length lets the outer loop go on to the one before, because blanks may be spread over
      // several elements.
      while (f.length > 0 && ic.text[f.start + f.length - 1] == L' ') {
        float a = CharAdvance(f, ic, f.start + f.length - 1);
        f.width -= a;
        --f.length;
        x -= a;
      }
      allSpace = f.length == 0;
      if (!allSpace) break;
    }
    // An element still open goes on to the next line. It gets a piece that reaches to the end of
    // this one, with last false so that it is not taken for the element's end.
    for (auto& o : open) {
      InlineSpan sp;
      sp.element = o.element;
      sp.x0 = o.startX;
      sp.x1 = x;
      sp.first = o.first;
      sp.last = false;
      lineSpans.push_back(sp);
    }
    std::size_t count = ic.fragments.size() - lineStart;
    // Nothing was put on the line and no break asked for one, so no empty line is recorded and y
    // stays.
    if (count == 0 && !forced && lineSpans.empty()) {
      x = 0;
      hasContent = false;
      return;
    }
    float lineWidth = x;
    if (ellipsis && lineWidth > width + kEpsilon) {
      // Cut where the line plus an ellipsis fits, in the font of the text being cut.
      FontHandle efont = containerFont;
      const ComputedStyle* estyle = &cs;
      Element* eowner = container.element;
      float limit = 0;
      std::size_t keep = lineStart;
      float end = 0;
      // Looks for the first fragment that does not fit with the dots behind it. With width 100,
      // dots of 10 and letters of 10, a fragment of 60 is kept whole and the next one at 60 keeps
      // three letters: it ends at 90 and the dots fill the rest. The width of the dots is taken
      // anew for each fragment, as fonts may differ.
      for (std::size_t i = lineStart; i < ic.fragments.size(); ++i) {
        Fragment& f = ic.fragments[i];
        FontHandle ff = f.kind == Fragment::Kind::Text ? f.font : containerFont;
        wchar_t ch = kEllipsis;
        float ew = text_.Advance(ff, &ch, 1);
        limit = width - ew;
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
          while (n < f.length && f.x + w + CharAdvance(f, ic, f.start + n) <= limit + kEpsilon)
            w += CharAdvance(f, ic, f.start + n++);
          while (n > 0 && ic.text[f.start + n - 1] == L' ') w -= CharAdvance(f, ic, f.start + --n);
          // If not even one unit fits, the whole fragment is dropped and the dots follow the end
          // of the one before.
          if (n > 0) {
            f.length = n;
            f.width = w;
            keep = i + 1;
            end = f.x + w;
          }
          efont = ff;
          estyle = f.style;
          eowner = f.element;
        }
        break;
      }
      ic.fragments.resize(keep);
      Fragment ef;
      ef.kind = Fragment::Kind::Ellipsis;
      ef.element = eowner;
      ef.style = estyle;
      ef.font = efont;
      // The dots are appended behind the text of the segments, so the offsets already in use do
      // not move.
      ef.start = static_cast<std::uint32_t>(ic.text.size());
      ef.length = 1;
      ic.text.push_back(kEllipsis);
      wchar_t ch = kEllipsis;
      float ew = text_.Advance(efont, &ch, 1);
      ef.x = end;
      ef.width = ew;
      ic.fragments.push_back(ef);
      lineWidth = end + ew;
      // Backgrounds and borders of spans must not reach past the shortened line.
      for (auto& sp : lineSpans) sp.x1 = std::min(sp.x1, lineWidth);
      count = ic.fragments.size() - lineStart;
    }
    // Heights: the strut, then every piece of text and every atomic box.
    float above = strutAbove, below = strutBelow;
    float tallTopOrBottom = 0;
    for (std::size_t i = lineStart; i < ic.fragments.size(); ++i) {
      Fragment& f = ic.fragments[i];
      if (f.kind != Fragment::Kind::Atomic) {
        FontMetrics m = text_.Metrics(f.font);
        float lh = f.style->LineHeight(m.NormalLineHeight());
        // The same sharing of the line height as for the strut, here with the fragment's own font
        // and style, so one larger word can raise the line.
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
      // A box that shows its overflow lines up by the baseline of its last line. A clipped or
      // scrolling box, or one without text, stands with its bottom margin edge on the baseline:
      // base is then h and nothing goes below.
      bool baselineInside = ab.hasBaseline && as.overflowY == Overflow::Visible;
      float base = baselineInside ? ab.margin.top + ab.lastBaseline : h;
      float a = base, d = h - base;
      switch (as.verticalAlign) {
        case VerticalAlign::Middle: {
          // The middle of the box goes a quarter of the container's font size above the baseline.
          // A box of 40 with a font of 16 gets 24 above and 16 below.
          float half = cs.font.sizePx * 0.25f;
          a = h / 2 + half;
          d = h / 2 - half;
          break;
        }
        case VerticalAlign::Top:
        case VerticalAlign::Bottom:
          // These boxes hang on the line's edges, not on its baseline, so they can make the line
          // taller but have no say in where the baseline lies.
          tallTopOrBottom = std::max(tallTopOrBottom, h);
          a = 0;
          d = 0;
          break;
        case VerticalAlign::TextTop:
          a = cm.ascent;
          d = h - cm.ascent;
          break;
        case VerticalAlign::TextBottom:
          a = h - cm.descent;
          d = cm.descent;
          break;
        default:
          if (as.verticalAlignLength) {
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
    float lineHeight = std::max(above + below, tallTopOrBottom);
    // The extra height a tall box asks for goes below, which leaves the baseline where the text
    // put it.
    if (tallTopOrBottom > above + below) below = lineHeight - above;
    float baseline = y + above;
    float shift = 0;
    // A line wider than the space is not shifted, so its beginning stays at the left edge instead
    // of moving out of the box.
    if (lineWidth < width) {
      if (align == TextAlign::Center) shift = (width - lineWidth) / 2;
      else if (align == TextAlign::Right) shift = width - lineWidth;
    }
    for (std::size_t i = lineStart; i < ic.fragments.size(); ++i) {
      Fragment& f = ic.fragments[i];
      f.x += left + shift;
      f.baseline = baseline;
      if (f.kind == Fragment::Kind::Atomic) {
        Box& ab = *BoxOf(f.element);
        const ComputedStyle& as = *ab.style;
        ab.x = f.x + ab.margin.left;
        // Top and bottom boxes use the final height of the line, so this has to wait until the
        // whole line is measured.
        if (as.verticalAlign == VerticalAlign::Top) ab.y = y + ab.margin.top;
        else if (as.verticalAlign == VerticalAlign::Bottom) ab.y = y + lineHeight - ab.height - ab.margin.bottom;
        else ab.y = baseline - f.ascent + ab.margin.top;
      }
    }
    for (auto& sp : lineSpans) {
      Box& sb = *BoxOf(sp.element);
      const FontMetrics& m = text_.Metrics(text_.Font(*sb.style));
      sp.x0 += left + shift;
      sp.x1 += left + shift;
      // The box of a span follows its own font and not the line height: its vertical padding and
      // border are drawn around the text without making the line taller.
      sp.top = baseline - m.ascent - sb.padding.top - sb.border.top;
      sp.bottom = baseline + m.descent + sb.padding.bottom + sb.border.bottom;
      ic.spans.push_back(sp);
    }
    lineSpans.clear();
    LineBox line;
    line.top = y;
    line.height = lineHeight;
    line.baseline = baseline;
    line.width = lineWidth;
    line.firstFragment = static_cast<std::uint32_t>(lineStart);
    line.fragmentCount = static_cast<std::uint32_t>(count);
    ic.lines.push_back(line);
    ic.width = std::max(ic.width, lineWidth);
    y += lineHeight;
    lineStart = ic.fragments.size();
    x = 0;
    hasContent = false;
    // An element that goes on starts at the left of the new line, without its left edge, which was
    // used up on the first.
    for (auto& o : open) {
      o.startX = 0;
      o.first = false;
    }
  };

  for (std::size_t si = 0; si < ic.segments.size(); ++si) {
    const Segment& seg = ic.segments[si];
    switch (seg.kind) {
      case Segment::Kind::Text: {
        if (!hasContent && seg.wordLength == 0 && !seg.preserveSpaces) break;  // blanks at a line start
        // Only the word has to fit, not its blanks: with a width of 100 and x at 70, a word of 30
        // with a blank of 5 stays on the line. A word too wide for an empty line is put there all
        // the same, as hasContent is false.
        if (hasContent && seg.breakBefore && x + seg.wordWidth > width + kEpsilon) finishLine(false);
        // The same test as above, needed again because finishLine may just have made this the
        // start of a line.
        if (!hasContent && seg.wordLength == 0 && !seg.preserveSpaces) break;
        Fragment f;
        f.kind = Fragment::Kind::Text;
        f.element = seg.element;
        f.style = seg.style;
        f.font = seg.font;
        f.start = seg.start;
        f.length = seg.wordLength + seg.spaceLength;
        f.x = x;
        f.width = seg.wordWidth + seg.spaceWidth;
        // Pieces of one run on one line are drawn as one.
        if (ic.fragments.size() > lineStart) {
          Fragment& prev = ic.fragments.back();
          // The pieces must touch both in the text and on the line, and share element and font.
          // This keeps one fragment per stretch of text, so "foo bar baz" on one line is one
          // fragment.
          if (prev.kind == Fragment::Kind::Text && prev.element == f.element && prev.font == f.font &&
              prev.start + prev.length == f.start && std::abs(prev.x + prev.width - f.x) < kEpsilon) {
            prev.length += f.length;
            prev.width += f.width;
            x += f.width;
            hasContent = true;
            break;
          }
        }
        ic.fragments.push_back(f);
        x += f.width;
        hasContent = true;
        break;
      }
      case Segment::Kind::Open:
        open.push_back({seg.element, x, true});
        x += seg.edge;
        break;
      case Segment::Kind::Close: {
        x += seg.edge;
        // Searches from the innermost open element outwards and records a final piece from where
        // the element began on this line to here.
        for (std::size_t k = open.size(); k > 0; --k) {
          if (open[k - 1].element != seg.element) continue;
          InlineSpan sp;
          sp.element = seg.element;
          sp.x0 = open[k - 1].startX;
          sp.x1 = x;
          sp.first = open[k - 1].first;
          sp.last = true;
          lineSpans.push_back(sp);
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(k - 1));
          break;
        }
        // Even an element without text counts as content, so a line is made for it.
        hasContent = true;
        break;
      }
      case Segment::Kind::Atomic: {
        // The box is laid out before the break is decided, since its width is needed for that; it
        // gets the full line width and not the rest of the line.
        Constraints c;
        c.availableWidth = width;
        c.shrinkToFit = true;
        LayoutBox(*seg.element, c);
        Box& ab = *BoxOf(seg.element);
        float w = ab.width + ab.margin.left + ab.margin.right;
        if (hasContent && containerWraps && seg.breakBefore && x + w > width + kEpsilon) finishLine(false);
        Fragment f;
        f.kind = Fragment::Kind::Atomic;
        f.element = seg.element;
        f.style = seg.style;
        f.x = x;
        f.width = w;
        ic.fragments.push_back(f);
        x += w;
        hasContent = true;
        break;
      }
      case Segment::Kind::Break:
        finishLine(true);
        break;
      case Segment::Kind::Block: {
        // A line already begun ends above the block. The block is then laid out like a child of a
        // flow, with the full width and no shrinking.
        if (hasContent) finishLine(false);
        Constraints c;
        c.availableWidth = width;
        LayoutBox(*seg.element, c);
        Box& bb = *BoxOf(seg.element);
        bb.x = left + bb.margin.left;
        bb.y = y + bb.margin.top;
        Fragment f;
        f.kind = Fragment::Kind::Atomic;
        f.element = seg.element;
        f.style = seg.style;
        // This comes out as 0: the margin box of the block begins at the left edge. left is added
        // further down, because finishLine does not handle this fragment.
        f.x = bb.x - bb.margin.left - left;
        f.width = bb.width + bb.margin.Horizontal();
        // Its own line, as tall as its margin box.
        LineBox line;
        line.top = y;
        line.height = bb.height + bb.margin.Vertical();
        line.baseline = y + line.height;
        line.width = f.width;
        line.firstFragment = static_cast<std::uint32_t>(ic.fragments.size());
        line.fragmentCount = 1;
        f.x += left;
        f.baseline = line.baseline;
        f.ascent = line.height;
        ic.fragments.push_back(f);
        ic.lines.push_back(line);
        ic.width = std::max(ic.width, line.width);
        y += line.height;
        // Moves the start past the block, so the next text begins a line of its own and finishLine
        // does not touch the block's fragment again.
        lineStart = ic.fragments.size();
        x = 0;
        hasContent = false;
        break;
      }
    }
  }
  // The last line has no break behind it and must be closed here; the fragment test covers pieces
  // that were placed but not yet finished.
  if (hasContent || !open.empty() || ic.fragments.size() > lineStart) finishLine(false);
  ic.height = y - top;
}

// Stacks the items from top to bottom and works out the content height. It returns false as soon
// as the content of an auto-scrolling box passes its definite height: the caller then repeats the
// work with a scrollbar, which makes the content narrower, so finishing this round would be
// wasted. contentHeight is not set in that case.
bool LayoutPass::LayoutFlow(Element& e, Box& b, float contentWidth, float definiteContentHeight,
                            float& contentHeight) {
  (void)e;
  const ComputedStyle& s = *b.style;
  float left = b.ContentLeft(), top = b.ContentTop();
  float yEnd = top, prevMargin = 0;
  bool first = true;
  b.hasBaseline = false;
  // Stays true while each item starts no higher than the one before it. Negative margins can break
  // this, and RealizeRows then may not use its binary search.
  b.itemsMonotonic = true;
  float lastY = -kInfinity;
  bool watchOverflow = s.overflowY == Overflow::Auto && !b.verticalScrollbar && definiteContentHeight >= 0 &&
                       ScrollbarThickness(s, Dip()) > 0;
  // Rows of a box that clips what is below its bottom are only seen through its scrolling.
  bool lazyRows = s.overflowY != Overflow::Visible && !IsTag(e, "button") && !IsTag(e, "input");
  const Box* like = nullptr;  // the last plain row laid out for real
  bool deferred = false;
  Constraints c;
  c.availableWidth = contentWidth;
  for (auto& item : b.items) {
    if (item.element) {
      Element& child = *item.element;
      Box& cb = *BoxOf(&child);
      // Only a percentage height of the child itself reads this box's height: others keep
      // their cached layout when it changes.
      c.percentHeightBase = UsesPercentHeight(*cb.style) ? definiteContentHeight : -1;
      bool plain = lazyRows && IsPlainRow(child, cb);
      bool stale = !cb.laidOut || cb.dirty || cb.childDirty || cb.lastConstraints != c;
      // A stale plain row takes the geometry of an earlier one with the same style object and the
      // same constraints. In a list of a thousand such rows one is laid out here and the others
      // only copied, until they come near the view. A row that is up to date goes to LayoutBox,
      // which returns at once.
      if (plain && stale && like && like->style == cb.style && like->lastConstraints == c)
        TakeGeometry(cb, *like);
      else
        LayoutBox(child, c);
      if (cb.deferred) {
        // One deferred row is enough to make RealizeRows look through the items, also if it was
        // deferred in an earlier layout.
        deferred = true;
      } else if (plain && cb.items.size() == 1 && cb.items[0].inlines && cb.items[0].inlines->lines.size() == 1) {
        like = &cb;
      }
      // Adjoining margins of neighbours are merged by CollapseMargins instead of added up; the
      // first item keeps its top margin inside the box, as there is nothing above to merge with.
      float childY = first ? yEnd + cb.margin.top : yEnd + CollapseMargins(prevMargin, cb.margin.top);
      cb.x = left + cb.margin.left;
      cb.y = childY;
      yEnd = childY + cb.height;
      prevMargin = cb.margin.bottom;
      if (cb.y < lastY) b.itemsMonotonic = false;
      lastY = cb.y;
      if (cb.hasBaseline) {
        // The first baseline comes from the first item that has one, the last is overwritten as
        // the loop goes on. Both are moved from the child's coordinates into those of this box.
        if (!b.hasBaseline) b.firstBaseline = cb.y + cb.firstBaseline;
        b.lastBaseline = cb.y + cb.lastBaseline;
        b.hasBaseline = true;
      }
    } else {
      InlineContent& ic = *item.inlines;
      // Text has no margin of its own, so the bottom margin of the block above applies in full; a
      // negative one counts as 0 here.
      LayoutInline(ic, b, left, yEnd + (first ? 0 : std::max(0.0f, prevMargin)), contentWidth);
      prevMargin = 0;
      if (ic.lines.empty()) {
        // Leading content without lines leaves first set, so the next block is still treated as
        // the first.
        if (first) continue;
      }
      if (ic.top < lastY) b.itemsMonotonic = false;
      lastY = ic.top;
      yEnd = ic.top + ic.height;
      if (!ic.lines.empty()) {
        if (!b.hasBaseline) b.firstBaseline = ic.lines.front().baseline;
        b.lastBaseline = ic.lines.back().baseline;
        b.hasBaseline = true;
      }
    }
    first = false;
    // Half a pixel of tolerance keeps rounding from bringing up a scrollbar.
    if (watchOverflow && yEnd - top > definiteContentHeight + 0.5f) return false;
  }
  b.hasDeferredRows = deferred;
  // The bottom margin of the last item belongs to the content height, so scrolling can reach past
  // it; a negative one does not reduce the height.
  contentHeight = yEnd + std::max(0.0f, prevMargin) - top;
  return true;
}

// Lays the items out on a single line, without wrapping. It works in stages that depend on each
// other: the sizes the items ask for, growing or shrinking to the container, a layout at the final
// main size, stretching across, and last the positions. definiteContentHeight is negative when the
// height is not known yet.
void LayoutPass::LayoutFlex(Element& e, Box& b, float contentWidth, float definiteContentHeight,
                            float& contentHeight) {
  (void)e;
  const ComputedStyle& s = *b.style;
  bool row = s.flexDirection == FlexDirection::Row || s.flexDirection == FlexDirection::RowReverse;
  bool reverse = s.flexDirection == FlexDirection::RowReverse || s.flexDirection == FlexDirection::ColumnReverse;
  float gap = row ? s.columnGap : s.rowGap;
  float left = b.ContentLeft(), top = b.ContentTop();
  b.hasBaseline = false;
  b.itemsMonotonic = false;

  // Working copy for one item. main runs along the flex direction and cross at right angles to it,
  // so the stages below need not care which of the two is horizontal.
  struct FlexItem {
    Item* item;
    Box* box = nullptr;  // null for anonymous text
    float base = 0, hypothetical = 0, minMain = 0, maxMain = kInfinity, main = 0;
    float marginMainStart = 0, marginMainEnd = 0, marginCrossStart = 0, marginCrossEnd = 0;
    bool autoMainStart = false, autoMainEnd = false, autoCrossStart = false, autoCrossEnd = false;
    float grow = 0, shrink = 1;
    bool frozen = false;
    float cross = 0, baseline = 0;
    FlexAlign align = FlexAlign::Stretch;
  };
  std::vector<FlexItem> items;
  items.reserve(b.items.size());
  for (auto& item : b.items) {
    FlexItem fi;
    fi.item = &item;
    if (item.element) {
      fi.box = BoxOf(item.element.get());
      const ComputedStyle& cs = *fi.box->style;
      ResolveEdges(*fi.box, cs, contentWidth);
      fi.grow = cs.flexGrow;
      fi.shrink = cs.flexShrink;
      fi.align = cs.alignSelf == FlexAlign::Auto ? s.alignItems : cs.alignSelf;
      // Margins are indexed top 0, right 1, bottom 2, left 3. In a row the main axis takes 3 and
      // 1, in a column 0 and 2.
      int ms = row ? 3 : 0, me = row ? 1 : 2, xs = row ? 0 : 3, xe = row ? 2 : 1;
      fi.autoMainStart = cs.margin[ms].IsAuto();
      fi.autoMainEnd = cs.margin[me].IsAuto();
      fi.autoCrossStart = cs.margin[xs].IsAuto();
      fi.autoCrossEnd = cs.margin[xe].IsAuto();
      const Edges& m = fi.box->margin;
      fi.marginMainStart = row ? m.left : m.top;
      fi.marginMainEnd = row ? m.right : m.bottom;
      fi.marginCrossStart = row ? m.top : m.left;
      fi.marginCrossEnd = row ? m.bottom : m.right;
    } else {
      fi.align = s.alignItems;
    }
    items.push_back(fi);
  }
  // Turning the list round once lets the later loops run from start to end as for the normal
  // directions. It holds working copies, so b.items keeps its order.
  if (reverse) std::reverse(items.begin(), items.end());

  // Main sizes before flexing (border boxes).
  for (auto& fi : items) {
    if (!fi.box) {
      float mn = 0, mx = 0;
      InlineIntrinsic(*fi.item->inlines, b, mn, mx);
      if (row) {
        fi.base = mx;
        fi.minMain = mn;
      } else {
        // In a column the size asked for is a height, which is known only after the lines are
        // broken. The position 0, 0 is provisional; the last stage places the text.
        LayoutInline(*fi.item->inlines, b, 0, 0, contentWidth);
        fi.base = fi.item->inlines->height;
      }
      fi.hypothetical = fi.base;
      continue;
    }
    Box& cb = *fi.box;
    const ComputedStyle& cs = *cb.style;
    float pb = row ? cb.padding.Horizontal() + cb.border.Horizontal() : cb.padding.Vertical() + cb.border.Vertical();
    auto toBorder = [&](float v) { return cs.boxSizing == BoxSizing::BorderBox ? std::max(v, pb) : v + pb; };
    // In a column without a definite height this is negative, and percentages of it then count as
    // not given.
    float mainRef = row ? contentWidth : definiteContentHeight;
    const Length& size = row ? cs.width : cs.height;
    bool sizeDefinite = size.unit == Length::Unit::Px || (size.IsPercent() && mainRef >= 0);
    // The base size comes from flex-basis if usable, else from a definite width or height, else
    // from the content.
    if (!cs.flexBasis.IsAuto() && (cs.flexBasis.unit == Length::Unit::Px || mainRef >= 0)) {
      fi.base = toBorder(cs.flexBasis.Resolve(std::max(0.0f, mainRef)));
    } else if (sizeDefinite) {
      fi.base = toBorder(size.Resolve(std::max(0.0f, mainRef)));
    } else if (row) {
      float mn = 0, mx = 0;
      Intrinsic(*fi.item->element, mn, mx);
      fi.base = mx;
    } else {
      Constraints c;
      c.availableWidth = contentWidth;
      c.percentHeightBase = -1;
      // A stretched item of a column has its width fixed by the container, and its height depends
      // on that width, so the same width must be used here as in the final layout.
      if (fi.align != FlexAlign::Stretch || !cs.width.IsAuto()) c.shrinkToFit = true;
      else c.forcedWidth = std::max(0.0f, contentWidth - fi.marginCrossStart - fi.marginCrossEnd);
      LayoutBox(*fi.item->element, c);
      fi.base = cb.height;
    }
    const Length& minL = row ? cs.minWidth : cs.minHeight;
    const Length& maxL = row ? cs.maxWidth : cs.maxHeight;
    float minMain = toBorder(minL.Resolve(std::max(0.0f, mainRef)));
    bool minAuto = row ? cs.minWidthAuto : cs.minHeightAuto;
    // Applies to items that show their overflow. One that clips or scrolls may become smaller than
    // its content.
    if (minAuto && cs.overflowX == Overflow::Visible && cs.overflowY == Overflow::Visible) {
      // The automatic minimum: no narrower than the content (or its given size).
      float contentMin;
      if (row) {
        float mn = 0, mx = 0;
        Intrinsic(*fi.item->element, mn, mx);
        contentMin = mn;
      } else {
        contentMin = fi.base;
        if (!cs.flexBasis.IsAuto() || sizeDefinite) contentMin = std::min(contentMin, fi.base);
      }
      if (sizeDefinite) contentMin = std::min(contentMin, toBorder(size.Resolve(std::max(0.0f, mainRef))));
      minMain = std::max(minMain, row ? contentMin : 0.0f);
    }
    float maxMain = maxL.IsAuto() || (maxL.IsPercent() && mainRef < 0) ? kInfinity : toBorder(maxL.Resolve(mainRef));
    fi.minMain = minMain;
    // Where minimum and maximum contradict each other, the minimum wins.
    fi.maxMain = std::max(maxMain, minMain);
    fi.hypothetical = Clamp(fi.base, fi.minMain, fi.maxMain);
  }

  // The container's main size, then flexing.
  float mainSize = row ? contentWidth : definiteContentHeight;
  float used = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    used += items[i].hypothetical + items[i].marginMainStart + items[i].marginMainEnd + (i ? gap : 0);
  // A column of unknown height is as tall as its items, so nothing grows or shrinks.
  if (mainSize < 0) mainSize = used;
  bool growing = used < mainSize;
  for (auto& fi : items) {
    fi.main = fi.hypothetical;
    // Frozen items keep their size and leave the sharing. That holds for a factor of 0, and for
    // items whose limits already pushed them against the direction: when growing, one held below
    // its base by a maximum can take no more.
    fi.frozen = growing ? fi.grow == 0 || fi.base > fi.hypothetical : fi.shrink == 0 || fi.base < fi.hypothetical;
    if (fi.frozen) fi.main = fi.hypothetical;
  }
  // Shares out the space in rounds. An item that hits a limit is fixed there, and the next round
  // divides what that leaves among the others. The loop ends when no limit was hit, when nothing
  // is left to fix, or after 8 rounds.
  for (int round = 0; round < 8; ++round) {
    float free = mainSize;
    float factorSum = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const FlexItem& fi = items[i];
      free -= (fi.frozen ? fi.main : fi.base) + fi.marginMainStart + fi.marginMainEnd + (i ? gap : 0);
      // Shrinking is weighted by size: when 30 are missing, items of 100 and 200 with equal
      // factors give up 10 and 20, so a small item does not vanish first.
      if (!fi.frozen) factorSum += growing ? fi.grow : fi.shrink * fi.base;
    }
    if (factorSum <= 0) break;
    // A single item with a factor of 0.5 and 100 free gets 50, and the other 50 stay empty.
    if (growing && factorSum < 1) free *= factorSum;  // flex-grow below 1 takes only part of the space
    float violation = 0;
    for (auto& fi : items) {
      if (fi.frozen) continue;
      float share = growing ? free * fi.grow / factorSum : free * fi.shrink * fi.base / factorSum;
      float target = fi.base + share;
      float clamped = Clamp(target, fi.minMain, fi.maxMain);
      // Positive when minimums added more than maximums took away. Its sign decides which side is
      // fixed in this round: the items at their minimum when positive, those at their maximum when
      // negative.
      violation += clamped - target;
      fi.main = clamped;
    }
    bool any = false;
    for (auto& fi : items) {
      if (fi.frozen) continue;
      float target = fi.main;
      bool atMin = target <= fi.minMain + kEpsilon, atMax = target >= fi.maxMain - kEpsilon;
      if (std::abs(violation) < kEpsilon || (violation > 0 && atMin) || (violation < 0 && atMax)) {
        fi.frozen = true;
        any = true;
      }
    }
    if (std::abs(violation) < kEpsilon) break;
    if (!any) break;
  }

  // Lay the items out at their main sizes; cross sizes come from their content.
  float lineCross = 0, maxBaseline = 0, maxBelowBaseline = 0;
  for (auto& fi : items) {
    if (!fi.box) {
      float w = row ? fi.main : contentWidth;
      LayoutInline(*fi.item->inlines, b, 0, 0, w);
      fi.cross = row ? fi.item->inlines->height : std::min(contentWidth, fi.item->inlines->width);
      // The text was laid out at top 0, so its baseline can be used as a distance from the item's
      // own top edge.
      fi.baseline = fi.item->inlines->lines.empty() ? fi.cross : fi.item->inlines->lines.front().baseline;
    } else {
      Box& cb = *fi.box;
      const ComputedStyle& cs = *cb.style;
      Constraints c;
      c.availableWidth = contentWidth;
      c.percentHeightBase = row ? definiteContentHeight : -1;
      if (row) {
        c.forcedWidth = fi.main;
        // An item is stretched only with an auto height and no auto margin across. With a definite
        // container height this is settled here and saves the second layout further down.
        bool stretch = fi.align == FlexAlign::Stretch && cs.height.IsAuto() && !fi.autoCrossStart && !fi.autoCrossEnd;
        if (stretch && definiteContentHeight >= 0)
          c.forcedHeight = std::max(0.0f, definiteContentHeight - fi.marginCrossStart - fi.marginCrossEnd);
      } else {
        // The height that flexing found is final, and percentages inside the item may refer to it.
        c.forcedHeight = fi.main;
        c.percentHeightBase = fi.main;
        bool stretch = fi.align == FlexAlign::Stretch && cs.width.IsAuto() && !fi.autoCrossStart && !fi.autoCrossEnd;
        if (stretch) c.forcedWidth = std::max(0.0f, contentWidth - fi.marginCrossStart - fi.marginCrossEnd);
        else c.shrinkToFit = true;
      }
      LayoutBox(*fi.item->element, c);
      fi.cross = row ? cb.height : cb.width;
      // An item without a baseline uses its bottom edge instead.
      fi.baseline = cb.hasBaseline ? cb.firstBaseline : cb.height;
    }
    float outer = fi.cross + fi.marginCrossStart + fi.marginCrossEnd;
    // Items aligned by baseline can need more room together than the tallest one alone: 30 above
    // and 5 below next to 10 above and 20 below need 50.
    if (row && fi.align == FlexAlign::Baseline) {
      maxBaseline = std::max(maxBaseline, fi.marginCrossStart + fi.baseline);
      maxBelowBaseline = std::max(maxBelowBaseline, outer - fi.marginCrossStart - fi.baseline);
    }
    lineCross = std::max(lineCross, outer);
  }
  lineCross = std::max(lineCross, maxBaseline + maxBelowBaseline);
  // With a known height the line fills the container, even when the items are taller than that.
  if (row && definiteContentHeight >= 0) lineCross = definiteContentHeight;
  if (!row) lineCross = contentWidth;

  // Stretch to the line where the container's cross size only became known now.
  if (row && definiteContentHeight < 0) {
    for (auto& fi : items) {
      if (!fi.box) continue;
      const ComputedStyle& cs = *fi.box->style;
      if (fi.align != FlexAlign::Stretch || !cs.height.IsAuto() || fi.autoCrossStart || fi.autoCrossEnd) continue;
      float target = std::max(0.0f, lineCross - fi.marginCrossStart - fi.marginCrossEnd);
      // Items that already have the height are left alone; for the others the layout is repeated
      // with a forced height, so their own content can use the new space.
      if (std::abs(target - fi.cross) < kEpsilon) continue;
      Constraints c;
      c.availableWidth = contentWidth;
      c.forcedWidth = fi.main;
      c.forcedHeight = target;
      // Repeats the width found by flexing, so the line breaks stay the same and only the height
      // changes.
      LayoutBox(*fi.item->element, c);
      fi.cross = fi.box->height;
    }
  }

  // Main-axis placement: auto margins take the free space first, then justify-content.
  float free = mainSize;
  int autoMargins = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // This includes the gaps, so free is what remains beyond them and is negative when the items
    // overflow.
    free -= items[i].main + items[i].marginMainStart + items[i].marginMainEnd + (i ? gap : 0);
    autoMargins += items[i].autoMainStart + items[i].autoMainEnd;
  }
  float start = 0, between = gap;
  // Auto margins take the whole free space in equal parts, which leaves justify-content nothing to
  // share: two auto margins and 60 free give 30 each.
  if (autoMargins > 0 && free > 0) {
    float each = free / autoMargins;
    for (auto& fi : items) {
      if (fi.autoMainStart) fi.marginMainStart += each;
      if (fi.autoMainEnd) fi.marginMainEnd += each;
    }
  } else if (free > 0 || s.justifyContent == Justify::Center || s.justifyContent == Justify::FlexEnd) {
    std::size_t n = items.size();
    switch (s.justifyContent) {
      case Justify::FlexEnd: start = free; break;
      case Justify::Center: start = free / 2; break;
      // For three items and 60 free, SpaceBetween adds 30 to both gaps, SpaceAround starts at 10
      // and adds 20, and SpaceEvenly starts at 15 and adds 15.
      case Justify::SpaceBetween:
        if (n > 1) between += free / (n - 1);
        break;
      case Justify::SpaceAround:
        if (n) {
          start = free / n / 2;
          between += free / n;
        }
        break;
      case Justify::SpaceEvenly:
        if (n) {
          start = free / (n + 1);
          between += free / (n + 1);
        }
        break;
      default: break;
    }
  }
  if (reverse && row) {
    // Reversed rows start at the main end.
    float total = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
      total += items[i].main + items[i].marginMainStart + items[i].marginMainEnd + (i ? between : 0);
    if (s.justifyContent == Justify::FlexStart && autoMargins == 0) start = mainSize - total;
  }
  float pos = start;
  for (std::size_t i = 0; i < items.size(); ++i) {
    FlexItem& fi = items[i];
    if (i) pos += between;
    pos += fi.marginMainStart;
    float crossFree = lineCross - fi.cross - fi.marginCrossStart - fi.marginCrossEnd;
    float crossPos = fi.marginCrossStart;
    // Auto margins across win over the alignment: two of them centre the item, one at the start
    // pushes it to the end, and one at the end leaves it at the start. An overflowing item is not
    // moved out at the start by them.
    if (fi.autoCrossStart && fi.autoCrossEnd) crossPos += std::max(0.0f, crossFree) / 2;
    else if (fi.autoCrossStart) crossPos += std::max(0.0f, crossFree);
    else if (!fi.autoCrossEnd) {
      switch (fi.align) {
        case FlexAlign::FlexEnd: crossPos += crossFree; break;
        case FlexAlign::Center: crossPos += crossFree / 2; break;
        case FlexAlign::Baseline:
          // Puts the item's baseline at maxBaseline, which is the same height for the whole line.
          if (row) crossPos = maxBaseline - fi.baseline;
          break;
        default: break;
      }
    }
    float ix = row ? left + pos : left + crossPos;
    float iy = row ? top + crossPos : top + pos;
    if (fi.box) {
      fi.box->x = ix;
      fi.box->y = iy;
      // The container takes its baselines from the first item in the placing order that has one.
      if (fi.box->hasBaseline && !b.hasBaseline) {
        b.firstBaseline = iy + fi.box->firstBaseline;
        b.lastBaseline = iy + fi.box->lastBaseline;
        b.hasBaseline = true;
      }
    } else {
      Item& it = *fi.item;
      it.x = ix;
      it.y = iy;
      it.width = row ? fi.main : fi.cross;
      it.height = row ? fi.cross : fi.main;
      // Fragments and lines hold coordinates of the container's box, so the text is laid out again
      // at its final place instead of being moved.
      LayoutInline(*it.inlines, b, ix, iy, it.width);
      if (!it.inlines->lines.empty() && !b.hasBaseline) {
        b.firstBaseline = b.lastBaseline = it.inlines->lines.front().baseline;
        b.hasBaseline = true;
      }
    }
    pos += fi.main + fi.marginMainEnd;
  }
  contentHeight = row ? lineCross : pos;
  if (!row && definiteContentHeight >= 0) contentHeight = std::max(contentHeight, 0.0f);
}

// Sizes a picture from the given sizes and its natural one, in device pixels. Before an image is
// there the natural size is 0 by 0, and the box then consists of its edges unless a size is given.
void LayoutPass::LayoutReplaced(Element& e, Box& b, const Constraints& c) {
  const ComputedStyle& s = *b.style;
  EnsureImage(e, b);
  float pbw = b.padding.Horizontal() + b.border.Horizontal();
  float pbh = b.padding.Vertical() + b.border.Vertical();
  float iw = 0, ih = 0;
  if (b.image) {
    SizeF size = b.image->IntrinsicSize();
    iw = size.width * Dip();
    ih = size.height * Dip();
  }
  // Gives a content-box length, or -1 when the length is auto or a percentage of an unknown base.
  // Callers treat a negative result as open, so real sizes are kept at 0 or above under
  // border-box.
  auto content = [&](const Length& l, float base, float pb) {
    if (l.unit == Length::Unit::Px) return s.boxSizing == BoxSizing::BorderBox ? std::max(0.0f, l.value - pb) : l.value;
    if (l.IsPercent() && base >= 0) {
      float v = l.value * base / 100;
      return s.boxSizing == BoxSizing::BorderBox ? std::max(0.0f, v - pb) : v;
    }
    return -1.0f;
  };
  float w = c.forcedWidth >= 0 ? c.forcedWidth - pbw : content(s.width, c.availableWidth, pbw);
  float h = c.forcedHeight >= 0 ? c.forcedHeight - pbh : content(s.height, c.percentHeightBase, pbh);
  // One given side sets the other through the ratio: a picture of 200 by 100 with a width of 50
  // becomes 25 high. With both given the ratio is ignored. The tests for ih and iw above 0 avoid a
  // division by zero.
  if (w < 0 && h < 0) {
    w = iw;
    h = ih;
  } else if (w < 0) {
    w = ih > 0 ? h * iw / ih : iw;
  } else if (h < 0) {
    h = iw > 0 ? w * ih / iw : ih;
  }
  float maxW = content(s.maxWidth, c.availableWidth, pbw);
  if (maxW >= 0 && w > maxW) {
    // The height follows a width cut by max-width only if it was not given, so the picture is not
    // distorted.
    if (s.height.IsAuto() && iw > 0) h = maxW * ih / iw;
    w = maxW;
  }
  b.width = w + pbw;
  b.height = h + pbh;
  b.hasBaseline = false;
  b.contentWidth = w;
  b.contentHeight = h;
}

// Lays out the text of the chosen option as one line in the closed select. It fills the caption by
// hand and uses the ordinary inline layout for the rest.
void LayoutPass::LayoutSelectCaption(Element& e, Box& b, float contentWidth, float& contentHeight) {
  if (!b.caption) b.caption = std::make_unique<InlineContent>();
  InlineContent& ic = *b.caption;
  ic.text.clear();
  ic.segments.clear();
  ic.onlyWhitespace = true;
  bool lastSpace = true, breakNext = false;
  Element* chosen = LayoutEngine::SelectedOption(e);
  std::wstring caption = chosen ? chosen->VisibleText() : std::wstring();
  AddText(ic, caption, e, *b.style, lastSpace, breakNext, true);
  // Marks the segments as ready, so that LayoutInline does not rebuild them from child nodes; the
  // caption has no node range.
  ic.segmentsValid = true;
  LayoutInline(ic, b, b.ContentLeft(), b.ContentTop(), std::max(0.0f, contentWidth - ArrowSpace(b)));
  contentHeight = ic.height;
  // Without text there is no line, but the control should be as tall as one with text, so one line
  // height is used. The baseline is then taken at four fifths of it.
  if (ic.lines.empty()) {
    const FontMetrics& m = text_.Metrics(text_.Font(*b.style));
    contentHeight = b.style->LineHeight(m.NormalLineHeight());
  }
  b.hasBaseline = true;
  b.firstBaseline = b.lastBaseline =
      ic.lines.empty() ? b.ContentTop() + contentHeight * 0.8f : ic.lines.front().baseline;
}

// Moves finished content up or down without laying it out again. Fragments and spans store their
// own positions, so they must be moved along with the lines; atomic boxes on lines are moved
// through their fragments, since they are not items. What lies inside a child box is relative to
// that box and needs no change.
void LayoutPass::ShiftContent(Box& b, float dy) {
  auto shiftInline = [&](InlineContent& ic) {
    ic.top += dy;
    for (auto& line : ic.lines) {
      line.top += dy;
      line.baseline += dy;
    }
    for (auto& f : ic.fragments) {
      f.baseline += dy;
      if (f.kind == Fragment::Kind::Atomic)
        if (Box* ab = BoxOf(f.element)) ab->y += dy;
    }
    for (auto& sp : ic.spans) {
      sp.top += dy;
      sp.bottom += dy;
    }
  };
  for (auto& item : b.items) {
    if (item.element) {
      if (Box* cb = BoxOf(item.element.get())) cb->y += dy;
    } else {
      shiftInline(*item.inlines);
    }
  }
  if (b.caption) shiftInline(*b.caption);
  b.firstBaseline += dy;
  b.lastBaseline += dy;
}

// Lays out one box for the given constraints and everything it needs below it. It sets size,
// edges, baselines and scroll state but not x and y, which are the caller's task. A forced size
// goes before the style, and a negative value in the constraints means not given or not known.
void LayoutPass::LayoutBox(Element& e, const Constraints& c) {
  Box& b = *BoxOf(&e);
  if (!b.style) return;
  // The cache that makes layout incremental: a clean box asked with the same constraints keeps its
  // whole subtree untouched. Everything a layout depends on must therefore be in the constraints
  // or set one of the dirty flags.
  if (b.laidOut && !b.dirty && !b.childDirty && b.lastConstraints == c) return;
  ++eng_.stats_.boxesLaidOut;
  b.deferred = false;
  const ComputedStyle& s = *b.style;
  float cbw = std::max(0.0f, c.availableWidth);
  // Percentages of margins and padding refer to the container's width, so this comes before any
  // size is computed.
  ResolveEdges(b, s, cbw);
  if (b.structureDirty) {
    BuildItems(e, b);
    b.structureDirty = false;
  }
  // An inline item holds the segments of nested inline elements too, so a change somewhere below
  // makes them stale even if this box did not change.
  if (b.dirty || b.childDirty)
    for (auto& item : b.items)
      if (item.inlines) item.inlines->segmentsValid = false;

  bool autoLeft = s.margin[3].IsAuto(), autoRight = s.margin[1].IsAuto();
  if (IsReplaced(e)) {
    LayoutReplaced(e, b, c);
    // Auto margins share the leftover only for block-level boxes. Flex items with a forced width
    // and shrink-to-fit boxes are placed by their callers.
    if (!c.shrinkToFit && c.forcedWidth < 0 && (autoLeft || autoRight) && !s.IsInlineLevel()) {
      float leftover = cbw - b.width - (autoLeft ? 0 : b.margin.left) - (autoRight ? 0 : b.margin.right);
      if (autoLeft && autoRight) b.margin.left = b.margin.right = std::max(0.0f, leftover / 2);
      else if (autoLeft) b.margin.left = std::max(0.0f, leftover);
      else b.margin.right = std::max(0.0f, leftover);
    }
  } else {
    float pbw = b.padding.Horizontal() + b.border.Horizontal();
    float pbh = b.padding.Vertical() + b.border.Vertical();
    auto toBorderW = [&](float v) { return s.boxSizing == BoxSizing::BorderBox ? std::max(v, pbw) : v + pbw; };
    auto toBorderH = [&](float v) { return s.boxSizing == BoxSizing::BorderBox ? std::max(v, pbh) : v + pbh; };
    float minW = toBorderW(s.minWidth.Resolve(cbw));
    float maxW = s.maxWidth.IsAuto() ? kInfinity : toBorderW(s.maxWidth.Resolve(cbw));
    float w;
    bool widthGiven = false;
    // A forced width skips the limits of the style; flexing has applied them already.
    if (c.forcedWidth >= 0) {
      w = c.forcedWidth;
    } else if (!s.width.IsAuto()) {
      w = Clamp(toBorderW(s.width.Resolve(cbw)), minW, std::max(minW, maxW));
      widthGiven = true;
    } else if (c.shrinkToFit) {
      float mn = 0, mx = 0;
      Intrinsic(e, mn, mx);
      float avail = cbw - b.margin.left - b.margin.right;
      // As wide as the content likes, but no wider than the space and not below the minimum. With
      // content from 50 to 300 a space of 200 gives 200, and a space of 30 gives 50.
      w = Clamp(std::min(std::max(mn, avail), mx), minW, std::max(minW, maxW));
    } else {
      w = Clamp(cbw - b.margin.left - b.margin.right, minW, std::max(minW, maxW));
      // An auto width normally fills the container and leaves nothing for auto margins. If
      // max-width made the box narrower, it counts as given, and auto margins can centre it.
      widthGiven = w < cbw - b.margin.left - b.margin.right - kEpsilon;
    }
    w = std::max(w, pbw);
    if (widthGiven && !c.shrinkToFit && c.forcedWidth < 0 && (autoLeft || autoRight)) {
      // A box of 300 in a container of 500 with both margins auto gets 100 on both sides. A box
      // that is too wide gets 0, so it does not move out to the left.
      float leftover = cbw - w - (autoLeft ? 0 : b.margin.left) - (autoRight ? 0 : b.margin.right);
      if (autoLeft && autoRight) b.margin.left = b.margin.right = std::max(0.0f, leftover / 2);
      else if (autoLeft) b.margin.left = std::max(0.0f, leftover);
      else b.margin.right = std::max(0.0f, leftover);
    }
    b.width = w;

    float minH = toBorderH(s.minHeight.IsPercent() && c.percentHeightBase < 0 ? 0 : s.minHeight.Resolve(c.percentHeightBase));
    float maxH = s.maxHeight.IsAuto() || (s.maxHeight.IsPercent() && c.percentHeightBase < 0)
                     ? kInfinity
                     : toBorderH(s.maxHeight.Resolve(c.percentHeightBase));
    maxH = std::max(maxH, minH);
    // The border-box height if it is known before the content is laid out, else -1. Children with
    // percentage heights and the scrollbar test depend on this difference.
    float definite = -1;
    if (c.forcedHeight >= 0) definite = c.forcedHeight;
    else if (s.height.unit == Length::Unit::Px) definite = Clamp(toBorderH(s.height.value), minH, maxH);
    else if (s.height.IsPercent() && c.percentHeightBase >= 0)
      definite = Clamp(toBorderH(s.height.Resolve(c.percentHeightBase)), minH, maxH);
    float definiteContent = definite >= 0 ? std::max(0.0f, definite - pbh) : -1;

    float thickness = ScrollbarThickness(s, Dip());
    if (!s.ScrollsY()) b.verticalScrollbar = false;
    if (s.overflowY == Overflow::Scroll) b.verticalScrollbar = true;
    float contentHeight = 0;
    b.hasDeferredRows = false;
    // The scrollbar takes width, width changes the line breaks, and those decide whether a
    // scrollbar is needed. The first round starts from the state of the last layout; a round that
    // confirms its own assumption ends the loop, and the limit of 3 stops content that would
    // switch back and forth.
    for (int attempt = 0; attempt < 3; ++attempt) {
      b.scrollbarWidth = b.verticalScrollbar ? thickness : 0;
      float contentWidth = b.ContentWidth();
      bool complete = true;
      if (IsSelect(e)) LayoutSelectCaption(e, b, contentWidth, contentHeight);
      else if (s.IsFlex()) LayoutFlex(e, b, contentWidth, definiteContent, contentHeight);
      else complete = LayoutFlow(e, b, contentWidth, definiteContent, contentHeight);
      if (s.overflowY != Overflow::Auto || thickness <= 0) break;
      // Without a definite height the box grows with its content up to max-height, so overflow
      // begins there; without a maximum there is none.
      float client = definite >= 0 ? definiteContent : std::min(maxH - pbh, kInfinity);
      bool needs = !complete || contentHeight > client + 0.5f;
      if (needs == b.verticalScrollbar) break;
      b.verticalScrollbar = needs;
    }
    float h = definite >= 0 ? definite : Clamp(contentHeight + pbh, minH, maxH);
    // A button's content sits in its middle, as every platform draws push buttons.
    if ((IsTag(e, "button") || IsTag(e, "input")) && !s.IsFlex() && h - pbh > contentHeight + 0.5f)
      ShiftContent(b, std::floor((h - pbh - contentHeight) / 2));
    b.height = h;
    b.contentHeight = contentHeight;
    b.contentWidth = b.ContentWidth();
  }

  // Relative offsets and what hangs off this box.
  b.relX = b.relY = 0;
  // A relative offset moves the box visibly but not its place in the flow, so it is kept apart
  // from x and y. left wins over right and top over bottom.
  if (s.position == Position::Relative) {
    if (!s.left.IsAuto()) b.relX = s.left.Resolve(cbw);
    else if (!s.right.IsAuto()) b.relX = -s.right.Resolve(cbw);
    float hb = std::max(0.0f, c.percentHeightBase);
    if (!s.top.IsAuto()) b.relY = s.top.Resolve(hb);
    else if (!s.bottom.IsAuto()) b.relY = -s.bottom.Resolve(hb);
  }
  // Collects whether something out of flow lies below, so that PlaceAbsolutes can pass over
  // subtrees without any. Boxes on lines are found through their fragments.
  bool abs = !b.absolutes.empty();
  for (auto& item : b.items) {
    if (item.element) {
      if (Box* cb = BoxOf(item.element.get())) abs = abs || cb->hasAbsoluteDescendant || !cb->absolutes.empty();
    } else {
      for (auto& f : item.inlines->fragments)
        if (f.kind == Fragment::Kind::Atomic)
          if (Box* ab = BoxOf(f.element)) abs = abs || ab->hasAbsoluteDescendant || !ab->absolutes.empty();
    }
  }
  b.hasAbsoluteDescendant = abs;
  // The content may have become shorter than the old scroll position allows.
  b.scrollY = Clamp(b.scrollY, 0, b.MaxScrollY());
  // Needs the final height and scroll position to tell which rows are in view, so it comes after
  // both.
  if (b.hasDeferredRows) RealizeRows(b);
  b.lastConstraints = c;
  b.laidOut = true;
  b.dirty = false;
  b.childDirty = false;
}

// Sizes and places one out-of-flow box. cb is the containing block, parent the box it was listed
// in, and offX and offY the distance from cb's border box to that of parent. Positions are worked
// out in cb's coordinates and at the end stored relative to parent, like those of other boxes.
void LayoutPass::LayoutAbsolute(Element& a, Box& parent, Box& cb, float offX, float offY) {
  Box& ab = *BoxOf(&a);
  const ComputedStyle& s = *ab.style;
  float cbw = cb.PaddingBoxWidth(), cbh = cb.PaddingBoxHeight();
  if (cb.element == &doc_.root()) {
    // No positioned ancestor: the viewport is the containing block.
    if (eng_.viewportWidth_ > 0) cbw = eng_.viewportWidth_;
    if (eng_.viewportHeight_ > 0) cbh = eng_.viewportHeight_;
  }
  float l = s.left.Resolve(cbw), r = s.right.Resolve(cbw), t = s.top.Resolve(cbh), btm = s.bottom.Resolve(cbh);
  ResolveEdges(ab, s, cbw);
  Constraints c;
  c.availableWidth = cbw;
  c.percentHeightBase = cbh;
  c.shrinkToFit = true;
  // Two given sides and an auto width fix the width: 400 wide with left 10 and right 20 leaves
  // 370, less the margins. The height works alike.
  if (s.width.IsAuto() && !s.left.IsAuto() && !s.right.IsAuto())
    c.forcedWidth = std::max(0.0f, cbw - l - r - ab.margin.left - ab.margin.right);
  if (s.height.IsAuto() && !s.top.IsAuto() && !s.bottom.IsAuto())
    c.forcedHeight = std::max(0.0f, cbh - t - btm - ab.margin.top - ab.margin.bottom);
  if (!s.left.IsAuto() && !s.right.IsAuto()) c.availableWidth = std::max(0.0f, cbw - l - r);
  LayoutBox(a, c);
  float x, y;
  // left goes first, then right; with neither, the box starts at the content corner of its parent.
  // The right side needs the final width, so the layout has to come before.
  if (!s.left.IsAuto()) x = cb.border.left + l + ab.margin.left;
  else if (!s.right.IsAuto()) x = cb.border.left + cbw - r - ab.margin.right - ab.width;
  else x = offX + parent.ContentLeft() + ab.margin.left;
  if (!s.top.IsAuto()) y = cb.border.top + t + ab.margin.top;
  else if (!s.bottom.IsAuto()) y = cb.border.top + cbh - btm - ab.margin.bottom - ab.height;
  else y = offY + parent.ContentTop() + ab.margin.top;
  ab.x = x - offX;
  ab.y = y - offY;
}

// Walks the tree down from b and places the out-of-flow boxes listed on the way. It runs after the
// normal layout, since right, bottom and percentages need finished containing blocks. The offsets
// grow by the position of each box passed, relative shift included.
void LayoutPass::PlaceAbsolutes(Box& b, Box& cb, float offX, float offY) {
  for (auto& a : b.absolutes) {
    Box* ab = BoxOf(a.get());
    if (!ab || !ab->style) continue;
    if (ab->style->position == Position::Fixed) {
      Box& root = *BoxOf(&doc_.root());
      LayoutAbsolute(*a, b, root, offX, offY);
    } else {
      LayoutAbsolute(*a, b, cb, offX, offY);
    }
  }
  auto visit = [&](Box& child) {
    if (!child.hasAbsoluteDescendant && child.absolutes.empty()) return;
    // A positioned box becomes the containing block for what lies below it, and the offsets start
    // again at 0.
    if (child.style->IsPositioned()) PlaceAbsolutes(child, child, 0, 0);
    else PlaceAbsolutes(child, cb, offX + child.x + child.relX, offY + child.y + child.relY);
  };
  for (auto& item : b.items) {
    if (item.element) {
      if (Box* c = BoxOf(item.element.get())) visit(*c);
    } else {
      for (auto& f : item.inlines->fragments)
        if (f.kind == Fragment::Kind::Atomic)
          if (Box* c = BoxOf(f.element)) visit(*c);
    }
  }
  // Done after the placing loop, because an out-of-flow box can hold others, and these need its
  // finished size.
  for (auto& a : b.absolutes)
    if (Box* c = BoxOf(a.get())) visit(*c);
}

}  // namespace UiEngine::layout
