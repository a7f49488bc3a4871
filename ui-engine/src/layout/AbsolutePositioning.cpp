// Absolute and fixed boxes, placed once the tree is laid out: against the padding box of
// their nearest positioned ancestor (the viewport when there is none, and always for fixed
// ones), at their static place where no offset is given, shrunk to fit or stretched between
// opposite offsets.
#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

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
  if (s.width.IsAuto() && !s.left.IsAuto() && !s.right.IsAuto())
    c.forcedWidth = std::max(0.0f, cbw - l - r - ab.margin.left - ab.margin.right);
  if (s.height.IsAuto() && !s.top.IsAuto() && !s.bottom.IsAuto())
    c.forcedHeight = std::max(0.0f, cbh - t - btm - ab.margin.top - ab.margin.bottom);
  if (!s.left.IsAuto() && !s.right.IsAuto()) c.availableWidth = std::max(0.0f, cbw - l - r);
  LayoutBox(a, c);
  float x, y;
  if (!s.left.IsAuto()) x = cb.border.left + l + ab.margin.left;
  else if (!s.right.IsAuto()) x = cb.border.left + cbw - r - ab.margin.right - ab.width;
  else x = offX + parent.ContentLeft() + ab.margin.left;
  if (!s.top.IsAuto()) y = cb.border.top + t + ab.margin.top;
  else if (!s.bottom.IsAuto()) y = cb.border.top + cbh - btm - ab.margin.bottom - ab.height;
  else y = offY + parent.ContentTop() + ab.margin.top;
  ab.x = x - offX;
  ab.y = y - offY;
}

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
  for (auto& a : b.absolutes)
    if (Box* c = BoxOf(a.get())) visit(*c);
}

}  // namespace UiEngine::layout
