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

// What a path's dashes may cost at most, over all its contours: each switch between on and
// off counts one plus the stroke's half width, as a piece's outline and caps span about that
// many rows. A pattern far finer than a pixel stops there: a thin stroke after some 26,000
// switches, a 50 px wide one after some 1,500 (at 200,000 switches a 96 px round-capped line
// 50 px wide dashed every 0.0001 px took 17 s a paint).
constexpr double kMaxDashWork = 40000;

// Where a dash pattern stands: the entry it is in, what is left of it, whether it draws.
struct DashState {
  const std::vector<float>& dashes;
  double total;
  std::size_t index = 0;
  double remaining = 0;
  bool on = true;

  void Next() {
    index = (index + 1) % dashes.size();
    remaining = dashes[index];
    on = !on;
  }
  // Moves on by a distance that makes no pieces: whole periods at once.
  void Skip(double distance) {
    if (distance < remaining) {
      remaining -= distance;
      return;
    }
    distance -= remaining;
    Next();
    distance = std::fmod(distance, total);
    while (distance >= remaining) {
      distance -= remaining;
      Next();
    }
    remaining -= distance;
  }
};

// The stretch [lo, hi] of the segment a-b (as distances from a) inside r; false when none.
bool StretchInside(PointF a, PointF b, double len, const RectF& r, double& lo, double& hi) {
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - static_cast<double>(r.x), static_cast<double>(r.Right()) - a.x,
                       a.y - static_cast<double>(r.y), static_cast<double>(r.Bottom()) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (!(t0 <= t1)) return false;
  lo = t0 * len;
  hi = t1 * len;
  return true;
}

// The dashes of a polyline as open pieces. Only those that reach into `visible` (when given)
// are made; the pattern moves on over the rest without them, so a long dashed edge costs what
// shows of it.
std::vector<Path::Contour> Dash(const std::vector<Path::Contour>& contours, const std::vector<float>& dashes,
                                float offset, float halfWidth, const RectF* visible) {
  std::vector<Path::Contour> out;
  const double perSwitch = 1 + static_cast<double>(halfWidth);
  double work = 0;
  double total = 0;
  for (float d : dashes) total += std::max(0.0f, d);
  if (!(total > 0)) return contours;
  for (const Path::Contour& c : contours) {
    std::vector<PointF> pts = c.points;
    if (c.closed && !pts.empty()) pts.push_back(pts.front());
    if (pts.size() < 2) continue;
    // Where in the pattern the contour starts.
    DashState state{dashes, total};
    state.remaining = dashes[0];
    double start = std::fmod(static_cast<double>(offset), total);
    if (start < 0) start += total;
    while (start >= state.remaining) {
      start -= state.remaining;
      state.Next();
    }
    state.remaining -= start;
    Path::Contour piece;
    if (state.on) piece.points.push_back(pts[0]);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const PointF a = pts[i], b = pts[i + 1];
      const double len = Distance(a, b);
      double pos = 0, lo = 0, hi = len;
      if (visible && !StretchInside(a, b, len, *visible, lo, hi)) lo = hi = len;
      auto at = [&](double d) {
        const float t = len > 0 ? static_cast<float>(d / len) : 0;
        return PointF{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      };
      // Nothing between pos and `to` shows: a piece ends there and starts again after it.
      auto skipTo = [&](double to) {
        if (!(to > pos)) return;
        if (state.on) {
          piece.points.push_back(at(pos));
          if (piece.points.size() > 1) out.push_back(std::move(piece));
          piece = {};
        }
        state.Skip(to - pos);
        pos = to;
        if (state.on) piece.points.push_back(at(pos));
      };
      skipTo(lo);
      while (hi - pos > state.remaining) {
        if ((work += perSwitch) > kMaxDashWork) return out;
        pos += state.remaining;
        piece.points.push_back(at(pos));
        if (state.on) {
          out.push_back(std::move(piece));
          piece = {};
        }
        state.Next();
      }
      state.remaining -= hi - pos;
      pos = hi;
      if (hi < len) skipTo(len);
      else if (state.on) piece.points.push_back(b);
    }
    if (state.on && !piece.points.empty()) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

Path StrokeToPath(const Path& centreline, const StrokeStyle& style, const RectF* visible) {
  Path out;
  const float hw = style.width / 2;
  if (!(hw > 0) || !std::isfinite(hw)) return out;
  // A piece's outline stays within this of its centre line: caps reach out by the half
  // width (a square one by its diagonal), miters by the miter limit.
  RectF reach;
  if (visible) {
    const float pad = hw * std::max(style.miterLimit, 1.5f) + 2;
    reach = visible->Inflated(pad, pad);
  }
  // A pattern with a negative length draws solid; an odd one repeats to an even length.
  std::vector<float> dashes = style.dashes;
  if (std::any_of(dashes.begin(), dashes.end(), [](float d) { return !(d >= 0) || !std::isfinite(d); }))
    dashes.clear();
  if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), style.dashes.begin(), style.dashes.end());
  std::vector<Path::Contour> contours =
      dashes.empty() ? centreline.Contours()
                     : Dash(centreline.Contours(), dashes, style.dashOffset, hw, visible ? &reach : nullptr);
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
