// The layout stage's data per element: its computed style, the geometry of its box and what
// it holds (block children, lines of inline content, positioned children), plus the inputs
// of its last layout so an unchanged box is not laid out again.
//
// Geometry is in device pixels. A box's x/y is its border box's top-left corner relative to
// the border box of the box that placed it (its layout parent: the block or flex container,
// the block holding the line it sits on, or the positioned ancestor for an absolute box).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/InlineVector.h"
#include "dom/Element.h"
#include "dom/Text.h"
#include "image/Image.h"
#include "layout/Pool.h"
#include "style/ComputedStyle.h"
#include "text/TextMeasurer.h"

namespace UiEngine::layout {

using style::ComputedStyle;

struct Edges {
  float top = 0, right = 0, bottom = 0, left = 0;
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
};

// A piece of a line: a run of text in one font, an atomic inline box, or the ellipsis.
struct Fragment {
  enum class Kind : std::uint8_t { Text, Atomic, Ellipsis };
  Kind kind = Kind::Text;
  Element* element = nullptr;  // text: the innermost element holding it; atomic: the box
  const ComputedStyle* style = nullptr;
  FontHandle font;
  std::uint32_t start = 0, length = 0;  // into InlineContent::text
  float x = 0, width = 0;               // container border-box coordinates
  float baseline = 0;
  float ascent = 0, descent = 0;
};

// The part of an inline element (span) on one line: backgrounds, borders, hit tests.
struct InlineSpan {
  Element* element = nullptr;
  float x0 = 0, x1 = 0, top = 0, bottom = 0;
  bool first = true, last = true;  // holds the element's start / end (left / right edges)
};

struct LineBox {
  float top = 0, height = 0, baseline = 0, width = 0;
  std::uint32_t firstFragment = 0, fragmentCount = 0;
};

// A breakable unit of inline content, measured once per content change.
struct Segment {
  enum class Kind : std::uint8_t { Text, Atomic, Open, Close, Break, Block };
  Kind kind = Kind::Text;
  Element* element = nullptr;  // owner of the text, the atomic/block box, the opened span, the br
  const ComputedStyle* style = nullptr;
  FontHandle font;
  std::uint32_t start = 0, wordLength = 0, spaceLength = 0;  // text: word then trailing spaces
  float wordWidth = 0, spaceWidth = 0;
  float edge = 0;            // Open/Close: margin + border + padding of that side
  bool breakBefore = false;  // a line may end before this segment
  bool preserveSpaces = false;
};

// One inline formatting context: the whole content of a block, or an anonymous block between
// block children.
struct InlineContent {
  std::uint32_t firstNode = 0, nodeCount = 0;  // the container's children it covers
  // Processed text of every run.
  std::basic_string<wchar_t, std::char_traits<wchar_t>, PoolAllocator<wchar_t>> text;
  InlineVector<Segment, PoolAllocator<Segment>> segments;
  bool segmentsValid = false;
  bool onlyWhitespace = true;
  InlineVector<Fragment, PoolAllocator<Fragment>> fragments;
  std::vector<InlineSpan> spans;
  InlineVector<LineBox, PoolAllocator<LineBox>> lines;
  float top = 0, height = 0;  // in the container's border-box coordinates
  float width = 0;            // widest line

  UIENGINE_POOLED(InlineContent)
};

// An entry of a container's in-flow content, in order.
struct Item {
  RefPtr<Element> element;                // a block-level (or flex item) child
  std::unique_ptr<InlineContent> inlines;  // or a run of inline content
  // An anonymous flex item's box (text directly in a flex container).
  float x = 0, y = 0, width = 0, height = 0;
};

// What a box is laid out against; equal constraints on an unchanged box give the same result.
struct Constraints {
  float availableWidth = 0;       // width of the containing block's content box
  float percentHeightBase = -1;   // definite containing block height for % heights, -1 none
  float forcedWidth = -1;         // border-box width set by the container (flex), -1 none
  float forcedHeight = -1;        // border-box height set by the container (flex), -1 none
  bool shrinkToFit = false;       // auto width fits the content (inline-block, absolute, flex)
  bool operator==(const Constraints& o) const {
    return availableWidth == o.availableWidth && percentHeightBase == o.percentHeightBase &&
           forcedWidth == o.forcedWidth && forcedHeight == o.forcedHeight && shrinkToFit == o.shrinkToFit;
  }
  bool operator!=(const Constraints& o) const { return !(*this == o); }
};

class Box final : public LayoutExtension {
 public:
  explicit Box(Element& e) : element(&e) {}
  UIENGINE_POOLED(Box)

