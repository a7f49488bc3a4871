// A painter that only remembers what it was asked to draw, for tests of the renderer.
// Recorded geometry is absolute: the translation in effect is already added, and each call
// carries the clip it was made under.
#pragma once

#include "paint/Painter.h"
#include "paint/PainterState.h"

#include <string>
#include <vector>

namespace UiEngine {

class RecordingPainter : public Painter {
 public:
  enum class Op {
    FillRect,
    FillRoundRect,
    StrokeRoundRect,
    DrawBorders,
    DrawBoxShadow,
    DrawTextRun,
    DrawImage,
    PushOpacity,
    PopOpacity,
  };

  struct Call {
    Op op;
    RectF rect;             // the shape, border box or image destination; for text its baseline origin as x, y
    RectF clip;             // the clip bounds in effect
    Radii radii;
    Brush brush;            // FillRect, FillRoundRect
    Color color;            // StrokeRoundRect, DrawTextRun
    float value = 0;        // stroke width, opacity, letter spacing
    Borders borders;
    BoxShadow shadow;
    FontHandle font;
    std::wstring text;
    TextDecoration decoration = TextDecoration::None;
    const Image* image = nullptr;
    int opacityDepth = 0;   // layers open around the call
  };

  // viewport: the initial clip.
  explicit RecordingPainter(RectF viewport = {-1e6f, -1e6f, 2e6f, 2e6f});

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

  const std::vector<Call>& Calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<Call> CallsOf(Op op) const;
  // The texts drawn, in order.
  std::vector<std::wstring> Texts() const;
  void Clear() { calls_.clear(); }

 private:
  Call& Add(Op op, const RectF& rect);

  PainterState state_;
  int opacityDepth_ = 0;
  std::vector<Call> calls_;
};

}  // namespace UiEngine
