// Block flow: block children stacked at the content box's left edge, adjoining vertical
// margins collapsed, runs of inline content laid out as lines between them; the box's first
// and last baselines; rows of a list that clips may wait for their layout (WaitingRows.cpp).
#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

bool LayoutPass::LayoutFlow(Element& e, Box& b, float contentWidth, float definiteContentHeight,
                            float& contentHeight) {
  const ComputedStyle& s = *b.style;
  float left = b.ContentLeft(), top = b.ContentTop();
  float yEnd = top, prevMargin = 0;
  bool first = true;
  b.hasBaseline = false;
  b.itemsMonotonic = true;
  float lastY = -kInfinity;
  bool watchOverflow = s.overflowY == Overflow::Auto && !b.verticalScrollbar && definiteContentHeight >= 0 &&
                       ScrollbarThickness(s, Dip()) > 0;
  // Rows of a box that clips what is below its bottom are only seen through its scrolling.
  bool lazyRows = s.overflowY != Overflow::Visible && !IsButton(e);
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
      if (plain && stale && like && like->style == cb.style && like->lastConstraints == c)
        TakeGeometry(cb, *like);
      else
        LayoutBox(child, c);
      if (cb.deferred) {
        deferred = true;
      } else if (plain && cb.items.size() == 1 && cb.items[0].inlines && cb.items[0].inlines->lines.size() == 1) {
        like = &cb;
      }
      float childY = first ? yEnd + cb.margin.top : yEnd + CollapseMargins(prevMargin, cb.margin.top);
      cb.x = left + cb.margin.left;
      cb.y = childY;
      yEnd = childY + cb.height;
      prevMargin = cb.margin.bottom;
      if (cb.y < lastY) b.itemsMonotonic = false;
      lastY = cb.y;
      if (cb.hasBaseline) {
        if (!b.hasBaseline) b.firstBaseline = cb.y + cb.firstBaseline;
        b.lastBaseline = cb.y + cb.lastBaseline;
        b.hasBaseline = true;
      }
    } else {
      InlineContent& ic = *item.inlines;
      LayoutInline(ic, b, left, yEnd + (first ? 0 : std::max(0.0f, prevMargin)), contentWidth);
      prevMargin = 0;
      if (ic.lines.empty()) {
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
    if (watchOverflow && yEnd - top > definiteContentHeight + 0.5f) return false;
  }
  b.hasDeferredRows = deferred;
  contentHeight = yEnd + std::max(0.0f, prevMargin) - top;
  return true;
}

}  // namespace UiEngine::layout
