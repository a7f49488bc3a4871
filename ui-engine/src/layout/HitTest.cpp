// Hit testing over the laid-out box tree: the deepest element at a point, front to back
// (absolute boxes over the flow, later items over earlier ones), clipping and scrolling
// honoured; text counts as its element. Long lists of items in y order are searched, not walked.
#include "layout/LayoutEngine.h"

namespace UiEngine::layout {

using namespace style;

namespace {
// Finds the element under a point by walking the box tree with two functions that call each other:
// HitBox for boxes and HitInline for lines of text and the boxes within them. Both return the
// first hit and go through their lists backwards, so what comes later wins. Origins are passed
// down already moved by the scroll offsets above, which lets the point stay in viewport
// coordinates throughout. ScrollbarAt builds on the same walk.
Element* HitInline(const InlineContent& ic, float cx, float cy, PointF p);

Element* HitBox(const Box& b, float ox, float oy, PointF p) {
  if (!b.laidOut || !b.style) return nullptr;
  const ComputedStyle& s = *b.style;
  RectF rect{ox, oy, b.width, b.height};
  bool inside = rect.Contains(p);
  if (s.ClipsOverflow() && !inside) return nullptr;
  // The scrollbar lies just inside the right border and wins over content: for a box at 0, 200
  // wide with a border of 1 and a bar of 15, it covers 184 up to 199.
  if (inside && b.scrollbarWidth > 0 && p.x >= ox + b.width - b.border.right - b.scrollbarWidth &&
      p.x < ox + b.width - b.border.right)
    return b.element;
  for (std::size_t i = b.absolutes.size(); i > 0; --i) {
    const Box* ab = BoxOf(b.absolutes[i - 1].get());
    if (ab)
      if (Element* hit = HitBox(*ab, ox + ab->x + ab->relX, oy + ab->y + ab->relY, p)) return hit;
  }
  float cx = ox - b.scrollX, cy = oy - b.scrollY;
  if (s.ClipsOverflow()) {
    RectF pad{ox + b.border.left, oy + b.border.top, b.PaddingBoxWidth(), b.PaddingBoxHeight()};
    // The point is on the border of a clipping box. Flow content is cut off at the padding box, so
    // only the box itself can be hit here.
    if (!pad.Contains(p)) return s.visibility == Visibility::Visible ? b.element : nullptr;
  }
  std::size_t end = b.items.size();
  // Items that hold absolute or fixed boxes may be hit anywhere: then every item is asked.
  const bool cull = b.itemsMonotonic && !b.itemsHoldOutOfFlow;
  if (cull && end > 32) {
    // Items are in y order: skip those that start below the point.
    float local = p.y - cy;
    auto top = [](const Item& it) {
      if (it.element) {
        const Box* cb = BoxOf(it.element.get());
        return cb ? cb->y : 0.0f;
      }
      return it.inlines->top;
    };
    end = PartitionPoint(b.items, 0, b.items.size(), [&](const Item& it) { return top(it) <= local; });
    // One item past the search result is kept. With items 20 tall and a point at 50, items 0 to 2
    // start at or above it, the search gives 3, and the walk begins at item 3.
    end = std::min(b.items.size(), end + 1);
  }
  for (std::size_t i = end; i > 0; --i) {
    const Item& item = b.items[i - 1];
    if (item.element) {
      const Box* cb = BoxOf(item.element.get());
      if (cb)
        if (Element* hit = HitBox(*cb, cx + cb->x + cb->relX, cy + cb->y + cb->relY, p)) return hit;
      // Going upwards, the walk stops at an item that ends more than 200 above the point, so items
      // a little higher are still asked for content that overflows them.
      if (cull && end != b.items.size() && cb && cy + cb->y + cb->height < p.y - 200) break;
    } else if (Element* hit = HitInline(*item.inlines, cx, cy, p)) {
      return hit;
    }
  }
  // Text in the caption counts as the box itself, not as the element the fragment names.
  if (b.caption)
    if (HitInline(*b.caption, cx, cy, p)) return b.element;
  if (inside && s.visibility == Visibility::Visible) return b.element;
  return nullptr;
}

Element* HitInline(const InlineContent& ic, float cx, float cy, PointF p) {
  for (std::size_t li = ic.lines.size(); li > 0; --li) {
    const LineBox& line = ic.lines[li - 1];
    for (std::uint32_t k = line.fragmentCount; k > 0; --k) {
      const Fragment& f = ic.fragments[line.firstFragment + k - 1];
      // Atomic boxes are asked before the line's own height is tested, since their content may
      // reach beyond the line.
      if (f.kind == Fragment::Kind::Atomic) {
        const Box* ab = BoxOf(f.element);
        if (ab)
          if (Element* hit = HitBox(*ab, cx + ab->x + ab->relX, cy + ab->y + ab->relY, p)) return hit;
      }
    }
    if (p.y < cy + line.top || p.y >= cy + line.top + line.height) continue;
    for (std::uint32_t k = line.fragmentCount; k > 0; --k) {
      const Fragment& f = ic.fragments[line.firstFragment + k - 1];
      if (f.kind == Fragment::Kind::Atomic) continue;
      if (p.x >= cx + f.x && p.x < cx + f.x + f.width) {
        const Box* ob = BoxOf(f.element);
        if (ob && ob->style && ob->style->visibility != Visibility::Visible) continue;
        return f.element;
      }
    }
  }
  // Reached when no text or inner box was hit: this finds an inline box by the area its span
  // covers, such as its padding.
  for (std::size_t i = ic.spans.size(); i > 0; --i) {
    const InlineSpan& sp = ic.spans[i - 1];
    if (p.x >= cx + sp.x0 && p.x < cx + sp.x1 && p.y >= cy + sp.top && p.y < cy + sp.bottom) return sp.element;
  }
  return nullptr;
}
}  // namespace

Element* LayoutEngine::HitTest(Document& doc, PointF point) const {
  const Box* rb = BoxOf(&doc.root());
  if (!rb) return nullptr;
  Element* hit = HitBox(*rb, rb->x, rb->y, point);
  if (!hit && point.x >= 0 && point.y >= 0 && point.x < viewportWidth_ && point.y < viewportHeight_) return nullptr;
  return hit;
}

// Climbs from the hit element to the nearest box that shows a scrollbar and tests only that one; a
// point in its content gives null even if a box further out has a bar.
Element* LayoutEngine::ScrollbarAt(Document& doc, PointF point) const {
  for (Element* e = HitTest(doc, point); e; e = e->parent()) {
    const Box* b = BoxOf(e);
    if (!b || b->scrollbarWidth <= 0) continue;
    RectF r = BorderBoxInViewport(*e);
    float x0 = r.x + b->width - b->border.right - b->scrollbarWidth;
    if (point.x >= x0 && point.x < r.x + b->width - b->border.right && point.y >= r.y + b->border.top &&
        point.y < r.y + b->height - b->border.bottom)
      return e;
    return nullptr;
  }
  return nullptr;
}

}  // namespace UiEngine::layout
