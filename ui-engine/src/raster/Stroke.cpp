// Strokes: a centreline's outline with its caps, joins and dashes, as positively wound pieces.
#include "raster/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace UiEngine {
namespace {

float Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

void AddPositive(Path& out, std::vector<PointF> pts) {
  if (pts.size() < 3) return;
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const PointF& a = pts[i];
    const PointF& b = pts[(i + 1) % pts.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (area < 0) std::reverse(pts.begin(), pts.end());
  out.AddPolygon(pts.data(), pts.size());
}

void AddDisc(Path& out, PointF c, float r) {
  const int n = ClampToInt(std::ceil(2 * kPi * r / 1.5), 8, 96);
  std::vector<PointF> pts(n);
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * i / n;
    pts[i] = {c.x + static_cast<float>(r * std::cos(a)), c.y + static_cast<float>(r * std::sin(a))};
  }
  AddPositive(out, std::move(pts));
}

// A path's dashes switch between on and off at most this often, over all its contours: a
// pattern far finer than a pixel stops there (about 100,000 pieces, some 10 MB of outline).
constexpr int kMaxDashSwitches = 200000;

// The dashes of a polyline as open pieces.
std::vector<Path::Contour> Dash(const std::vector<Path::Contour>& contours, const std::vector<float>& dashes,
                                float offset) {
  std::vector<Path::Contour> out;
  int switches = 0;
  double total = 0;
  for (float d : dashes) total += std::max(0.0f, d);
  if (!(total > 0)) return contours;
  for (const Path::Contour& c : contours) {
    std::vector<PointF> pts = c.points;
    if (c.closed && !pts.empty()) pts.push_back(pts.front());
    if (pts.size() < 2) continue;
    // Where in the pattern the contour starts.
    std::size_t index = 0;
    double left = std::fmod(static_cast<double>(offset), total);
    if (left < 0) left += total;
    while (left >= dashes[index]) {
      left -= dashes[index];
      index = (index + 1) % dashes.size();
    }
    double remaining = dashes[index] - left;
    bool on = index % 2 == 0;
    Path::Contour piece;
    if (on) piece.points.push_back(pts[0]);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      PointF a = pts[i], b = pts[i + 1];
      double len = Distance(a, b), pos = 0;
      while (len - pos > remaining) {
        if (++switches > kMaxDashSwitches) return out;
        pos += remaining;
        const float t = static_cast<float>(pos / len);
        PointF p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (on) {
          piece.points.push_back(p);
          out.push_back(std::move(piece));
          piece = {};
        } else {
          piece.points.push_back(p);
        }
        on = !on;
        index = (index + 1) % dashes.size();
        remaining = dashes[index];
      }
      remaining -= len - pos;
      if (on) piece.points.push_back(b);
    }
    if (on && !piece.points.empty()) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

Path StrokeToPath(const Path& centreline, const StrokeStyle& style) {
  Path out;
  const float hw = style.width / 2;
  if (!(hw > 0) || !std::isfinite(hw)) return out;
  // A pattern with a negative length draws solid; an odd one repeats to an even length.
  std::vector<float> dashes = style.dashes;
  if (std::any_of(dashes.begin(), dashes.end(), [](float d) { return !(d >= 0) || !std::isfinite(d); }))
    dashes.clear();
  if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), style.dashes.begin(), style.dashes.end());
  std::vector<Path::Contour> contours =
      dashes.empty() ? centreline.Contours() : Dash(centreline.Contours(), dashes, style.dashOffset);
  for (const Path::Contour& c : contours) {
    std::vector<PointF> pts;
    for (const PointF& p : c.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if (pts.empty() || Distance(pts.back(), p) > 1e-4f) pts.push_back(p);
    }
    bool closed = c.closed;
    if (closed && pts.size() > 1 && Distance(pts.front(), pts.back()) <= 1e-4f) pts.pop_back();
    if (pts.size() < 2) closed = false;
    if (pts.empty()) continue;
    if (pts.size() == 1) {
      // A zero-length piece shows only through its caps.
      const PointF p = pts[0];
      if (style.cap == LineCap::Round) AddDisc(out, p, hw);
      if (style.cap == LineCap::Square) out.AddRect({p.x - hw, p.y - hw, 2 * hw, 2 * hw});
      continue;
    }
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;
    auto dirOf = [&](std::size_t i) {
      PointF a = pts[i], b = pts[(i + 1) % n];
      float len = Distance(a, b);
      return PointF{(b.x - a.x) / len, (b.y - a.y) / len};
    };
    for (std::size_t i = 0; i < segments; ++i) {
      const PointF a = pts[i], b = pts[(i + 1) % n], d = dirOf(i);
      const PointF nrm{-d.y * hw, d.x * hw};
      std::vector<PointF> quad{{a.x + nrm.x, a.y + nrm.y}, {b.x + nrm.x, b.y + nrm.y}, {b.x - nrm.x, b.y - nrm.y},
                               {a.x - nrm.x, a.y - nrm.y}};
      AddPositive(out, std::move(quad));
    }
    // Joins at the inner vertices (every vertex of a closed contour).
    for (std::size_t v = closed ? 0 : 1; v < (closed ? n : n - 1); ++v) {
      const PointF p = pts[v];
      const PointF d0 = dirOf((v + segments - 1) % segments), d1 = dirOf(v % segments);
      const float cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
      if (std::fabs(cross) < 1e-4f && dot > 0) continue;
      if (style.join == LineJoin::Round) {
        AddDisc(out, p, hw);
        continue;
      }
      const float s = cross > 0 ? -1.0f : 1.0f;
      const PointF n0{-d0.y, d0.x}, n1{-d1.y, d1.x};
      const PointF a{p.x + s * n0.x * hw, p.y + s * n0.y * hw}, b{p.x + s * n1.x * hw, p.y + s * n1.y * hw};
      const PointF m{n0.x + n1.x, n0.y + n1.y};
      const float m2 = m.x * m.x + m.y * m.y;
      const bool miter = style.join == LineJoin::Miter && m2 > 1e-6f && 2 / std::sqrt(m2) <= style.miterLimit;
      if (miter) {
        const PointF tip{p.x + s * m.x * hw * 2 / m2, p.y + s * m.y * hw * 2 / m2};
        AddPositive(out, {p, a, tip, b});
      } else {
        AddPositive(out, {p, a, b});
      }
    }
    if (!closed) {
      auto cap = [&](PointF p, PointF d) {  // d points out of the line
        if (style.cap == LineCap::Round) {
          AddDisc(out, p, hw);
        } else if (style.cap == LineCap::Square) {
          const PointF nrm{-d.y * hw, d.x * hw}, e{p.x + d.x * hw, p.y + d.y * hw};
          AddPositive(out, {{p.x + nrm.x, p.y + nrm.y}, {e.x + nrm.x, e.y + nrm.y}, {e.x - nrm.x, e.y - nrm.y},
                            {p.x - nrm.x, p.y - nrm.y}});
        }
      };
      const PointF d0 = dirOf(0), dn = dirOf(n - 2);
      cap(pts[0], {-d0.x, -d0.y});
      cap(pts[n - 1], dn);
    }
  }
  return out;
}

}  // namespace UiEngine
