// Plain values every stage shares: points, sizes, rectangles, corner radii, colours, brushes
// and gradients, border sides, shadows and text decorations. Arithmetic on them only; no
// drawing and no Windows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Flags.h"

namespace UiEngine {

constexpr double kPi = 3.14159265358979323846;

struct PointF {
  float x = 0;
  float y = 0;
};

struct SizeF {
  float width = 0;
  float height = 0;
};

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float Right() const { return x + width; }
  float Bottom() const { return y + height; }
  bool IsEmpty() const { return !(width > 0 && height > 0); }
  bool Contains(PointF p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
  bool Intersects(const RectF& o) const {
    return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
  }
  RectF Intersect(const RectF& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    return r > l && b > t ? RectF{l, t, r - l, b - t} : RectF{l, t, 0, 0};
  }
  RectF Inflated(float dx, float dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }
  // Moves each edge inwards by its own amount (border and padding widths).
  RectF Deflated(float top, float right, float bottom, float left) const {
    return {x + left, y + top, std::max(0.0f, width - left - right), std::max(0.0f, height - top - bottom)};
  }
};

// One corner's radius; x and y differ for an elliptic corner.
struct CornerRadius {
  float x = 0;
  float y = 0;
  bool IsZero() const { return x <= 0 || y <= 0; }
};

struct Radii {
  CornerRadius topLeft, topRight, bottomRight, bottomLeft;

  static Radii Uniform(float r) { return {{r, r}, {r, r}, {r, r}, {r, r}}; }
  bool IsZero() const { return topLeft.IsZero() && topRight.IsZero() && bottomRight.IsZero() && bottomLeft.IsZero(); }
  // Radii of the edge inset by the given widths (the padding edge inside a border).
  Radii Inset(float top, float right, float bottom, float left) const {
    auto in = [](CornerRadius c, float dx, float dy) {
      return CornerRadius{std::max(0.0f, c.x - dx), std::max(0.0f, c.y - dy)};
    };
    return {in(topLeft, left, top), in(topRight, right, top), in(bottomRight, right, bottom),
            in(bottomLeft, left, bottom)};
  }
  // Radii scaled down together so that adjacent corners never overlap on a side of the box.
  Radii FittedTo(const RectF& box) const;
};

// Non-premultiplied 0xAARRGGBB.
struct Color {
  std::uint32_t argb = 0;

  static constexpr Color Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
            static_cast<std::uint32_t>(g) << 8 | b};
  }
  static constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Argb(255, r, g, b); }
  constexpr std::uint8_t A() const { return argb >> 24; }
  constexpr std::uint8_t R() const { return (argb >> 16) & 0xFF; }
  constexpr std::uint8_t G() const { return (argb >> 8) & 0xFF; }
  constexpr std::uint8_t B() const { return argb & 0xFF; }
  constexpr bool IsTransparent() const { return A() == 0; }
  // The same colour with its alpha multiplied by opacity (0..1).
  Color WithOpacity(float opacity) const;
  bool operator==(const Color& o) const { return argb == o.argb; }
  bool operator!=(const Color& o) const { return argb != o.argb; }
};

struct GradientStop {
  float offset = 0;  // 0..1 along the gradient line
  Color color;
};

// CSS linear-gradient(): the angle in degrees, 0 = towards the top, 90 = towards the right,
// 180 (the default) = towards the bottom; the gradient line spans the box corner to corner
// along that angle.
struct LinearGradient {
  float angleDegrees = 180;
  std::vector<GradientStop> stops;
};

struct Brush {
  enum class Kind { Solid, LinearGradient };
  Kind kind = Kind::Solid;
  Color color;
  LinearGradient gradient;

  static Brush Solid(Color c) { return {Kind::Solid, c, {}}; }
  static Brush Gradient(LinearGradient g) { return {Kind::LinearGradient, {}, std::move(g)}; }
  bool IsInvisible() const;
};

enum class BorderStyle { None, Solid, Dashed, Dotted };

struct BorderSide {
  float width = 0;
  Color color;
  BorderStyle style = BorderStyle::None;
  bool IsVisible() const { return width > 0 && style != BorderStyle::None && !color.IsTransparent(); }
};

struct Borders {
  BorderSide top, right, bottom, left;
};

// The largest shadow lengths a style computes: a wider blur shows nothing more (nor does the
// painter draw one), a wider spread nothing a window can show, and floats that far out lose
// their pixels' fractions.
constexpr float kMaxShadowBlur = 300;
constexpr float kMaxShadowSpread = 10000;

// One box-shadow layer (outer shadows only).
struct BoxShadow {
  float offsetX = 0;
  float offsetY = 0;
  float blur = 0;    // CSS blur radius; drawn as kMaxShadowBlur at most
  float spread = 0;
  Color color;
};

enum class TextDecoration : unsigned {
  None = 0,
  Underline = 1,
  LineThrough = 2,
  Overline = 4,
};
template <>
constexpr bool kIsFlags<TextDecoration> = true;

}  // namespace UiEngine
