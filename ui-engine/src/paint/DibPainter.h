// Paints into a DibSurface: antialiased shapes from our own scan conversion (GDI+ does not
// antialias paths everywhere), gradients, shadows, text from the measurer's glyphs, and
// images. Solid, axis-aligned areas (rectangles, the straight middle of rounded boxes, the
// straight sides of solid borders) are filled straight into the pixels: pages are mostly
// such boxes, so a full repaint costs little.
#pragma once

#include "paint/DibSurface.h"
#include "paint/Painter.h"
#include "text/GdiTextMeasurer.h"

#include <memory>

namespace UiEngine {

class DibPainter : public Painter {
 public:
  // How rectangles and the straight parts of boxes reach the pixels. ScanConverted takes
  // every shape through the scan converter: the reference the direct fills must match pixel
  // for pixel.
  enum class Fills { Direct, ScanConverted };

  // Paints into target; text through fonts (the measurer layout measured with). The clip
  // starts as the whole surface.
  DibPainter(DibSurface& target, GdiTextMeasurer& fonts, Fills fills = Fills::Direct);
  ~DibPainter() override;

  void Save() override;
  void Restore() override;
  void ClipRect(const RectF& rect) override;
  void ClipRoundRect(const RectF& rect, const Radii& radii) override;
  void Translate(float dx, float dy) override;
  RectF ClipBounds() const override;

  void FillRect(const RectF& rect, const Brush& brush) override;
  void FillRoundRect(const RectF& rect, const Radii& radii, const Brush& brush) override;
  void StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) override;
  void DrawBorders(const RectF& borderBox, const Radii& radii, const Borders& borders) override;
  void DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) override;
  void DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF baselineOrigin, Color color,
                   TextDecoration decoration, float letterSpacing) override;
  void DrawImage(const Image& image, const RectF& dest, float opacity) override;
  void PushOpacity(float opacity) override;
  void PopOpacity() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace UiEngine
