// Where a box is in the viewport: its border box placed by its layout parent, up the chain of
// parents with their scrolling and relative offsets; an inline element is the union of its
// pieces on the lines of its container.
#include "layout/LayoutEngine.h"

namespace UiEngine::layout {

using namespace style;

namespace {
// The element whose box places `e` (block, flex container, line holder), and whether `e`
// scrolls with that box's content.
Element* LayoutParent(const Element& e, bool& scrolls) {
  const Box* b = BoxOf(&e);
  scrolls = !(b && b->style && b->style->IsOutOfFlow());
  for (Element* p = e.parent(); p; p = p->parent()) {
    const Box* pb = BoxOf(p);
    if (!pb || !pb->style) return p;
    if (pb->style->display != Display::Inline || p->tag() == "img" || p->tag() == "select") return p;
  }
  return nullptr;
}
}  // namespace

RectF LayoutEngine::BorderBoxInViewport(const Element& e) const {
  const Box* b = BoxOf(&e);
  if (!b || !b->style || !b->laidOut) {
    if (!b || !b->style || b->style->display != Display::Inline) return {};
  }
  if (b->style->display == Display::Inline && e.tag() != "img" && e.tag() != "select") {
    // An inline element: the union of its pieces on the lines of its container.
    bool scrolls = true;
    Element* container = LayoutParent(e, scrolls);
    const Box* cb = BoxOf(container);
    if (!cb) return {};
    RectF origin = BorderBoxInViewport(*container);
    float ox = origin.x - cb->scrollX, oy = origin.y - cb->scrollY;
    RectF out;
    bool any = false;
    auto add = [&](const InlineContent& ic) {
      for (const auto& sp : ic.spans) {
        if (sp.element != &e) continue;
        RectF r{ox + sp.x0, oy + sp.top, sp.x1 - sp.x0, sp.bottom - sp.top};
        if (!any) out = r;
        else {
          float l = std::min(out.x, r.x), t = std::min(out.y, r.y);
          float rr = std::max(out.Right(), r.Right()), bb = std::max(out.Bottom(), r.Bottom());
          out = {l, t, rr - l, bb - t};
        }
        any = true;
      }
    };
    for (const auto& item : cb->items)
      if (item.inlines) add(*item.inlines);
    return out;
  }
  float x = b->x + b->relX, y = b->y + b->relY;
  bool scrolls = true;
  for (Element* p = LayoutParent(e, scrolls); p;) {
    const Box* pb = BoxOf(p);
    if (!pb) break;
    if (scrolls) {
      x -= pb->scrollX;
      y -= pb->scrollY;
    }
    x += pb->x + pb->relX;
    y += pb->y + pb->relY;
    p = LayoutParent(*p, scrolls);
  }
  return {x, y, b->width, b->height};
}

}  // namespace UiEngine::layout
