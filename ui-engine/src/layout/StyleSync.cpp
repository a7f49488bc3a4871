// Computed styles for the elements whose cascade or parent style changed, and the box of every
// element: elements with the same specified style under the same parent style share one
// computed style. What a change makes dirty for layout is marked on the way.
#include "layout/LayoutEngine.h"

namespace UiEngine::layout {

using namespace style;

void LayoutEngine::SetDipScale(float scale) {
  if (scale <= 0) scale = 1;
  if (scale == units_.dipScale) return;
  units_.dipScale = scale;
  styleCache_.clear();
  lastStyle_ = {};
  lastStyleKey_ = {};
  restyleAll_ = true;
}

const ComputedStyle* LayoutEngine::StyleOf(const Element& e) const {
  const Box* b = BoxOf(&e);
  return b && b->style ? b->style.get() : nullptr;
}

Box& LayoutEngine::EnsureBox(Element& e) {
  if (!e.layout) e.layout = std::make_unique<Box>(e);
  return *static_cast<Box*>(e.layout.get());
}

std::shared_ptr<const ComputedStyle> LayoutEngine::StyleFor(const Element& e, const ComputedStyle* parent) {
  const std::shared_ptr<const SpecifiedStyle>& specified = e.specifiedStylePtr();
  auto key = std::make_pair(specified.get(), parent);
  // Siblings mostly share one style: the last answer first, then the map.
  if (specified && lastStyle_.second && lastStyleKey_ == key) return lastStyle_.second;
  auto it = styleCache_.find(key);
  if (it != styleCache_.end() && specified) {
    lastStyleKey_ = key;
    lastStyle_ = it->second;
    return it->second.second;
  }
  ++stats_.stylesComputed;
  style::UnitContext u = units_;
  u.rootFontSize = 16 * units_.dipScale;
  static const SpecifiedStyle empty;
  auto computed = ComputeStyle(specified ? *specified : empty, parent, u);
  if (specified) {
    if (styleCache_.size() > 4096) styleCache_.clear();
    styleCache_[key] = {specified, computed};
    lastStyleKey_ = key;
    lastStyle_ = {specified, computed};
  }
  return computed;
}

void LayoutEngine::SyncElement(Element& e, const ComputedStyle* parentStyle, bool force) {
  bool created = !e.layout;
  Box& b = EnsureBox(e);
  ElementDirty flags = e.dirty();
  bool changed = false;
  if (force || created || !b.style || b.styleGeneration != e.styleGeneration() || b.parentStyle != parentStyle) {
    auto s = StyleFor(e, parentStyle);
    if (s != b.style) {
      if (b.style && e.parent()) {
        // The parent's item list depends on how its children are displayed and positioned.
        if (b.style->display != s->display || b.style->position != s->position)
          if (Box* pb = BoxOf(e.parent())) pb->structureDirty = pb->dirty = true;
      }
      b.style = std::move(s);
      changed = true;
    }
    b.styleGeneration = e.styleGeneration();
    b.parentStyle = parentStyle;
  }
  if (Any(flags & ElementDirty::Layout) || created) b.structureDirty = true;
  if (changed || b.structureDirty) {
    b.dirty = true;
    b.intrinsicValid = false;
  }
  bool descend = force || created || changed || Any(flags & (ElementDirty::Layout | ElementDirty::DescendantLayout));
  e.ClearDirty(ElementDirty::Layout | ElementDirty::DescendantLayout);
  if (!descend) return;
  for (const auto& child : e.children()) {
    Element* ce = child->AsElement();
    if (!ce) continue;
    SyncElement(*ce, b.style.get(), force);
    Box* cb = BoxOf(ce);
    if (cb->dirty || cb->childDirty) {
      b.childDirty = true;
      b.intrinsicValid = false;
    }
  }
}

void LayoutEngine::SyncStyles(Document& doc) {
  doc.Restyle();
  SyncElement(doc.root(), nullptr, restyleAll_);
  restyleAll_ = false;
}

void LayoutEngine::UpdateStyles(Document& doc) { SyncStyles(doc); }

}  // namespace UiEngine::layout
