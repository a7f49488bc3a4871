/*
 * Scales corner radii to fit a box, multiplies a colour's alpha, and tells whether a brush would
 * paint nothing.
 */
#include "base/Graphics.h"

#include <cmath>

namespace UiEngine {

Radii Radii::FittedTo(const RectF& box) const {
  // CSS: one factor for all corners, the smallest side ratio, so shapes stay similar.
  float f = 1;
  auto limit = [&f](float side, float a, float b) {
    // Radii of 30 and 50 on a side of 40 give 40 / 80, so f drops to 0.5. A negative side counts
    // as zero.
    if (a + b > side && a + b > 0) f = std::min(f, std::max(0.0f, side) / (a + b));
  };
  limit(box.width, topLeft.x, topRight.x);
  limit(box.width, bottomLeft.x, bottomRight.x);
  limit(box.height, topLeft.y, bottomLeft.y);
  limit(box.height, topRight.y, bottomRight.y);
  if (f >= 1) return *this;
  auto s = [f](CornerRadius c) { return CornerRadius{c.x * f, c.y * f}; };
  return {s(topLeft), s(topRight), s(bottomRight), s(bottomLeft)};
}

Color Color::WithOpacity(float opacity) const {
  if (opacity >= 1) return *this;
  // Negated so that NaN also ends here, with alpha 0.
  if (!(opacity > 0)) return {argb & 0x00FFFFFFu};
  auto a = static_cast<std::uint32_t>(std::lround(A() * opacity));
  return {(a << 24) | (argb & 0x00FFFFFFu)};
}

// A gradient without stops counts as invisible.
bool Brush::IsInvisible() const {
  if (kind == Kind::Solid) return color.IsTransparent();
  for (const GradientStop& s : gradient.stops)
    if (!s.color.IsTransparent()) return false;
  return true;
}

}  // namespace UiEngine
