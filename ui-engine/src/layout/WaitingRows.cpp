// The rows of a scrolling list that wait for their layout: a plain row out of view takes the
// geometry of an equal row laid out before it (same style, same constraints, one line of text
// that never wraps), and is laid out for real when it comes near the view.
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

bool LayoutPass::IsPlainRow(const Element& e, const Box& b) {
  const ComputedStyle& s = *b.style;
  if (s.display != Display::Block || s.whiteSpace != WhiteSpace::Nowrap) return false;
  if (s.position != Position::Static && s.position != Position::Relative) return false;
  if (IsReplaced(e) || IsSelect(e) || IsButton(e)) return false;
  const auto& kids = e.children();
  if (kids.size() != 1) return false;
  const Text* t = kids[0]->AsText();
  return t && !t->isWhitespaceOnly();
}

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
  row.hasAbsoluteDescendant = false;
  row.itemsHoldOutOfFlow = false;
  row.scrollY = 0;
  row.lastConstraints = like.lastConstraints;
  row.laidOut = true;
  row.dirty = row.childDirty = false;
  row.deferred = true;
}

void LayoutPass::RealizeRows(Box& b) {
  if (!b.hasDeferredRows || b.items.empty()) return;
  // A screen's worth above and below: painting reaches a little past the clip, and a short
  // scroll then finds its rows ready.
  float view = b.PaddingBoxHeight();
  float margin = std::max(128.0f, view);
  float y0 = b.scrollY - margin, y1 = b.scrollY + view + margin;
  std::size_t begin = 0, end = b.items.size();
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
    LayoutBox(*it.element, rb->lastConstraints);
  }
}

}  // namespace UiEngine::layout
