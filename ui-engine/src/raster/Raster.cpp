/*
 * Builds 8-bit coverage masks for rectangles with or without rounded corners and blends one
 * premultiplied buffer onto another through them. The RoundRectMask constructor sorts the rows of
 * its bounds into one shared middle row and individually stored ones, filling straight rows by
 * rectangle overlap and corner rows by scan conversion. RoundRectCoverage unpacks such a mask into
 * one block, while CompositeMasked reads either a plain block or the mask itself. Mask bytes run
 * 0..255 but blend factors 0..256, so both compositing loops widen them first.
 */
#include "raster/Raster.h"

#include "raster/Rasterizer.h"

#include <cmath>

namespace UiEngine {
// The clip to the buffer keeps writes in range; a rectangle wholly outside it gives an empty loop.
void PixelBuffer::Fill(const PixelRect& r, std::uint32_t value) const {
  PixelRect c = r.Intersect(PixelRect{0, 0, width, height});
  for (int y = c.y; y < c.Bottom(); ++y) std::fill(Row(y) + c.x, Row(y) + c.Right(), value);
}

namespace {

// Alpha of white composed with factor f (0..256) over nothing.
inline std::uint8_t WhiteAlpha(std::uint32_t f) { return static_cast<std::uint8_t>(f >= 256 ? 255 : (255 * f) >> 8); }

// Length of [a0, a1) that falls in pixel p: from 2.25 to 5, pixel 2 gets 0.75 and pixel 3 gets 1.
float Overlap(float a0, float a1, int p) {
  return std::max(0.0f, std::min(a1, static_cast<float>(p + 1)) - std::max(a0, static_cast<float>(p)));
}

// One row (y) of a rectangle filled in white, as ComposeRect covers it, over [0, width).
void RectRow(const RectF& rect, int y, int width, std::uint8_t* out) {
  std::fill(out, out + width, std::uint8_t{0});
  if (rect.IsEmpty()) return;
  const int x0 = ClampToInt(std::floor(rect.x), 0, width);
  const int x1 = ClampToInt(std::ceil(rect.Right()), 0, width);
  const float cy = Overlap(rect.y, rect.Bottom(), y);
  const int fullX0 = std::max(x0, ClampToInt(std::ceil(rect.x), 0, width));
  const int fullX1 = std::min(x1, ClampToInt(std::floor(rect.Right()), 0, width));
  for (int x = x0; x < x1; ++x) {
    if (cy >= 1 && x >= fullX0 && x < fullX1) {
      out[x] = 255;
      continue;
    }
    const float c = cy * Overlap(rect.x, rect.Right(), x);
    // Rounded to 256ths before scaling: half coverage gives factor 128 and alpha 127.
    out[x] = WhiteAlpha(static_cast<std::uint32_t>(c * 256 + 0.5f));
  }
}

// Rows [top, bottom) of a path filled in white over [0, width), as Compose covers them.
void PathRows(const Path& path, int top, int bottom, int width, std::uint8_t* out) {
  std::fill(out, out + static_cast<std::size_t>(bottom - top) * width, std::uint8_t{0});
  // The returned box can be smaller than the requested band, so the output is zeroed beforehand
  // and indexed from top, not from the box.
  const Coverage cov = Rasterize(path, FillRule::NonZero, PixelRect::FromEdges(0, top, width, bottom));
  for (int y = cov.box.y; y < cov.box.Bottom(); ++y)
    for (int x = cov.box.x; x < cov.box.Right(); ++x) {
      const float c = cov.At(x, y);
      if (c <= 0) continue;
      out[static_cast<std::size_t>(y - top) * width + x] = WhiteAlpha(static_cast<std::uint32_t>(c * 256.0f + 0.5f));
    }
}

}  // namespace

RoundRectMask::RoundRectMask(const PixelRect& bounds, const RectF& rect, const Radii& radiiIn) : bounds_(bounds) {
  if (bounds.IsEmpty()) return;
  const int w = bounds.width, h = bounds.height;
  // In the bounds' own coordinates, the way FillRoundRect would fill a buffer of them.
  const RectF local{rect.x - bounds.x, rect.y - bounds.y, rect.width, rect.height};
  const Radii radii = radiiIn.FittedTo(local);
  middle_.resize(static_cast<std::size_t>(w));
  if (radii.IsZero()) {
    // Each row as the rectangle covers it; the whole rows between its edges alike.
    top_ = ClampToInt(std::ceil(local.y), 0, h);
    // With top_ as the lower limit the shared range can't turn negative. For edges at 1.5 and 4.5
    // in 6 rows, rows 2 and 3 share middle_ and rows 0, 1, 4 and 5 are stored.
    bottom_ = ClampToInt(std::floor(local.Bottom()), top_, h);
    if (bottom_ == top_) top_ = bottom_ = 0;
    rows_.resize(static_cast<std::size_t>(h - (bottom_ - top_)) * w);
    // Stored() depends on top_ and bottom_, so both must be final before this loop.
    for (int y = 0; y < h; ++y)
      if (y < top_ || y >= bottom_) RectRow(local, y, w, rows_.data() + Stored(y));
    if (bottom_ > top_) RectRow(local, top_, w, middle_.data());
    return;
  }
  // A corner that counts as zero adds no height to its band, whatever its y radius says.
  auto ry = [](CornerRadius c) { return c.IsZero() ? 0.0f : c.y; };
  const float top = std::ceil(local.y + std::max(ry(radii.topLeft), ry(radii.topRight)));
  const float bottom = std::floor(local.Bottom() - std::max(ry(radii.bottomLeft), ry(radii.bottomRight)));
  Path path;
  path.AddRoundRect(local, radii);
  // No whole row lies between the corner bands. top_ and bottom_ stay 0, so Row() finds every row
  // in rows_.
  if (!(bottom > top)) {
    rows_.resize(static_cast<std::size_t>(w) * h);
    PathRows(path, 0, h, w, rows_.data());
    return;
  }
  top_ = ClampToInt(top, 0, h);
  bottom_ = ClampToInt(bottom, top_, h);
  rows_.resize(static_cast<std::size_t>(h - (bottom_ - top_)) * w);
  if (top_ > 0) PathRows(path, 0, top_, w, rows_.data());
  // The lower band follows the upper one directly: Stored(bottom_) is top_ * width.
  if (bottom_ < h) PathRows(path, bottom_, h, w, rows_.data() + static_cast<std::size_t>(top_) * w);
  // This rectangle starts and ends on whole rows, so top_ has full vertical coverage and can stand
  // for every shared row.
  if (bottom_ > top_) RectRow({local.x, top, local.width, bottom - top}, top_, w, middle_.data());
}

std::vector<std::uint8_t> RoundRectCoverage(const PixelRect& bounds, const RectF& rect, const Radii& radii) {
  // Negative sizes are raised to 0, as they would turn into huge unsigned counts.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(0, bounds.width)) * std::max(0, bounds.height), 0);
  if (bounds.IsEmpty()) return out;
  const RoundRectMask mask(bounds, rect, radii);
  for (int y = 0; y < bounds.height; ++y) {
    const std::uint8_t* row = mask.Row(bounds.y + y);
    std::copy(row, row + bounds.width, out.begin() + static_cast<std::ptrdiff_t>(y) * bounds.width);
  }
  return out;
}

void CompositeMasked(const PixelBuffer& dst, const PixelBuffer& src, const PixelRect& area, const std::uint8_t* mask,
                     float opacity) {
  const std::uint32_t op = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256));
  if (op == 0) return;
  PixelRect c = area.Intersect(PixelRect{0, 0, dst.width, dst.height}).Intersect(PixelRect{0, 0, src.width, src.height});
  for (int y = c.y; y < c.Bottom(); ++y) {
    std::uint32_t* d = dst.Row(y);
    const std::uint32_t* s = src.Row(y);
    // Rows are found from area, not from the clipped c, so the mask stays aligned when area sticks
    // out of a buffer. Taking off area.x lets m be indexed by the same x as the pixels.
    const std::uint8_t* m = mask ? mask + static_cast<std::size_t>(y - area.y) * area.width - area.x : nullptr;
    for (int x = c.x; x < c.Right(); ++x) {
      std::uint32_t p = s[x];
      if (!p) continue;
      std::uint32_t f = op;
      // Adding the top bit maps 255 to 256, so a fully covered pixel keeps the whole opacity: 128
      // * 256 >> 8 is still 128.
      if (m) f = (f * (m[x] + (m[x] >> 7))) >> 8;
      if (f < 256) p = ScalePixel(p, f);
      d[x] = Over(p, d[x]);
    }
  }
}

void CompositeMasked(const PixelBuffer& dst, const PixelBuffer& src, const RoundRectMask& mask) {
  const PixelRect& area = mask.Bounds();
  const PixelRect c =
      area.Intersect(PixelRect{0, 0, dst.width, dst.height}).Intersect(PixelRect{0, 0, src.width, src.height});
  for (int y = c.y; y < c.Bottom(); ++y) {
    std::uint32_t* d = dst.Row(y);
    const std::uint32_t* s = src.Row(y);
    // Row() takes the y of the mask's bounds, which the buffers share, and may return the shared
    // middle row.
    const std::uint8_t* m = mask.Row(y) - area.x;
    for (int x = c.x; x < c.Right(); ++x) {
      std::uint32_t p = s[x];
      if (!p) continue;
      const std::uint32_t f = m[x] + (m[x] >> 7);
      // Factor 256 leaves the pixel exact; factor 0 makes it transparent, and Over then returns
      // the destination unchanged.
      if (f < 256) p = ScalePixel(p, f);
      d[x] = Over(p, d[x]);
    }
  }
}

}  // namespace UiEngine
