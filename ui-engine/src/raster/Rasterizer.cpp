#include "raster/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace UiEngine {
namespace {

inline std::uint32_t Premultiply(Color c) {
  std::uint32_t a = c.A();
  auto ch = [a](std::uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | ch(c.R()) << 16 | ch(c.G()) << 8 | ch(c.B());
}

// Adds one edge's signed area to the accumulation rows (font-rs style): every pixel then
// holds the change of winding it sees; a running sum along the row gives the coverage.
void Accumulate(float* acc, int w, int h, double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  double dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  const double dxdy = (x1 - x0) / (y1 - y0);
  const int ys = std::max(0, static_cast<int>(std::floor(y0)));
  const int ye = std::min(h, static_cast<int>(std::ceil(y1)));
  const int stride = w + 2;
  for (int y = ys; y < ye; ++y) {
    const double top = std::max(static_cast<double>(y), y0), bottom = std::min(static_cast<double>(y) + 1, y1);
    const double dy = bottom - top;
    if (dy <= 0) continue;
    const double xa = x0 + (top - y0) * dxdy, xb = x0 + (bottom - y0) * dxdy;
    const double d = dy * dir;
    const double xl = std::clamp(std::min(xa, xb), 0.0, static_cast<double>(w));
    const double xr = std::clamp(std::max(xa, xb), 0.0, static_cast<double>(w));
    float* row = acc + static_cast<std::size_t>(y) * stride;
    const int xli = static_cast<int>(std::floor(xl));
    const int xri = std::max(xli + 1, static_cast<int>(std::ceil(xr)));
    if (xri <= xli + 1) {
      const double xm = 0.5 * (xl + xr) - xli;
      row[xli] += static_cast<float>(d * (1 - xm));
      row[xli + 1] += static_cast<float>(d * xm);
    } else {
      const double s = 1 / (xr - xl);
      const double x0f = xl - xli;
      const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
      const double x1f = xr - xri + 1;
      const double am = 0.5 * s * x1f * x1f;
      row[xli] += static_cast<float>(d * a0);
      if (xri == xli + 2) {
        row[xli + 1] += static_cast<float>(d * (1 - a0 - am));
      } else {
        const double a1 = s * (1.5 - x0f);
        row[xli + 1] += static_cast<float>(d * (a1 - a0));
        for (int xi = xli + 2; xi < xri - 1; ++xi) row[xi] += static_cast<float>(d * s);
        const double a2 = a1 + (xri - xli - 3) * s;
        row[xri - 1] += static_cast<float>(d * (1 - a2 - am));
      }
      row[xri] += static_cast<float>(d * am);
    }
  }
}

// An edge in box coordinates; the parts left of the box count as lying on its left side,
// the parts right of it on the right side (where they change nothing inside).
void AddEdge(float* acc, int w, int h, double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  if ((y0 < 0 && y1 < 0) || (y0 > h && y1 > h)) return;
  double ts[4] = {0, 1, 1, 1};
  int n = 1;
  if (x0 != x1) {
    for (double bound : {0.0, static_cast<double>(w)}) {
      double t = (bound - x0) / (x1 - x0);
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  ts[n++] = 1;
  std::sort(ts, ts + n);
  for (int i = 0; i + 1 < n; ++i) {
    double ta = ts[i], tb = ts[i + 1];
    if (tb <= ta) continue;
    double ax = x0 + (x1 - x0) * ta, ay = y0 + (y1 - y0) * ta;
    double bx = x0 + (x1 - x0) * tb, by = y0 + (y1 - y0) * tb;
    double mid = (ax + bx) / 2;
    if (mid <= 0) ax = bx = 0;
    else if (mid >= w) ax = bx = w;
    Accumulate(acc, w, h, ax, ay, bx, by);
  }
}

// Edges are cut to the square of this half-width around the origin before they are added:
// in doubles every position on them is then exact to a tiny fraction of a pixel, however far
// their ends lie, and the rows of any box are reached by a bounded walk.
constexpr double kEdgeReach = 1 << 24;

// An edge in device coordinates, added to the accumulation rows of box. What lies above or
// below the square changes none of its rows; what lies left of it winds the rows as the
// square's left side; what lies right of it changes nothing inside.
void AddDeviceEdge(float* acc, const PixelRect& box, PointF p, PointF q) {
  double x0 = p.x, y0 = p.y, x1 = q.x, y1 = q.y;
  const double reach = kEdgeReach;
  auto within = [reach](double v) { return v >= -reach && v <= reach; };
  if (within(x0) && within(y0) && within(x1) && within(y1)) {
    AddEdge(acc, box.width, box.height, x0 - box.x, y0 - box.y, x1 - box.x, y1 - box.y);
    return;
  }
  if (y0 == y1 || (y0 < -reach && y1 < -reach) || (y0 > reach && y1 > reach)) return;
  // The line through the ends as dy * x = dx * y + c: products of two floats are exact in
  // doubles, so points far from the ends are found without losing the line.
  const double dx = x1 - x0, dy = y1 - y0, c = x0 * y1 - y0 * x1;
  auto xAt = [&](double y) { return dx == 0 ? x0 : (dx * y + c) / dy; };
  auto yAt = [&](double x) { return (dy * x - c) / dx; };
  const double top = std::clamp(y0, -reach, reach), bottom = std::clamp(y1, -reach, reach);
  struct Point {
    double x, y;
  } points[4];
  int n = 0;
  points[n++] = {top == y0 ? x0 : xAt(top), top};
  const double xEnd = bottom == y1 ? x1 : xAt(bottom);
  // Where the edge crosses the square's sides, in the order it runs.
  const bool down = bottom > top;
  const double firstSide = points[0].x < xEnd ? -reach : reach;
  for (double side : {firstSide, -firstSide}) {
    if (dx == 0) break;
    const double y = yAt(side);
    if (down ? (y > points[n - 1].y && y < bottom) : (y < points[n - 1].y && y > bottom)) points[n++] = {side, y};
  }
  points[n++] = {xEnd, bottom};
  for (int i = 0; i + 1 < n; ++i) {
    Point a = points[i], b = points[i + 1];
    const double mid = (a.x + b.x) / 2;
    if (mid > reach) continue;
    if (mid < -reach) a.x = b.x = -reach;
    AddEdge(acc, box.width, box.height, a.x - box.x, a.y - box.y, b.x - box.x, b.y - box.y);
  }
}

}  // namespace

Coverage Rasterize(const Path& path, FillRule rule, const PixelRect& clip) {
  Coverage cov;
  const RectF b = path.Bounds();
  if (b.width <= 0 && b.height <= 0) return cov;
  // Clamped on both sides: a shape wholly right of or below 1e7 keeps an empty box.
  auto edge = [](float v) { return std::clamp(v, -1e7f, 1e7f); };
  const PixelRect bounds = PixelRect::FromEdges(static_cast<int>(std::floor(edge(b.x))), static_cast<int>(std::floor(edge(b.y))),
                                                static_cast<int>(std::ceil(edge(b.Right()))),
                                                static_cast<int>(std::ceil(edge(b.Bottom()))));
  cov.box = bounds.Intersect(clip);
  if (cov.box.IsEmpty()) {
    cov.box = {};
    return cov;
  }
  const int w = cov.box.width, h = cov.box.height;
  std::vector<float> acc(static_cast<std::size_t>(w + 2) * h, 0.0f);
  for (const Path::Contour& c : path.Contours()) {
    const std::size_t n = c.points.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {  // every contour is closed for filling
      const PointF& p = c.points[i];
      const PointF& q = c.points[(i + 1) % n];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      // In doubles, exactly: rows come out the same whichever rows the clip leaves.
      AddDeviceEdge(acc.data(), cov.box, p, q);
    }
  }
  cov.values.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const float* row = acc.data() + static_cast<std::size_t>(y) * (w + 2);
    float* out = cov.values.data() + static_cast<std::size_t>(y) * w;
    double sum = 0;
    for (int x = 0; x < w; ++x) {
      sum += row[x];
      double v = std::fabs(sum);
      if (rule == FillRule::EvenOdd) {
        v = std::fmod(v, 2.0);
        if (v > 1) v = 2 - v;
      }
      out[x] = static_cast<float>(std::min(1.0, v));
    }
  }
  return cov;
}

PaintSource PaintSource::Solid(Color c) {
  PaintSource s;
  s.solid_ = Premultiply(c);
  return s;
}

PaintSource PaintSource::Gradient(const LinearGradient& g, const RectF& box) {
  if (g.stops.empty()) return Solid({});
  if (g.stops.size() == 1) return Solid(g.stops[0].color);
  std::vector<GradientStop> stops = g.stops;
  float last = 0;
  for (GradientStop& s : stops) {
    s.offset = std::clamp(std::isfinite(s.offset) ? s.offset : last, last, 1.0f);
    last = s.offset;
  }
  const double angle = g.angleDegrees * kPi / 180.0;
  const double dx = std::sin(angle), dy = -std::cos(angle);
  const double length = std::fabs(box.width * dx) + std::fabs(box.height * dy);
  if (!(length > 1e-6)) return Solid(stops.back().color);
  PaintSource s;
  s.gradient_ = true;
  const double cx = box.x + box.width / 2.0, cy = box.y + box.height / 2.0;
  s.x0_ = cx - dx * length / 2;
  s.y0_ = cy - dy * length / 2;
  s.dx_ = dx / length;
  s.dy_ = dy / length;
  // Interpolated premultiplied, as CSS does, in 256 steps along the line.
  s.lut_.resize(256);
  for (int i = 0; i < 256; ++i) {
    const float t = i / 255.0f;
    std::size_t k = 0;
    while (k + 1 < stops.size() && stops[k + 1].offset < t) ++k;
    const GradientStop& a = stops[k];
    const GradientStop& b = stops[std::min(k + 1, stops.size() - 1)];
    float f = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : (t >= b.offset ? 1.0f : 0.0f);
    if (t <= stops.front().offset) f = 0;
    f = std::clamp(f, 0.0f, 1.0f);
    const std::uint32_t pa = Premultiply(a.color), pb = Premultiply(b.color);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const float va = (pa >> shift) & 0xFF, vb = (pb >> shift) & 0xFF;
      out |= static_cast<std::uint32_t>(std::lround(va + (vb - va) * f)) << shift;
    }
    s.lut_[i] = out;
  }
  return s;
}

PaintSource PaintSource::From(const Brush& brush, const RectF& box) {
  return brush.kind == Brush::Kind::Solid ? Solid(brush.color) : Gradient(brush.gradient, box);
}

std::uint32_t PaintSource::At(int x, int y) const {
  if (!gradient_) return solid_;
  const double t = ((x + 0.5 - x0_) * dx_ + (y + 0.5 - y0_) * dy_);
  const int i = static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
  return lut_[i];
}

void Compose(const PixelBuffer& dst, const Coverage& coverage, const PaintSource& source, float opacity) {
  const PixelRect area = coverage.box.Intersect(PixelRect{0, 0, dst.width, dst.height});
  if (area.IsEmpty() || !dst.data) return;
  const float op = std::clamp(opacity, 0.0f, 1.0f) * 256.0f;
  // What a fully covered pixel (c == 1) takes, converted once: most covered pixels are whole,
  // and converting a float costs a switch of the x87 rounding mode there and back each time.
  const std::uint32_t whole = static_cast<std::uint32_t>(op + 0.5f);
  for (int y = area.y; y < area.Bottom(); ++y) {
    std::uint32_t* row = dst.Row(y);
    const float* cov = coverage.values.data() + static_cast<std::size_t>(y - coverage.box.y) * coverage.box.width -
                       coverage.box.x;
    for (int x = area.x; x < area.Right(); ++x) {
      const float c = cov[x];
      if (c <= 0) continue;
      const std::uint32_t f = c >= 1 ? whole : static_cast<std::uint32_t>(c * op + 0.5f);
      if (f == 0) continue;
      std::uint32_t src = source.At(x, y);
      if (f < 256) src = ScalePixel(src, f);
      row[x] = Over(src, row[x]);
    }
  }
}

void ComposeRect(const PixelBuffer& dst, const RectF& rect, const PixelRect& clip, const PaintSource& source,
                 float opacity) {
  if (!dst.data || rect.IsEmpty()) return;
  const PixelRect area = CoveredPixels(rect, clip.Intersect(PixelRect{0, 0, dst.width, dst.height}));
  if (area.IsEmpty()) return;
  const float op = std::clamp(opacity, 0.0f, 1.0f);
  auto overlap = [](float a0, float a1, int p) {
    return std::max(0.0f, std::min(a1, static_cast<float>(p + 1)) - std::max(a0, static_cast<float>(p)));
  };
  // The pixels wholly inside take the source as it is; only the edges are blended by their
  // covered fraction.
  const int fullX0 = ClampToInt(std::ceil(rect.x), area.x, area.Right());
  const int fullX1 = ClampToInt(std::floor(rect.Right()), area.x, area.Right());
  const std::uint32_t whole = static_cast<std::uint32_t>(op * 256 + 0.5f);
  for (int y = area.y; y < area.Bottom(); ++y) {
    std::uint32_t* row = dst.Row(y);
    const float cy = overlap(rect.y, rect.Bottom(), y) * op;
    const bool fullRow = cy >= op && whole > 0;
    for (int x = area.x; x < area.Right(); ++x) {
      if (fullRow && x >= fullX0 && x < fullX1) {
        if (source.IsSolid()) {
          const std::uint32_t src = whole < 256 ? ScalePixel(source.SolidPixel(), whole) : source.SolidPixel();
          if (src >> 24 == 255) {
            std::fill(row + x, row + fullX1, src);
          } else {
            for (int k = x; k < fullX1; ++k) row[k] = Over(src, row[k]);
          }
        } else {
          for (int k = x; k < fullX1; ++k) row[k] = BlendOver(source.At(k, y), whole, row[k]);
        }
        x = fullX1 - 1;
        continue;
      }
      const float c = cy * overlap(rect.x, rect.Right(), x);
      const std::uint32_t f = static_cast<std::uint32_t>(c * 256 + 0.5f);
      if (f == 0) continue;
      row[x] = BlendOver(source.At(x, y), f, row[x]);
    }
  }
}

void FillRoundRect(const PixelBuffer& dst, const RectF& rect, const Radii& radiiIn, const PixelRect& clip,
                   const PaintSource& source, float opacity) {
  const Radii radii = radiiIn.FittedTo(rect);
  if (radii.IsZero()) return ComposeRect(dst, rect, clip, source, opacity);
  auto ry = [](CornerRadius c) { return c.IsZero() ? 0.0f : c.y; };
  // Only the bands that hold the corners need scan conversion; between them the box is a
  // plain rectangle.
  const float top = std::ceil(rect.y + std::max(ry(radii.topLeft), ry(radii.topRight)));
  const float bottom = std::floor(rect.Bottom() - std::max(ry(radii.bottomLeft), ry(radii.bottomRight)));
  Path path;
  path.AddRoundRect(rect, radii);
  if (bottom <= top) {
    Compose(dst, Rasterize(path, FillRule::NonZero, clip), source, opacity);
    return;
  }
  const int t = ClampToInt(top, clip.y, clip.Bottom()), b = ClampToInt(bottom, clip.y, clip.Bottom());
  const PixelRect topBand = PixelRect::FromEdges(clip.x, clip.y, clip.Right(), std::min(clip.Bottom(), t));
  const PixelRect bottomBand = PixelRect::FromEdges(clip.x, std::max(clip.y, b), clip.Right(), clip.Bottom());
  if (!topBand.IsEmpty()) Compose(dst, Rasterize(path, FillRule::NonZero, topBand), source, opacity);
  if (!bottomBand.IsEmpty()) Compose(dst, Rasterize(path, FillRule::NonZero, bottomBand), source, opacity);
  ComposeRect(dst, RectF{rect.x, top, rect.width, bottom - top},
              PixelRect::FromEdges(clip.x, std::max(clip.y, t), clip.Right(), std::min(clip.Bottom(), b)), source,
              opacity);
}

void MultiplyCoverage(Coverage& b, const Coverage& a) {
  for (int y = b.box.y; y < b.box.Bottom(); ++y) {
    for (int x = b.box.x; x < b.box.Right(); ++x) {
      float& v = b.values[static_cast<std::size_t>(y - b.box.y) * b.box.width + (x - b.box.x)];
      const bool inside = x >= a.box.x && x < a.box.Right() && y >= a.box.y && y < a.box.Bottom();
      v *= inside ? a.At(x, y) : 0.0f;
    }
  }
}

}  // namespace UiEngine