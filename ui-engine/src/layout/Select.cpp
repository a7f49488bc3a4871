// select: its options (optgroups opened), the one it shows, its caption line, its width from
// the widest option, and the geometry of its open drop-down list.
#include <cmath>

#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

namespace {
// Room for the drawn arrow; none when a picture stands in for it.
float ArrowSpace(const Box& b, float dip) { return b.style->backgroundImageUrl.empty() ? 22 * dip : 0; }
}  // namespace

// A checked option wins at once. Failing that comes the first one with a selected attribute, then
// the first option of all; the result is null when there are no options.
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

// Appends in document order without clearing out. An optgroup is opened one level deep, and
// children of other kinds are skipped.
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

float LayoutPass::SelectContentWidth(Element& e, Box& b) {
  std::vector<Element*> options;
  LayoutEngine::Options(e, options);
  FontHandle font = text_.Font(*b.style);
  float widest = 0;
  for (Element* o : options) {
    std::wstring t = o->VisibleText();
    widest = std::max(widest, text_.Advance(font, t.data(), t.size()));
  }
  // The texts are measured in the select's own font, as the caption is drawn in it, and rounded up
  // so the widest one keeps its full width beside the arrow.
  return std::ceil(widest) + ArrowSpace(b, Dip());
}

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
  ic.segmentsValid = true;
  LayoutInline(ic, b, b.ContentLeft(), b.ContentTop(), std::max(0.0f, contentWidth - ArrowSpace(b, Dip())));
  contentHeight = ic.height;
  // With no option or an empty text there may be no line. The select then keeps the height of one
  // line, with its baseline at 0.8 of it: 20 high puts it 16 below the content top.
  if (ic.lines.empty()) {
    const FontMetrics& m = text_.Metrics(text_.Font(*b.style));
    contentHeight = b.style->LineHeight(m.NormalLineHeight());
  }
  b.hasBaseline = true;
  b.firstBaseline = b.lastBaseline =
      ic.lines.empty() ? b.ContentTop() + contentHeight * 0.8f : ic.lines.front().baseline;
}

// Lays the options out twice: first for their widest intrinsic width, then as rows of one common
// width. Rows are relative to the list's own corner, while rect is in the viewport.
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
      // An option without a styled box still gets an empty row, so that rows and options keep the
      // same indexes.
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
  // At scale 1 the list may be 300 high, or the viewport less 8 if that is smaller, but the limit
  // does not fall under 80: a viewport of 200 gives 192. A viewport height of zero or less sets no
  // bound.
  float maxHeight = std::max(80 * dip, std::min(300 * dip, viewportHeight > 0 ? viewportHeight - 8 * dip : 300 * dip));
  height = std::min(height, maxHeight);
  float gapY = std::round(2 * dip);
  float below = viewportHeight > 0 ? viewportHeight - anchor.Bottom() - gapY : height;
  float above = anchor.y - gapY;
  float top = anchor.Bottom() + gapY;
  // The list goes above only when it does not fit below and there is more room above. For a select
  // from 500 to 530 in a viewport of 600 with a gap of 2, below is 68 and above 498, so a list 200
  // high starts at 298.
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
