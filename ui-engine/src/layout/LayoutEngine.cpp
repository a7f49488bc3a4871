/*
 * Runs the layout of a whole document and answers size and scrolling questions about the result.
 * Layout first brings the computed styles up to date, then lays out the root box through a
 * LayoutPass, and last places out-of-flow boxes, whose containing blocks must have their sizes by
 * then. Both width and height queries go through the same style step.
 */
#include "layout/LayoutEngine.h"

#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

LayoutEngine::LayoutEngine(TextMeasurer& text, ImageSource& images) : text_(text), images_(images), cache_(text) {}

void LayoutEngine::Layout(Document& doc, float viewportWidth, float viewportHeight) {
  viewportWidth_ = viewportWidth;
  viewportHeight_ = viewportHeight;
  units_.viewportWidth = viewportWidth;
  units_.viewportHeight = viewportHeight;
  LARGE_INTEGER q0, q1, q2, qf;
  QueryPerformanceCounter(&q0);
  SyncStyles(doc);
  QueryPerformanceCounter(&q1);
  Element& root = doc.root();
  Box& rb = *BoxOf(&root);
  LayoutPass pass(*this, doc);
  Constraints c;
  c.availableWidth = viewportWidth;
  c.percentHeightBase = viewportHeight > 0 ? viewportHeight : -1;
  // Read before LayoutBox, which clears these flags and stores the new constraints; afterwards a
  // change could no longer be told.
  bool relayout = rb.dirty || rb.childDirty || rb.lastConstraints != c || !rb.laidOut;
  pass.LayoutBox(root, c);
  rb.x = rb.margin.left;
  rb.y = rb.margin.top;
  if (relayout && (rb.hasAbsoluteDescendant || !rb.absolutes.empty())) pass.PlaceAbsolutes(rb, rb, 0, 0);
  doc.ClearDirty(DirtyFlags::Layout);
  QueryPerformanceCounter(&q2);
  QueryPerformanceFrequency(&qf);
  stats_.syncMs += (q1.QuadPart - q0.QuadPart) * 1000.0 / qf.QuadPart;
  stats_.layoutMs += (q2.QuadPart - q1.QuadPart) * 1000.0 / qf.QuadPart;
}

float LayoutEngine::MinWidth(Document& doc) {
  SyncStyles(doc);
  LayoutPass pass(*this, doc);
  float mn = 0, mx = 0;
  pass.Intrinsic(doc.root(), mn, mx);
  Box& rb = *BoxOf(&doc.root());
  float margins = rb.style->margin[1].Resolve(0) + rb.style->margin[3].Resolve(0);
  return mn + margins;
}

// Does a full layout with no definite height, so the stored viewport size and the boxes' geometry
// are those of this call afterwards.
float LayoutEngine::HeightAt(Document& doc, float width) {
  Layout(doc, width, 0);
  Box& rb = *BoxOf(&doc.root());
  return rb.y + rb.height + rb.margin.bottom;
}

ScrollbarGeometry LayoutEngine::Scrollbar(const Box& b) const {
  ScrollbarGeometry g;
  if (b.scrollbarWidth <= 0) return g;
  float trackH = b.PaddingBoxHeight();
  g.track = {b.width - b.border.right - b.scrollbarWidth, b.border.top, b.scrollbarWidth, trackH};
  float total = b.contentHeight + b.padding.Vertical();
  float client = b.PaddingBoxHeight();
  float maxScroll = b.MaxScrollY();
  float thumbH = total > 0 ? trackH * std::min(1.0f, client / total) : trackH;
  // At scale 1, a track of 200 showing 200 of 2000 would get a thumb of 20, raised to 24 here, but
  // not beyond the track.
  thumbH = std::min(trackH, std::max(thumbH, 24 * units_.dipScale));
  float thumbY = g.track.y + (maxScroll > 0 ? (trackH - thumbH) * b.scrollY / maxScroll : 0);
  g.thumb = {g.track.x, thumbY, g.track.width, maxScroll > 0 ? thumbH : 0};
  g.visible = true;
  return g;
}

bool LayoutEngine::ScrollTo(Element& e, float y) {
  Box* b = BoxOf(&e);
  if (!b) return false;
  float v = Clamp(y, 0, b->MaxScrollY());
  if (v == b->scrollY) return false;
  b->scrollY = v;
  // Rows skipped by the layout may have come into view and need their lines built before they are
  // drawn.
  if (b->hasDeferredRows && e.document()) {
    LayoutPass pass(*this, *e.document());
    pass.RealizeRows(*b);
  }
  return true;
}

}  // namespace UiEngine::layout
