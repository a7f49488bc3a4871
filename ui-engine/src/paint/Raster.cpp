/*
 * Moves premultiplied pixels between buffers and makes the blurred shadows of rounded boxes.
 * CompositeMasked and CompositeAt blend a source over a destination and cut their area to the
 * buffers first, so callers may pass rectangles that stick out. A shadow goes through three steps:
 * RoundRectCoverage turns the shape into an alpha plane, BlurAlpha spreads that plane in place,
 * and ShadowCache::Get tints it and keeps the result in a list shared by all calls.
 */
#include "paint/Raster.h"

#include "paint/Rasterizer.h"

#include <cmath>
#include <list>
#include <memory>

namespace UiEngine {
// Overwrites rather than blends: value replaces the pixel, alpha included. The part of r outside
// the buffer is dropped.
void PixelBuffer::Fill(const PixelRect& r, std::uint32_t value) const {
  PixelRect c = r.Intersect(PixelRect{0, 0, width, height});
  for (int y = c.y; y < c.Bottom(); ++y) std::fill(Row(y) + c.x, Row(y) + c.Right(), value);
}

// One byte per pixel of bounds, row by row with bounds.width bytes to a row and no padding; an
// empty bounds gives an empty or all-zero plane.
std::vector<std::uint8_t> RoundRectCoverage(const PixelRect& bounds, const RectF& rect, const Radii& radii) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(0, bounds.width)) * std::max(0, bounds.height), 0);
  if (bounds.IsEmpty()) return out;
  // Drawn white into a buffer of the bounds; its alpha is the coverage.
  std::vector<std::uint32_t> pixels(out.size(), 0);
  const PixelBuffer buffer{pixels.data(), bounds.width, bounds.height, bounds.width};
  // The shape moves by the origin of bounds, so that element 0 is the top left pixel of bounds.
  // Fractions of a pixel in rect survive the shift and show as partial coverage at the edges.
  FillRoundRect(buffer, RectF{rect.x - bounds.x, rect.y - bounds.y, rect.width, rect.height}, radii,
                PixelRect{0, 0, bounds.width, bounds.height}, PaintSource::Solid(Color::Rgb(255, 255, 255)));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(pixels[i] >> 24);
  return out;
}

void CompositeMasked(const PixelBuffer& dst, const PixelBuffer& src, const PixelRect& area, const std::uint8_t* mask,
                     float opacity) {
  // Opacity becomes a factor of 0 to 256, where 256 means unchanged; 0.5 gives 128.
  const std::uint32_t op = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256));
  if (op == 0) return;
  PixelRect c = area.Intersect(PixelRect{0, 0, dst.width, dst.height}).Intersect(PixelRect{0, 0, src.width, src.height});
  for (int y = c.y; y < c.Bottom(); ++y) {
    std::uint32_t* d = dst.Row(y);
    const std::uint32_t* s = src.Row(y);
    // The mask has its own origin at area's top left and area.width bytes to a row, even when c is
    // smaller. Taking area.x off here lets the loop index it with the same x as the pixels.
    const std::uint8_t* m = mask ? mask + static_cast<std::size_t>(y - area.y) * area.width - area.x : nullptr;
    for (int x = c.x; x < c.Right(); ++x) {
      std::uint32_t p = s[x];
      if (!p) continue;
      std::uint32_t f = op;
      // Adding the top bit stretches 0..255 to 0..256, so a mask of 255 leaves the factor as it
      // is: 128 * 256 >> 8 is 128, where a plain 255 would give 127.
      if (m) f = (f * (m[x] + (m[x] >> 7))) >> 8;
      if (f < 256) p = ScalePixel(p, f);
      d[x] = Over(p, d[x]);
    }
  }
}

// ox, oy is where the top left pixel of src lands in dst; either may be negative.
void CompositeAt(const PixelBuffer& dst, const OwnedPixels& src, int ox, int oy, const PixelRect& clip) {
  PixelRect c = PixelRect{ox, oy, src.width, src.height}.Intersect(clip).Intersect(PixelRect{0, 0, dst.width, dst.height});
  for (int y = c.y; y < c.Bottom(); ++y) {
    std::uint32_t* d = dst.Row(y);
    const std::uint32_t* s = src.pixels.data() + static_cast<std::size_t>(y - oy) * src.width - ox;
    for (int x = c.x; x < c.Right(); ++x) d[x] = Over(s[x], d[x]);
  }
}

