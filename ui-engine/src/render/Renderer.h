// Paints a laid-out document through a Painter: backgrounds, borders, shadows, text, images,
// scrollbars, then the open drop-down list on top. Only what meets the clip is drawn, so a
// long scrolled list costs what is visible.
#pragma once

#include "layout/LayoutEngine.h"
#include "paint/Painter.h"

namespace UiEngine::render {

// What input shows beyond the document's own states.
struct Overlay {
  const Element* hoveredScrollbar = nullptr;  // scroll container whose bar the pointer is over
  const Element* draggedScrollbar = nullptr;
  const layout::DropDownGeometry* dropDown = nullptr;
  int dropDownHighlight = -1;
  const Element* dropDownSelected = nullptr;
};

class Renderer {
 public:
  explicit Renderer(layout::LayoutEngine& layout);

  // Paints the whole document (clipped by the painter's clip), the canvas first.
  void Paint(Document& doc, Painter& painter, const RectF& viewport, const Overlay& overlay = {});

 private:
  void PaintBox(const layout::Box& b, float ox, float oy, Painter& p, const Overlay& overlay);
  // outOfFlowInside: some atomic box of the lines holds absolute or fixed boxes, so lines out
  // of view are walked for them.
  void PaintInline(const layout::InlineContent& ic, float cx, float cy, Painter& p, const Overlay& overlay,
                   bool outOfFlowInside = false);
  void PaintBackground(const layout::Box& b, const RectF& rect, const Radii& radii, Painter& p, bool canvas = false);
  void PaintScrollbar(const layout::Box& b, float ox, float oy, Painter& p, const Overlay& overlay);
  void PaintDropDown(const Overlay& overlay, Painter& p);
  void PaintSelectArrow(const layout::Box& b, float ox, float oy, Painter& p);
  Radii RadiiOf(const layout::Box& b, const RectF& rect) const;
  std::shared_ptr<Image> BackgroundImage(const layout::Box& b);

  layout::LayoutEngine& layout_;
  Document* doc_ = nullptr;
  const layout::Box* canvasBox_ = nullptr;  // its background went to the canvas
  std::shared_ptr<Image> arrow_;
};

}  // namespace UiEngine::render
