// Premultiplied 32-bit pixels and the work the painter and the pictures do on them:
// composing layers, coverage masks and single pixels.
#pragma once

#include "base/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace UiEngine {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  static PixelRect FromEdges(int l, int t, int r, int b) { return {l, t, std::max(0, r - l), std::max(0, b - t)}; }
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  PixelRect Intersect(const PixelRect& o) const {
    return FromEdges(std::max(x, o.x), std::max(y, o.y), std::min(Right(), o.Right()), std::min(Bottom(), o.Bottom()));
  }
};

// Pixel coordinates are kept within +-kPixelLimit: every surface is far smaller, and the sum
// of two such coordinates still fits an int.
constexpr int kPixelLimit = 1 << 28;

// A whole number v (already floored or ceiled) as an int in [lo, hi]. A float beyond int's
// range must not be cast as it is; NaN gives lo.
inline int ClampToInt(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (!(v < hi)) return hi;
  return static_cast<int>(v);
}

// The pixels rect reaches into (its edges rounded outwards), within limit.
inline PixelRect CoveredPixels(const RectF& rect, const PixelRect& limit) {
  return PixelRect::FromEdges(ClampToInt(std::floor(rect.x), limit.x, limit.Right()),
                              ClampToInt(std::floor(rect.y), limit.y, limit.Bottom()),
                              ClampToInt(std::ceil(rect.Right()), limit.x, limit.Right()),
                              ClampToInt(std::ceil(rect.Bottom()), limit.y, limit.Bottom()));
}

// Premultiplied pixel p times f/256 (f in 0..256), all four channels.
inline std::uint32_t ScalePixel(std::uint32_t p, std::uint32_t f) {
  const std::uint32_t rb = ((p & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Source-over of premultiplied pixels.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  return src + ScalePixel(dst, 256 - (a + (a >> 7)));
}

// src scaled by f/256, then over dst.
inline std::uint32_t BlendOver(std::uint32_t src, std::uint32_t f, std::uint32_t dst) {
  return Over(f < 256 ? ScalePixel(src, f) : src, dst);
}

// Pixels owned elsewhere; stride in pixels.
struct PixelBuffer {
  std::uint32_t* data = nullptr;
  int width = 0, height = 0, stride = 0;
  std::uint32_t* Row(int y) const { return data + static_cast<std::size_t>(y) * stride; }
  void Fill(const PixelRect& r, std::uint32_t value) const;
};

// Where an image draws: the pixels and the clip in their coordinates.
struct DrawTarget {
  PixelBuffer pixels;
  PixelRect clip;
};

// Antialiased coverage (0..255) of a rounded rectangle over the pixels of bounds: what
// filling it in white gives. Only the rows with corners are scan converted and kept; the rows
// between them are all alike and share one.
class RoundRectMask {
 public:
  RoundRectMask(const PixelRect& bounds, const RectF& rect, const Radii& radii);
  const PixelRect& Bounds() const { return bounds_; }
  // bounds.width values for row y (device coordinates) of bounds.
  const std::uint8_t* Row(int y) const {
    const int i = y - bounds_.y;
    return i >= top_ && i < bottom_ ? middle_.data() : rows_.data() + Stored(i);
  }

 private:
  std::size_t Stored(int i) const {
    return static_cast<std::size_t>(i < top_ ? i : i - (bottom_ - top_)) * static_cast<std::size_t>(bounds_.width);
  }

  PixelRect bounds_;
  int top_ = 0, bottom_ = 0;        // rows of bounds (from its top) that share middle_
  std::vector<std::uint8_t> rows_;  // the other rows, in order
  std::vector<std::uint8_t> middle_;
};

// The same, every row of bounds in one block.
std::vector<std::uint8_t> RoundRectCoverage(const PixelRect& bounds, const RectF& rect, const Radii& radii);

// dst = src * mask * opacity + dst * (1 - that alpha), over area (same coordinates in both).
void CompositeMasked(const PixelBuffer& dst, const PixelBuffer& src, const PixelRect& area, const std::uint8_t* mask,
                     float opacity);
// The same through a rounded rectangle's mask, over the mask's bounds.
void CompositeMasked(const PixelBuffer& dst, const PixelBuffer& src, const RoundRectMask& mask);

}  // namespace UiEngine
