// Path data: the "d" grammar and the endpoint arc, into moves, lines and cubics.
#include "image/Svg.h"
#include "image/SvgGrammar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace UiEngine {
namespace Svg {

void AppendArc(PathData& out, PointF from, double rx, double ry, double xAxisRotation, bool largeArc, bool sweep,
               PointF to) {
  if (from.x == to.x && from.y == to.y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) return out.LineTo(to);
  // Endpoint to centre parameterisation (SVG implementation notes).
  const double phi = std::fmod(xAxisRotation, 360.0) * kPi / 180.0;
  const double cosP = std::cos(phi), sinP = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
  const double x1 = cosP * dx + sinP * dy, y1 = -sinP * dx + cosP * dy;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  if (largeArc == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  const double cx = cosP * cx1 - sinP * cy1 + (from.x + to.x) / 2.0;
  const double cy = sinP * cx1 + cosP * cy1 + (from.y + to.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && delta > 0) delta -= 2 * kPi;
  if (sweep && delta < 0) delta += 2 * kPi;
  if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) return out.LineTo(to);
  // At most a quarter turn per cubic.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9)));
  const double step = delta / segments;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  // A point of the unrotated ellipse plus an offset along its tangent, rotated into place;
  // the controls are the ends moved by k times the derivative.
  auto point = [&](double t, double ox, double oy) {
    const double ex = rx * std::cos(t) + ox, ey = ry * std::sin(t) + oy;
    return PointF{static_cast<float>(cosP * ex - sinP * ey + cx), static_cast<float>(sinP * ex + cosP * ey + cy)};
  };
  double t = theta1;
  for (int i = 0; i < segments; ++i) {
    const double t2 = t + step;
    const PointF c1 = point(t, -k * rx * std::sin(t), k * ry * std::cos(t));
    const PointF c2 = point(t2, k * rx * std::sin(t2), -k * ry * std::cos(t2));
    const PointF end = i + 1 == segments ? to : point(t2, 0, 0);
    out.CubicTo(c1, c2, end);
    t = t2;
  }
}

namespace {

// Where path data has got to: the pen, the start of the subpath (Z returns to it), and the
// previous segment's command and last control point (S and T mirror it).
struct PathReader {
  PathData& out;
  PointF current{}, start{}, lastControl{};
  char previous = 0;

  // The segment of command `upper` (relative to the pen when rel) whose numbers follow in
  // s; false when they are not there.
  bool Segment(char upper, bool rel, Scanner& s);

 private:
  // A quadratic segment, kept as the cubic of the same curve.
  void Quadratic(PointF q, PointF end) {
    out.CubicTo({current.x + 2.0f / 3 * (q.x - current.x), current.y + 2.0f / 3 * (q.y - current.y)},
          {end.x + 2.0f / 3 * (q.x - end.x), end.y + 2.0f / 3 * (q.y - end.y)}, end);
    current = end;
    lastControl = q;
  }
  // The previous control point mirrored through the pen when the previous segment was one
  // of the two commands; else the pen.
  PointF Reflected(char a, char b) const {
    return previous == a || previous == b ? PointF{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                          : current;
  }
};

bool PathReader::Segment(char upper, bool rel, Scanner& s) {
  const float ox = rel ? current.x : 0, oy = rel ? current.y : 0;
  double v[7];
  auto numbers = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) s.SkipSeparator();
      if (!s.Number(v[i])) return false;
    }
    s.SkipSeparator();
    return true;
  };
  auto point = [&](int i) { return PointF{static_cast<float>(ox + v[i]), static_cast<float>(oy + v[i + 1])}; };
  switch (upper) {
    case 'M':
      if (!numbers(2)) return false;
      current = point(0);
      start = current;
      out.MoveTo(current);
      return true;
    case 'L':
      if (!numbers(2)) return false;
      current = point(0);
      out.LineTo(current);
      return true;
    case 'H':
      if (!numbers(1)) return false;
      current.x = static_cast<float>(ox + v[0]);
      out.LineTo(current);
      return true;
    case 'V':
      if (!numbers(1)) return false;
      current.y = static_cast<float>(oy + v[0]);
      out.LineTo(current);
      return true;
    case 'C': {
      if (!numbers(6)) return false;
      const PointF a = point(0), b = point(2);
      current = point(4);
      out.CubicTo(a, b, current);
      lastControl = b;
      return true;
    }
    case 'S': {
      if (!numbers(4)) return false;
      const PointF a = Reflected('C', 'S'), b = point(0);
      current = point(2);
      out.CubicTo(a, b, current);
      lastControl = b;
      return true;
    }
    case 'Q':
      if (!numbers(4)) return false;
      Quadratic(point(0), point(2));
      return true;
    case 'T':
      if (!numbers(2)) return false;
      Quadratic(Reflected('Q', 'T'), point(0));
      return true;
    case 'A': {
      bool large = false, sweep = false;
      if (!s.Number(v[0])) return false;
      s.SkipSeparator();
      if (!s.Number(v[1])) return false;
      s.SkipSeparator();
      if (!s.Number(v[2])) return false;
      s.SkipSeparator();
      if (!s.Flag(large)) return false;
      s.SkipSeparator();
      if (!s.Flag(sweep)) return false;
      s.SkipSeparator();
      if (!s.Number(v[3])) return false;
      s.SkipSeparator();
      if (!s.Number(v[4])) return false;
      s.SkipSeparator();
      const PointF end = point(3);
      AppendArc(out, current, v[0], v[1], v[2], large, sweep, end);
      current = end;
      return true;
    }
  }
  return true;
}

}  // namespace

bool ParsePathData(std::string_view d, PathData& out) {
  Scanner s(d);
  PathReader reader{out};
  char command = 0;
  bool ok = true;
  while (true) {
    s.SkipSpaces();
    if (s.AtEnd()) break;
    char c = s.Peek();
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
      command = c;
      s.Advance();
      if (command == 'z' || command == 'Z') {
        out.ops.push_back(PathData::Op::Close);
        reader.current = reader.start;
        reader.previous = 'Z';
        continue;
      }
      if (!std::strchr("MmLlHhVvCcSsQqTtAa", command)) {
        ok = false;
        break;
      }
    } else if (command == 0 || command == 'z' || command == 'Z') {
      ok = false;  // numbers before any command, or after Z without one
      break;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (!reader.Segment(upper, rel, s)) {
      ok = false;
      break;
    }
    if (upper == 'M') command = rel ? 'l' : 'L';  // further pairs are lines
    reader.previous = upper;
  }
  // A path must begin with a move; anything else is drawn as nothing.
  if (!out.ops.empty() && out.ops.front() != PathData::Op::Move) {
    out = {};
    return false;
  }
  return ok;
}

}  // namespace Svg
}  // namespace UiEngine
