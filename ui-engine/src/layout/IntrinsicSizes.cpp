// min-content and max-content widths of border boxes, kept until the box changes: a given
// width, a picture's, a select's widest option, or what the content needs (the widest item
// of a block, the sum of a flex row's items).
#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

void LayoutPass::Intrinsic(Element& e, float& minContent, float& maxContent) {
  Box& b = *BoxOf(&e);
  if (b.intrinsicValid) {
    minContent = b.minContent;
    maxContent = b.maxContent;
    return;
  }
  const ComputedStyle& s = *b.style;
  if (b.structureDirty) {
    BuildItems(e, b);
    b.structureDirty = false;
  }
  // The pieces of inline content hold what nested inlines hold: a change anywhere below makes
  // them again, as laying the box out does.
  if (b.dirty || b.childDirty)
    for (auto& item : b.items)
      if (item.inlines) item.inlines->segmentsValid = false;
  // Percentages of a width not known yet count as 0; the box's own edges stay untouched.
  float pb = s.borderWidth[1] + s.borderWidth[3] + s.padding[1].Resolve(0) + s.padding[3].Resolve(0);
  float mn = 0, mx = 0;
  if (s.width.unit == Length::Unit::Px) {
    mn = mx = BorderBoxSize(s.width.value, pb, s.boxSizing);
  } else if (IsReplaced(e)) {
    mn = mx = ReplacedContentWidth(e, b) + pb;
  } else if (IsSelect(e)) {
    mn = mx = SelectContentWidth(e, b) + pb;
  } else {
    ContentIntrinsic(b, mn, mx);
    float extra = pb + (s.overflowY == Overflow::Scroll ? ScrollbarThickness(s, Dip()) : 0);
    mn += extra;
    mx += extra;
  }
  if (s.minWidth.unit == Length::Unit::Px) {
    float m = BorderBoxSize(s.minWidth.value, pb, s.boxSizing);
    mn = std::max(mn, m);
    mx = std::max(mx, m);
  }
  if (s.maxWidth.unit == Length::Unit::Px) {
    float m = BorderBoxSize(s.maxWidth.value, pb, s.boxSizing);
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

// The items' margin boxes: side by side in a flex row, else the widest.
void LayoutPass::ContentIntrinsic(Box& b, float& minContent, float& maxContent) {
  const ComputedStyle& s = *b.style;
  bool row = s.IsFlex() && (s.flexDirection == FlexDirection::Row || s.flexDirection == FlexDirection::RowReverse);
  float gap = s.columnGap;
  float mn = 0, mx = 0;
  int count = 0;
  for (auto& item : b.items) {
    float imn = 0, imx = 0;
    if (item.element) {
      Intrinsic(*item.element, imn, imx);
      const ComputedStyle& cs = *BoxOf(item.element.get())->style;
      float margins = cs.margin[1].Resolve(0) + cs.margin[3].Resolve(0);
      imn += margins;
      imx += margins;
      if (s.IsFlex() && cs.flexShrink == 0) imn = imx;
    } else {
      InlineIntrinsic(*item.inlines, b, imn, imx);
    }
    if (row) {
      mn += imn + (count ? gap : 0);
      mx += imx + (count ? gap : 0);
    } else {
      mn = std::max(mn, imn);
      mx = std::max(mx, imx);
    }
    ++count;
  }
  minContent = mn;
  maxContent = mx;
}

}  // namespace UiEngine::layout
