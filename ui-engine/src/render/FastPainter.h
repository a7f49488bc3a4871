// A painter in front of the DIB's painter that fills solid rectangles, the straight middle of
// rounded boxes and plain borders straight into the surface's pixels, and hands the rest
// (curved corners, text, images, shadows, gradients, layers) to the painter behind it with
// the same clip. Pages are mostly solid boxes, so a full repaint costs little.
#pragma once

#include <vector>

#include "paint/DibSurface.h"
#include "paint/Painter.h"

namespace UiEngine::render {

class FastPainter final : public Painter {
 public:
  FastPainter(Painter& inner, DibSurface& surface);
  ~FastPainter() override;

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
  struct RoundClip {
    RectF rect;  // device coordinates
    Radii radii;
  };
  struct State {
    RectF clip;  // device coordinates
    std::vector<RoundClip> rounds;
    float tx = 0, ty = 0;
    unsigned version = 0;
  };
  // Brings the inner painter's clip and translation to the current state.
  void Sync();
  bool Direct() const { return layers_ == 0 && state_.rounds.empty(); }
  // Solid fill of a device rectangle, antialiased at fractional edges, inside the clip.
  void Fill(RectF device, Color color);
  // The inner painter draws only inside a band (current coordinates) of the current clip.
  template <class F>
  void Band(const RectF& band, F draw);

  Painter& inner_;
  DibSurface& surface_;
  State state_;
  std::vector<State> saved_;
  unsigned nextVersion_ = 1;
  unsigned innerVersion_ = 0;  // the state the inner painter shows (0: untouched)
  bool innerSaved_ = false;
  int layers_ = 0;
};

}  // namespace UiEngine::render
