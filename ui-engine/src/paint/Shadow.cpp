#include "paint/Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>

namespace UiEngine {
namespace {

// A shadow is made whole up to this many pixels (1 MB of alpha), and never made larger than
// the other: that many pixels are only reached around a surface of about 8000 x 8000.
constexpr std::int64_t kWholeShadowPixels = std::int64_t{1} << 20;
constexpr std::int64_t kMaxShadowPixels = std::int64_t{64} << 20;
// What the cache keeps: the most recent shadows, up to these.
constexpr std::size_t kCachedShadows = 16;
constexpr std::size_t kCachedBytes = std::size_t{16} << 20;

// The radii of the three box blurs whose result is close to a Gaussian of standard deviation
// sigma; 0 for a pass that does nothing.
std::array<int, 3> BoxRadii(float sigma) {
  std::array<int, 3> radii{};
  if (!(sigma > 0.3f)) return radii;
  const int n = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
  const int m = static_cast<int>(std::lround(mIdeal));
  for (int i = 0; i < n; ++i) radii[i] = std::max(0, ((i < m ? wl : wu) - 1) / 2);
  return radii;
}

// One box blur of radius r along rows (or columns through stride), with the edges as zero.
void BoxPass(const std::uint8_t* in, std::uint8_t* out, int count, int lines, int step, int lineStep, int r) {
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

bool Contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.Right() >= inner.Right() && outer.Bottom() >= inner.Bottom();
}

}  // namespace

void BlurAlpha(std::vector<std::uint8_t>& alpha, int width, int height, float sigma) {
  if (width <= 0 || height <= 0) return;
  std::vector<std::uint8_t> tmp;
  for (int r : BoxRadii(sigma)) {
    if (r <= 0) continue;
    tmp.resize(alpha.size());
    BoxPass(alpha.data(), tmp.data(), width, height, 1, width, r);
    BoxPass(tmp.data(), alpha.data(), height, width, width, 1, r);
  }
}

int BlurReach(float sigma) {
  const std::array<int, 3> radii = BoxRadii(sigma);
  return radii[0] + radii[1] + radii[2];
}

void CompositeShadow(const PixelBuffer& dst, const ShadowBitmap& shadow, const PixelRect& clip) {
  const PixelRect& a = shadow.area;
  const PixelRect c = a.Intersect(clip).Intersect(PixelRect{0, 0, dst.width, dst.height});
  for (int y = c.y; y < c.Bottom(); ++y) {
    std::uint32_t* d = dst.Row(y);
    const std::uint8_t* s = shadow.alpha.data() + static_cast<std::size_t>(y - a.y) * a.width - a.x;
    for (int x = c.x; x < c.Right(); ++x) d[x] = Over(shadow.pixel[s[x]], d[x]);
  }
}

const ShadowBitmap& ShadowCache::Get(const RectF& shape, const Radii& radii, float blurRadius, Color color,
                                     const PixelRect& clip) {
  struct Entry {
    RectF shape;  // position within the pixel grid matters: the fraction is kept
    Radii radii;
    float blur;
    Color color;
    ShadowBitmap bitmap;
  };
  static std::list<Entry> cache;
  static const ShadowBitmap none;
  const float blur = blurRadius > 0 ? std::min(blurRadius, kMaxShadowBlur) : 0.0f;
  // A CSS blur radius is twice the Gaussian's standard deviation; the shadow reaches about
  // that far beyond the shape.
  const float sigma = blur / 2;
  const int pad = static_cast<int>(std::ceil(blur)) + 1;
  const PixelRect shapePixels =
      CoveredPixels(shape, PixelRect{-kPixelLimit, -kPixelLimit, 2 * kPixelLimit, 2 * kPixelLimit});
  const PixelRect bounds = PixelRect::FromEdges(shapePixels.x - pad, shapePixels.y - pad, shapePixels.Right() + pad,
                                                shapePixels.Bottom() + pad);
  if (bounds.Intersect(clip).IsEmpty()) return none;
  const int reach = BlurReach(sigma);
  const PixelRect region =
      std::int64_t{bounds.width} * bounds.height <= kWholeShadowPixels
          ? bounds
          : bounds.Intersect(PixelRect::FromEdges(clip.x - reach, clip.y - reach, clip.Right() + reach,
                                                  clip.Bottom() + reach));
  if (std::int64_t{region.width} * region.height > kMaxShadowPixels) return none;

  auto same = [](const RectF& a, const RectF& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  auto sameRadii = [](const Radii& a, const Radii& b) {
    auto eq = [](CornerRadius p, CornerRadius q) { return p.x == q.x && p.y == q.y; };
    return eq(a.topLeft, b.topLeft) && eq(a.topRight, b.topRight) && eq(a.bottomRight, b.bottomRight) &&
           eq(a.bottomLeft, b.bottomLeft);
  };
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (same(it->shape, shape) && sameRadii(it->radii, radii) && it->blur == blur && it->color == color &&
        Contains(it->bitmap.area, region)) {
      cache.splice(cache.begin(), cache, it);
      return cache.front().bitmap;
    }
  }
  Entry e{shape, radii, blur, color, {}};
  e.bitmap.area = region;
  e.bitmap.alpha = RoundRectCoverage(region, shape, radii);
  BlurAlpha(e.bitmap.alpha, region.width, region.height, sigma);
  const std::uint32_t a = color.A(), r = color.R(), g = color.G(), b = color.B();
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t pa = (a * i + 127) / 255;
    e.bitmap.pixel[i] = pa << 24 | ((r * pa + 127) / 255) << 16 | ((g * pa + 127) / 255) << 8 | ((b * pa + 127) / 255);
  }
  cache.push_front(std::move(e));
  std::size_t bytes = 0;
  std::size_t kept = 0;
  for (auto it = cache.begin(); it != cache.end(); ++it, ++kept) {
    bytes += it->bitmap.alpha.size();
    if (kept > 0 && (kept >= kCachedShadows || bytes > kCachedBytes)) {
      cache.erase(it, cache.end());
      break;
    }
  }
  return cache.front().bitmap;
}

}  // namespace UiEngine
