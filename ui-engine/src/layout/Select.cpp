// select: its options (optgroups opened), the one it shows, and the geometry of its open
// drop-down list.
#include <cmath>

#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

Element* LayoutEngine::SelectedOption(const Element& select) {
  Element* first = nullptr;
  Element* chosen = nullptr;
  std::vector<Element*> options;
  Options(select, options);
  for (Element* o : options) {
    if (o->state() & STATE_CHECKED) return o;
    if (!first) first = o;
    if (!chosen && o->HasAttribute("selected")) chosen = o;
  }
  return chosen ? chosen : first;
}

void LayoutEngine::Options(const Element& select, std::vector<Element*>& out) {
  for (const auto& child : select.children()) {
    Element* e = child->AsElement();
    if (!e) continue;
    if (e->tag() == "option") {
      out.push_back(e);
    } else if (e->tag() == "optgroup") {
      for (const auto& g : e->children())
        if (Element* o = g->AsElement(); o && o->tag() == "option") out.push_back(o);
    }
  }
}

DropDownGeometry LayoutEngine::DropDown(Element& select, float viewportHeight) {
  DropDownGeometry g;
  Options(select, g.options);
  RectF anchor = BorderBoxInViewport(select);
  float dip = units_.dipScale;
  float pad = std::round(4 * dip), border = std::max(1.0f, std::round(dip));
  LayoutPass pass(*this, *select.document());
  float width = anchor.width;
  for (Element* o : g.options) {
    float mn = 0, mx = 0;
    if (!BoxOf(o) || !BoxOf(o)->style) continue;
    pass.Intrinsic(*o, mn, mx);
    width = std::max(width, mx + 2 * (pad + border));
  }
  float inner = width - 2 * (pad + border);
  float y = 0;
  for (Element* o : g.options) {
    Box* ob = BoxOf(o);
    if (!ob || !ob->style) {
      g.rows.push_back({});
      continue;
    }
    Constraints c;
    c.availableWidth = inner;
    c.forcedWidth = inner;
    pass.LayoutBox(*o, c);
    float h = ob->height;
    if (h < 1) {
      FontMetrics m = text_.Metrics(text_.GetFont(ob->style->font));
      h = ob->style->LineHeight(m.NormalLineHeight()) + 8 * dip;
    }
    g.rows.push_back({border + pad, border + pad + y, inner, h});
    ob->x = border + pad;
    ob->y = border + pad + y;
    y += h;
  }
  g.contentHeight = y;
  float height = y + 2 * (pad + border);
  float maxHeight = std::max(80 * dip, std::min(300 * dip, viewportHeight > 0 ? viewportHeight - 8 * dip : 300 * dip));
  height = std::min(height, maxHeight);
  float gapY = std::round(2 * dip);
  float below = viewportHeight > 0 ? viewportHeight - anchor.Bottom() - gapY : height;
  float above = anchor.y - gapY;
  float top = anchor.Bottom() + gapY;
  if (viewportHeight > 0 && height > below && above > below) {
    height = std::min(height, above);
    top = anchor.y - gapY - height;
  } else if (viewportHeight > 0 && height > below) {
    height = std::max(0.0f, below);
  }
  g.rect = {anchor.x, top, width, height};
  return g;
}

}  // namespace UiEngine::layout
