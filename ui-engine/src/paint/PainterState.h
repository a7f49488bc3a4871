// The translation and the rectangular clip a painter keeps, in device coordinates, and the
// stack Save and Restore push and pop. A saved state carries a mark of the painter's own
// (the DIB painter: how many layers were open) that Restore hands back.
#pragma once

#include "base/Graphics.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace UiEngine {

class PainterState {
 public:
  explicit PainterState(const RectF& clip) { current_.clip = clip; }

  void Save(std::size_t mark = 0) {
    saved_.push_back(current_);
    saved_.back().mark = mark;
  }
  // The mark saved with the state now back in effect; none for a Restore without a Save.
  std::optional<std::size_t> Restore() {
    if (saved_.empty()) return std::nullopt;
    current_ = saved_.back();
    saved_.pop_back();
    return current_.mark;
  }

  void Translate(float dx, float dy) {
    current_.dx += dx;
    current_.dy += dy;
  }
  void ClipRect(const RectF& rect) { current_.clip = current_.clip.Intersect(ToDevice(rect)); }

  float Dx() const { return current_.dx; }
  float Dy() const { return current_.dy; }
  RectF ToDevice(const RectF& r) const { return {r.x + current_.dx, r.y + current_.dy, r.width, r.height}; }
  // The clip in device coordinates, and in the current ones.
  const RectF& DeviceClip() const { return current_.clip; }
  RectF ClipBounds() const {
    const RectF& c = current_.clip;
    return {c.x - current_.dx, c.y - current_.dy, c.width, c.height};
  }

 private:
  struct State {
    float dx = 0, dy = 0;
    RectF clip;
    std::size_t mark = 0;
  };
  State current_;
  std::vector<State> saved_;
};

}  // namespace UiEngine