namespace {

// One box blur of radius r along rows (or columns through stride), with the edges as zero.
void BoxPass(const std::uint8_t* in, std::uint8_t* out, int count, int lines, int step, int lineStep, int r) {
  // A running sum makes the cost independent of r: each step adds the sample entering on the right
  // and drops the one leaving on the left. The divisor stays the full window at the ends too,
  // which is what makes outside samples count as zero. With r = 1, the row 0, 255, 0 becomes 85,
  // 85, 85. in and out must differ, because samples already passed are read again when they leave.
  const int window = 2 * r + 1;
  for (int l = 0; l < lines; ++l) {
    const std::uint8_t* src = in + static_cast<std::size_t>(l) * lineStep;
    std::uint8_t* dst = out + static_cast<std::size_t>(l) * lineStep;
    int sum = 0;
    for (int i = 0; i < std::min(r, count); ++i) sum += src[i * step];
    for (int i = 0; i < count; ++i) {
      if (i + r < count) sum += src[(i + r) * step];
      if (i - r - 1 >= 0) sum -= src[(i - r - 1) * step];
      dst[i * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
    }
  }
}

}  // namespace

void BlurAlpha(std::vector<std::uint8_t>& alpha, int width, int height, float sigma) {
  // Written as a negated comparison so that a NaN sigma also returns here.
  if (!(sigma > 0.3f) || width <= 0 || height <= 0) return;
  // Box widths for three passes whose result is close to the Gaussian.
  const int n = 3;
  // Box widths must be odd to stay centred, so the ideal width is bracketed by wl and wu, and the
  // first m passes take the narrower one. For sigma 2 the ideal is about 4.12, wl is 3, wu is 5
  // and m is 2, giving radii 1, 1 and 2.
  const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
  const int m = static_cast<int>(std::lround(mIdeal));
  std::vector<std::uint8_t> tmp(alpha.size());
  for (int i = 0; i < n; ++i) {
    const int r = ((i < m ? wl : wu) - 1) / 2;
    if (r <= 0) continue;
    // Rows go into tmp, then columns come back into alpha, so each round ends with its result in
    // alpha. The second call swaps count with lines and the two steps.
    BoxPass(alpha.data(), tmp.data(), width, height, 1, width, r);
    BoxPass(tmp.data(), alpha.data(), height, width, width, 1, r);
  }
}

// The reference points into the cache and holds until later calls push its entry out.
const ShadowBitmap& ShadowCache::Get(const RectF& shape, const Radii& radii, float blur, Color color) {
  struct Entry {
    RectF shape;  // position within the pixel grid matters: the fraction is kept
    Radii radii;
    float blur;
    Color color;
    ShadowBitmap bitmap;
  };
  static std::list<Entry> cache;
  auto same = [](const RectF& a, const RectF& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  auto sameRadii = [](const Radii& a, const Radii& b) {
    auto eq = [](CornerRadius p, CornerRadius q) { return p.x == q.x && p.y == q.y; };
    return eq(a.topLeft, b.topLeft) && eq(a.topRight, b.topRight) && eq(a.bottomRight, b.bottomRight) &&
           eq(a.bottomLeft, b.bottomLeft);
  };
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (same(it->shape, shape) && sameRadii(it->radii, radii) && it->blur == blur && it->color == color) {
      // Moves the hit to the front without copying, which keeps the list ordered by last use.
      cache.splice(cache.begin(), cache, it);
      return cache.front().bitmap;
    }
  }
  Entry e{shape, radii, blur, color, {}};
  // A CSS blur radius is twice the Gaussian's standard deviation; the shadow reaches about
  // that far beyond the shape.
  const float sigma = blur / 2;
  // The padding gives the blur zeros to spread into. With blur 10 the pad is 11, so a shape from
  // 20.5 to 40.5 gets bounds from 9 to 52.
  const int pad = static_cast<int>(std::ceil(blur)) + 1;
  PixelRect bounds = PixelRect::FromEdges(static_cast<int>(std::floor(shape.x)) - pad,
                                          static_cast<int>(std::floor(shape.y)) - pad,
                                          static_cast<int>(std::ceil(shape.Right())) + pad,
                                          static_cast<int>(std::ceil(shape.Bottom())) + pad);
  std::vector<std::uint8_t> alpha = RoundRectCoverage(bounds, shape, radii);
  BlurAlpha(alpha, bounds.width, bounds.height, sigma);
  e.bitmap.x = bounds.x;
  e.bitmap.y = bounds.y;
  e.bitmap.pixels.width = bounds.width;
  e.bitmap.pixels.height = bounds.height;
  e.bitmap.pixels.pixels.resize(alpha.size());
  const std::uint32_t a = color.A(), r = color.R(), g = color.G(), b = color.B();
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    // Colour channels are scaled by the final alpha pa, since the pixels are premultiplied; adding
    // 127 rounds the division. A colour alpha of 128 at full coverage gives pa 128, and a red of
    // 255 is then stored as 128.
    const std::uint32_t pa = (a * alpha[i] + 127) / 255;
    e.bitmap.pixels.pixels[i] = pa << 24 | ((r * pa + 127) / 255) << 16 | ((g * pa + 127) / 255) << 8 | ((b * pa + 127) / 255);
  }
  // The new entry goes in front before the trim from the back, so the one being returned is never
  // the one dropped.
  cache.push_front(std::move(e));
  while (cache.size() > 16) cache.pop_back();
  return cache.front().bitmap;
}

}  // namespace UiEngine
