// What the renderer draws with. Coordinates are device pixels as floats, y down; a
// painter starts with the identity translation and no clip beyond its target.
#pragma once

#include <cstddef>

#include "base/Graphics.h"
#include "text/TextMeasurer.h"

namespace UiEngine {

class Image;

class Painter {
 public:
  virtual ~Painter() = default;

  // Save pushes the clip and the translation; Restore pops them. Unbalanced Restore is ignored.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Both intersect the current clip.
  virtual void ClipRect(const RectF& rect) = 0;
  virtual void ClipRoundRect(const RectF& rect, const Radii& radii) = 0;
  virtual void Translate(float dx, float dy) = 0;
  // Bounds of the current clip in current coordinates: what lies outside need not be drawn.
  virtual RectF ClipBounds() const = 0;

  virtual void FillRect(const RectF& rect, const Brush& brush) = 0;
  virtual void FillRoundRect(const RectF& rect, const Radii& radii, const Brush& brush) = 0;
  // An outline of the given width centred on the rectangle's edge.
  virtual void StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) = 0;
  // Borders inside borderBox, each side with its own width, colour and style; radii are the
  // outer radii.
  virtual void DrawBorders(const RectF& borderBox, const Radii& radii, const Borders& borders) = 0;
  // An outer shadow of a box with the given border box and radii.
  virtual void DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) = 0;

  // One run of text in one font, starting at the baseline point. Glyphs are placed at the
  // measurer's advances (plus letterSpacing after each character), so what layout measured is
  // what appears.
  virtual void DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF baselineOrigin, Color color,
                        TextDecoration decoration = TextDecoration::None, float letterSpacing = 0) = 0;

  // The image scaled into dest.
  virtual void DrawImage(const Image& image, const RectF& dest, float opacity = 1) = 0;

  // Everything drawn until the matching PopOpacity is composed as one layer with this opacity.
  virtual void PushOpacity(float opacity) = 0;
  virtual void PopOpacity() = 0;
};

}  // namespace UiEngine
