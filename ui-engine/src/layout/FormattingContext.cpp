// The dispatcher: a box unchanged under equal constraints keeps its geometry; any other gets
// its edges, its items and its width, then the formatting context of its kind lays out its
// content, and the content gives its height.
#include <cmath>

#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

// Lays out one box under the constraints its parent passes and records them, so that a later call
// with equal constraints on a clean box returns at once. Edges are resolved first because padding
// and border enter the width and height, then come the items, the width, the content and the
// height that follows from it. FinishBox runs last, once the children have been laid out, and
// clears the dirty marks. A negative forced size means that the parent leaves that size open.
void LayoutPass::LayoutBox(Element& e, const Constraints& c) {
  Box& b = *BoxOf(&e);
  if (!b.style) return;
  if (b.laidOut && !b.dirty && !b.childDirty && b.lastConstraints == c) return;
  ++eng_.stats_.boxesLaidOut;
  b.deferred = false;
  const ComputedStyle& s = *b.style;
  float cbw = std::max(0.0f, c.availableWidth);
  ResolveEdges(b, s, cbw);
  if (b.structureDirty) {
    BuildItems(e, b);
    b.structureDirty = false;
  }
  // Changes in this box or below it can make its segments stale. When only the constraints differ,
  // the segments are kept and just broken into lines again.
  if (b.dirty || b.childDirty)
    for (auto& item : b.items)
      if (item.inlines) item.inlines->segmentsValid = false;

  if (IsReplaced(e)) {
    LayoutReplaced(e, b, c);
    if (!c.shrinkToFit && c.forcedWidth < 0 && !s.IsInlineLevel()) ResolveAutoMargins(b, s, cbw, b.width);
  } else {
    LayoutContainer(e, b, c, cbw);
  }
  FinishBox(b, c, cbw);
}

// Which context lays out the content of a box that is no picture.
bool LayoutPass::LayoutContent(Element& e, Box& b, float contentWidth, float definiteContentHeight,
                               float& contentHeight) {
  // Tested before flex, so a select gets its caption laid out even when its style says flex.
  if (IsSelect(e)) {
    LayoutSelectCaption(e, b, contentWidth, contentHeight);
    return true;
  }
  if (b.style->IsFlex()) {
    LayoutFlex(b, contentWidth, definiteContentHeight, contentHeight);
    return true;
  }
  return LayoutFlow(e, b, contentWidth, definiteContentHeight, contentHeight);
}

void LayoutPass::LayoutContainer(Element& e, Box& b, const Constraints& c, float cbw) {
  const ComputedStyle& s = *b.style;
  float pbw = b.padding.Horizontal() + b.border.Horizontal();
  float pbh = b.padding.Vertical() + b.border.Vertical();
  SizeLimits widths = WidthLimits(s, cbw, pbw);
  float w;
  bool widthGiven = false;
  if (c.forcedWidth >= 0) {
    w = c.forcedWidth;
  } else if (!s.width.IsAuto()) {
    w = Clamp(BorderBoxSize(s.width.Resolve(cbw), pbw, s.boxSizing), widths.min, widths.max);
    widthGiven = true;
  } else if (c.shrinkToFit) {
    float mn = 0, mx = 0;
    Intrinsic(e, mn, mx);
    float avail = cbw - b.margin.left - b.margin.right;
    // With a minimum of 80 and a preferred width of 300, 200 available gives 200, 50 gives 80 and
    // 500 gives 300, all before the style's limits.
    w = Clamp(std::min(std::max(mn, avail), mx), widths.min, widths.max);
  } else {
    w = Clamp(cbw - b.margin.left - b.margin.right, widths.min, widths.max);
    // An auto width cut by its maximum leaves room beside the box, so auto margins are resolved as
    // for a given width: 1000 available with a maximum of 600 leaves 400.
    widthGiven = w < cbw - b.margin.left - b.margin.right - kEpsilon;
  }
  w = std::max(w, pbw);
  if (widthGiven && !c.shrinkToFit && c.forcedWidth < 0) ResolveAutoMargins(b, s, cbw, w);
  b.width = w;

  SizeLimits heights = HeightLimits(s, c.percentHeightBase, pbh);
  float definite = DefiniteHeight(s, c, heights, pbh);
  float definiteContent = definite >= 0 ? std::max(0.0f, definite - pbh) : -1;

  // A scrollbar that turns out to be needed (or not) takes its width from the content: again.
  float thickness = ScrollbarThickness(s, Dip());
  if (!s.ScrollsY()) b.verticalScrollbar = false;
  if (s.overflowY == Overflow::Scroll) b.verticalScrollbar = true;
  float contentHeight = 0;
  b.hasDeferredRows = false;
  // The first attempt starts from the scrollbar state of the previous layout. If the content
  // disagrees, the state is flipped and the content laid out again at the new width; the cap ends
  // this should the answer keep changing.
  for (int attempt = 0; attempt < 3; ++attempt) {
    b.scrollbarWidth = b.verticalScrollbar ? thickness : 0;
    bool complete = LayoutContent(e, b, b.ContentWidth(), definiteContent, contentHeight);
    if (s.overflowY != Overflow::Auto || thickness <= 0) break;
    float client = definite >= 0 ? definiteContent : std::min(heights.max - pbh, kInfinity);
    // Content that was left incomplete counts as overflowing. Up to half a unit of overflow is let
    // pass: 100.4 in 100 needs no bar.
    bool needs = !complete || contentHeight > client + 0.5f;
    if (needs == b.verticalScrollbar) break;
    b.verticalScrollbar = needs;
  }
  float h = definite >= 0 ? definite : Clamp(contentHeight + pbh, heights.min, heights.max);
  // A button's content sits in its middle, as every platform draws push buttons.
  if (IsButton(e) && !s.IsFlex() && h - pbh > contentHeight + 0.5f)
    ShiftContent(b, std::floor((h - pbh - contentHeight) / 2));
  b.height = h;
  b.contentHeight = contentHeight;
  b.contentWidth = b.ContentWidth();
}

// Moves content that is already laid out, without a new layout. A child box takes its descendants
// along, but inline content keeps container positions in its lines, fragments and spans, so each
// of them is moved.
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

// Relative offsets, what hangs off the box, and the record of this layout.
void LayoutPass::FinishBox(Box& b, const Constraints& c, float cbw) {
  ResolveRelativeOffset(b, *b.style, cbw, c.percentHeightBase);
  // Reads flags that the children set in their own FinishBox. Absolute boxes inside items are
  // noted apart from this box's own, because only the former stop HitBox from skipping items by
  // their y; the parent is told of both.
  bool abs = false;
  for (auto& item : b.items) {
    if (item.element) {
      if (Box* cb = BoxOf(item.element.get())) abs = abs || cb->hasAbsoluteDescendant || !cb->absolutes.empty();
    } else {
      for (auto& f : item.inlines->fragments)
        if (f.kind == Fragment::Kind::Atomic)
          if (Box* ab = BoxOf(f.element)) abs = abs || ab->hasAbsoluteDescendant || !ab->absolutes.empty();
    }
  }
  b.itemsHoldOutOfFlow = abs;
  b.hasAbsoluteDescendant = abs || !b.absolutes.empty();
  // The content may have become shorter since the last scroll, so the old position is brought back
  // into range.
  b.scrollY = Clamp(b.scrollY, 0, b.MaxScrollY());
  if (b.hasDeferredRows) RealizeRows(b);
  b.lastConstraints = c;
  b.laidOut = true;
  b.dirty = false;
  b.childDirty = false;
}

}  // namespace UiEngine::layout
