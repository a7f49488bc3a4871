// Paths: polylines with curves flattened as they are added, and the shapes boxes are made of.
#include "raster/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace UiEngine {
namespace {

// Equal to 4/3 * (sqrt(2) - 1), which puts the middle of the curve on the circle. For a radius of
// 10 the control points lie 5.52 from the end points.
constexpr float kKappa = 0.5522847498f;  // cubic control distance of a quarter circle

}  // namespace

// The square root of the area scale: scaling by 2 and 8 gives 4. The absolute value keeps mirrored
// transforms positive.
double Affine::MeanScale() const { return std::sqrt(std::fabs(a * d - b * c)); }

// The open contour to append to. After Close, or with no contour yet, it starts a new one at
// last_, so drawing on after Close continues from the closed contour's first point.
Path::Contour& Path::Current() {
  if (contours_.empty() || contours_.back().closed) {
    contours_.push_back({});
    contours_.back().points.push_back(last_);
  }
  return contours_.back();
}

void Path::MoveTo(PointF p) {
  // A contour with nothing but its start point is dropped, so repeated MoveTo calls leave only the
  // last.
  if (!contours_.empty() && !contours_.back().closed && contours_.back().points.size() <= 1) contours_.pop_back();
  contours_.push_back({});
  contours_.back().points.push_back(p);
  last_ = p;
}

void Path::LineTo(PointF p) {
  // Current may seed a new contour from last_, so last_ must change only afterwards.
  Current().points.push_back(p);
  last_ = p;
}

void Path::CubicTo(PointF c1, PointF c2, PointF p) {
  Contour& c = Current();
  const PointF p0 = last_;
  // The largest second difference of the control points bounds how far the curve bends. A chord
  // over 1/n of it strays by at most 0.75 * dd / n^2, and solving for the tolerance gives n: dd 12
  // at a tolerance of 0.25 takes 6 segments. Non-finite input falls back to a single segment.
  const double ddx = std::max(std::fabs(p0.x - 2 * c1.x + c2.x), std::fabs(c1.x - 2 * c2.x + p.x));
  const double ddy = std::max(std::fabs(p0.y - 2 * c1.y + c2.y), std::fabs(c1.y - 2 * c2.y + p.y));
  const double dd = std::hypot(ddx, ddy);
  const int n = std::isfinite(dd) ? ClampToInt(std::ceil(std::sqrt(dd * 0.75 / tolerance_)), 1, 200) : 1;
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    c.points.push_back({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p.x, w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p.y});
  }
  // Puts the end exactly on p in place of the rounded sum, so the next segment joins without a
  // gap.
  c.points.back() = p;
  last_ = p;
}

// The same curve raised to a cubic: each control point lies two thirds of the way from an end
// point to c.
void Path::QuadTo(PointF c, PointF p) {
  const PointF p0 = last_;
  CubicTo({p0.x + 2.0f / 3 * (c.x - p0.x), p0.y + 2.0f / 3 * (c.y - p0.y)},
          {p.x + 2.0f / 3 * (c.x - p.x), p.y + 2.0f / 3 * (c.y - p.y)}, p);
}

// Sets a flag and does not repeat the first point; a second Close does nothing.
void Path::Close() {
  if (contours_.empty() || contours_.back().closed) return;
  contours_.back().closed = true;
  last_ = contours_.back().points.front();
}

// Runs clockwise on screen for a positive size, as do the round rectangle and the ellipse, so
// shapes put in one path wind the same way.
void Path::AddRect(const RectF& r) {
  MoveTo({r.x, r.y});
  LineTo({r.Right(), r.y});
  LineTo({r.Right(), r.Bottom()});
  LineTo({r.x, r.Bottom()});
  Close();
}

void Path::AddRoundRect(const RectF& r, const Radii& radiiIn) {
  const Radii q = radiiIn.FittedTo(r);
  if (q.IsZero()) return AddRect(r);
  // A corner that counts as zero loses both radii, so the test on x alone decides whether it is
  // curved and the straight edges meet in its corner point.
  auto rad = [](CornerRadius c) { return c.IsZero() ? CornerRadius{0, 0} : c; };
  const CornerRadius tl = rad(q.topLeft), tr = rad(q.topRight), br = rad(q.bottomRight), bl = rad(q.bottomLeft);
  const float R = r.Right(), B = r.Bottom(), k = kKappa;
  // For a 100 x 50 box at the origin with radius 10, the top edge runs from 10 to 90, then a curve
  // with controls 95.52, 0 and 100, 4.48 ends at 100, 10.
  MoveTo({r.x + tl.x, r.y});
  LineTo({R - tr.x, r.y});
  if (tr.x > 0) CubicTo({R - tr.x + k * tr.x, r.y}, {R, r.y + tr.y - k * tr.y}, {R, r.y + tr.y});
  LineTo({R, B - br.y});
  if (br.x > 0) CubicTo({R, B - br.y + k * br.y}, {R - br.x + k * br.x, B}, {R - br.x, B});
  LineTo({r.x + bl.x, B});
  if (bl.x > 0) CubicTo({r.x + bl.x - k * bl.x, B}, {r.x, B - bl.y + k * bl.y}, {r.x, B - bl.y});
  LineTo({r.x, r.y + tl.y});
  if (tl.x > 0) CubicTo({r.x, r.y + tl.y - k * tl.y}, {r.x + tl.x - k * tl.x, r.y}, {r.x + tl.x, r.y});
  Close();
}

void Path::AddEllipse(float cx, float cy, float rx, float ry) {
  // Zero, negative and NaN radii add nothing.
  if (!(rx > 0) || !(ry > 0)) return;
  const float k = kKappa;
  MoveTo({cx + rx, cy});
  CubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  CubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  CubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  CubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  Close();
}

// A single point leaves a closed contour of one point, which IsEmpty still counts as empty.
void Path::AddPolygon(const PointF* points, std::size_t count) {
  if (count == 0) return;
  MoveTo(points[0]);
  for (std::size_t i = 1; i < count; ++i) LineTo(points[i]);
  Close();
}

bool Path::IsEmpty() const {
  for (const Contour& c : contours_)
    if (c.points.size() > 1) return false;
  return true;
}

RectF Path::Bounds() const {
  // Starts inside out so that the first finite point sets all four sides; if there is none, the
  // box stays inverted and an empty rectangle is returned. Because curves are already flattened,
  // control points off the curve do not widen the result.
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  for (const Contour& c : contours_)
    for (const PointF& p : c.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      l = std::min(l, p.x);
      t = std::min(t, p.y);
      r = std::max(r, p.x);
      b = std::max(b, p.y);
    }
  if (r < l || b < t) return {};
  return {l, t, r - l, b - t};
}

}  // namespace UiEngine