  Element* element;
  std::shared_ptr<const ComputedStyle> style;
  std::uint32_t styleGeneration = 0;
  const ComputedStyle* parentStyle = nullptr;

  // Layout must run again for this box / for something inside it.
  bool dirty = true;
  bool childDirty = true;
  bool structureDirty = true;  // its children changed: items must be rebuilt

  Constraints lastConstraints;
  bool laidOut = false;
  // A row of a scrolling list out of view may wait for its layout: its geometry is then that
  // of an equal row before it (same style and constraints, one line of plain text), and it is
  // laid out when it comes near the view.
  bool deferred = false;

  // Border box relative to the layout parent; relative positioning offset kept apart.
  float x = 0, y = 0, width = 0, height = 0;
  float relX = 0, relY = 0;
  Edges margin, border, padding;

  InlineVector<Item, PoolAllocator<Item>> items;
  std::vector<RefPtr<Element>> absolutes;  // out-of-flow children placed by this box's parent chain
  bool hasAbsoluteDescendant = false;
  // Some item (or an atomic box on a line) holds absolute or fixed boxes, which are placed on
  // their own: culling items out of view must keep it.
  bool itemsHoldOutOfFlow = false;
  bool itemsMonotonic = true;  // items' y only grows: culling may search them
  bool hasDeferredRows = false;  // some child rows wait for their layout (see deferred)

  // Content extent (from the padding box's top-left), for scrolling.
  float contentWidth = 0, contentHeight = 0;
  float scrollX = 0, scrollY = 0;
  bool verticalScrollbar = false;
  float scrollbarWidth = 0;

  // First and last line baselines from the border box top (inline-block and flex alignment).
  bool hasBaseline = false;
  float firstBaseline = 0, lastBaseline = 0;

  // min-content / max-content border-box widths.
  bool intrinsicValid = false;
  float minContent = 0, maxContent = 0;

  // img: the picture and where it came from.
  std::shared_ptr<Image> image;
  std::wstring imageUrl;
  std::wstring imageSource;  // the src it was loaded from
  bool imageLoaded = false;
  // Background picture.
  std::shared_ptr<Image> backgroundImage;
  std::wstring backgroundUrl;
  bool backgroundLoaded = false;

  // select: the caption line (the chosen option's text).
  std::unique_ptr<InlineContent> caption;

  float PaddingBoxWidth() const { return width - border.left - border.right; }
  float PaddingBoxHeight() const { return height - border.top - border.bottom; }
  float ContentLeft() const { return border.left + padding.left; }
  float ContentTop() const { return border.top + padding.top; }
  float ContentWidth() const {
    return std::max(0.0f, width - border.Horizontal() - padding.Horizontal() - scrollbarWidth);
  }
  float ContentHeight() const { return std::max(0.0f, height - border.Vertical() - padding.Vertical()); }
  float MaxScrollY() const {
    return std::max(0.0f, contentHeight + padding.Vertical() - PaddingBoxHeight());
  }
};

inline Box* BoxOf(const Element* e) { return e ? static_cast<Box*>(e->layout.get()) : nullptr; }

// The first index in [lo, hi) of `items` whose entry fails pred (entries that pass come
// first): where culling and hit tests start in a box whose items' y only grows.
template <class V, class P>
std::size_t PartitionPoint(const V& items, std::size_t lo, std::size_t hi, P pred) {
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (pred(items[mid])) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace UiEngine::layout
