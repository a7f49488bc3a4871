#include "image/Svg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace UiEngine {
namespace Svg {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDepth = 64;  // deeper nesting is no artwork of ours: skipped

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Scans a number of the SVG grammar at s[pos]: sign, digits, fraction, exponent. "1.5.5"
// is 1.5 then .5; "1e" stops before the e.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
  void Advance() { ++pos_; }
  void SkipSpaces() {
    while (!AtEnd() && IsSpace(s_[pos_])) ++pos_;
  }
  void SkipSeparator() {
    SkipSpaces();
    if (Peek() == ',') {
      ++pos_;
      SkipSpaces();
    }
  }
  bool Number(double& out) {
    SkipSpaces();
    const std::size_t start = pos_;
    std::size_t p = pos_;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
    std::size_t digits = 0;
    while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p, ++digits;
    if (p < s_.size() && s_[p] == '.') {
      ++p;
      while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) {
        while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
        p = q;
      }
    }
    std::string text(s_.substr(start, p - start));
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    if (!std::isfinite(out)) out = 0;
    pos_ = p;
    return true;
  }
  // An arc flag: a lone 0 or 1, with or without separators after it.
  bool Flag(bool& out) {
    SkipSpaces();
    if (Peek() == '0' || Peek() == '1') {
      out = Peek() == '1';
      ++pos_;
      return true;
    }
    return false;
  }
  std::size_t Position() const { return pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

void Move(PathData& d, PointF p) {
  d.ops.push_back(PathData::Op::Move);
  d.points.push_back(p);
}
void Line(PathData& d, PointF p) {
  d.ops.push_back(PathData::Op::Line);
  d.points.push_back(p);
}
void Cubic(PathData& d, PointF a, PointF b, PointF p) {
  d.ops.push_back(PathData::Op::Cubic);
  d.points.push_back(a);
  d.points.push_back(b);
  d.points.push_back(p);
}

}  // namespace

void AppendArc(PathData& out, PointF from, double rx, double ry, double xAxisRotation, bool largeArc, bool sweep,
               PointF to) {
  if (from.x == to.x && from.y == to.y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) return Line(out, to);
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
  if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) return Line(out, to);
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
    Cubic(out, c1, c2, end);
    t = t2;
  }
}

bool ParsePathData(std::string_view d, PathData& out) {
  Scanner s(d);
  char command = 0;
  PointF current{}, start{}, lastControl{};
  char previous = 0;  // the command of the previous segment, for S and T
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
        current = start;
        previous = 'Z';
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
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    switch (upper) {
      case 'M':
        if (!numbers(2)) { ok = false; break; }
        current = {static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        start = current;
        Move(out, current);
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!numbers(2)) { ok = false; break; }
        current = {static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        Line(out, current);
        break;
      case 'H':
        if (!numbers(1)) { ok = false; break; }
        current.x = static_cast<float>(ox + v[0]);
        Line(out, current);
        break;
      case 'V':
        if (!numbers(1)) { ok = false; break; }
        current.y = static_cast<float>(oy + v[0]);
        Line(out, current);
        break;
      case 'C': {
        if (!numbers(6)) { ok = false; break; }
        PointF a{static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        PointF b{static_cast<float>(ox + v[2]), static_cast<float>(oy + v[3])};
        current = {static_cast<float>(ox + v[4]), static_cast<float>(oy + v[5])};
        Cubic(out, a, b, current);
        lastControl = b;
        break;
      }
      case 'S': {
        if (!numbers(4)) { ok = false; break; }
        PointF a = (previous == 'C' || previous == 'S')
                       ? PointF{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                       : current;
        PointF b{static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        current = {static_cast<float>(ox + v[2]), static_cast<float>(oy + v[3])};
        Cubic(out, a, b, current);
        lastControl = b;
        break;
      }
      case 'Q': {
        if (!numbers(4)) { ok = false; break; }
        PointF q{static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        PointF end{static_cast<float>(ox + v[2]), static_cast<float>(oy + v[3])};
        Cubic(out, {current.x + 2.0f / 3 * (q.x - current.x), current.y + 2.0f / 3 * (q.y - current.y)},
              {end.x + 2.0f / 3 * (q.x - end.x), end.y + 2.0f / 3 * (q.y - end.y)}, end);
        current = end;
        lastControl = q;
        break;
      }
      case 'T': {
        if (!numbers(2)) { ok = false; break; }
        PointF q = (previous == 'Q' || previous == 'T')
                       ? PointF{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                       : current;
        PointF end{static_cast<float>(ox + v[0]), static_cast<float>(oy + v[1])};
        Cubic(out, {current.x + 2.0f / 3 * (q.x - current.x), current.y + 2.0f / 3 * (q.y - current.y)},
              {end.x + 2.0f / 3 * (q.x - end.x), end.y + 2.0f / 3 * (q.y - end.y)}, end);
        current = end;
        lastControl = q;
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        if (!s.Number(v[0])) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Number(v[1])) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Number(v[2])) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Flag(large)) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Flag(sweep)) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Number(v[3])) { ok = false; break; }
        s.SkipSeparator();
        if (!s.Number(v[4])) { ok = false; break; }
        s.SkipSeparator();
        PointF end{static_cast<float>(ox + v[3]), static_cast<float>(oy + v[4])};
        AppendArc(out, current, v[0], v[1], v[2], large, sweep, end);
        current = end;
        break;
      }
    }
    if (!ok) break;
    previous = upper;
    if (upper == 'M') previous = 'M';
  }
  // A path must begin with a move; anything else is drawn as nothing.
  if (!out.ops.empty() && out.ops.front() != PathData::Op::Move) {
    out = {};
    return false;
  }
  return ok;
}

namespace {

struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"black", 0x000000}, {"blue", 0x0000FF}, {"brown", 0xA52A2A},
    {"chocolate", 0xD2691E}, {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkorange", 0xFF8C00}, {"darkred", 0x8B0000},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lightblue", 0xADD8E6}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"purple", 0x800080}, {"red", 0xFF0000}, {"royalblue", 0x4169E1}, {"salmon", 0xFA8072},
    {"seagreen", 0x2E8B57}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseColor(std::string_view text, Color& out, bool& isNone) {
  text = Trim(text);
  isNone = false;
  if (text.empty()) return false;
  if (EqualsNoCase(text, "none")) {
    isNone = true;
    return true;
  }
  if (EqualsNoCase(text, "transparent")) {
    out = Color{};
    return true;
  }
  if (EqualsNoCase(text, "currentColor")) {
    out = Color::Rgb(0, 0, 0);
    return true;
  }
  if (text[0] == '#') {
    std::string_view h = text.substr(1);
    for (char c : h)
      if (Hex(c) < 0) return false;
    auto two = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 16 + Hex(h[i + 1])); };
    auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 17); };
    switch (h.size()) {
      case 3: out = Color::Rgb(one(0), one(1), one(2)); return true;
      case 4: out = Color::Argb(one(3), one(0), one(1), one(2)); return true;
      case 6: out = Color::Rgb(two(0), two(2), two(4)); return true;
      case 8: out = Color::Argb(two(6), two(0), two(2), two(4)); return true;
      default: return false;
    }
  }
  const std::size_t paren = text.find('(');
  if (paren != std::string_view::npos) {
    std::string_view fn = Trim(text.substr(0, paren));
    if (!EqualsNoCase(fn, "rgb") && !EqualsNoCase(fn, "rgba")) return false;
    if (text.back() != ')') return false;
    std::string_view args = text.substr(paren + 1, text.size() - paren - 2);
    Scanner s(args);
    double v[4] = {0, 0, 0, 1};
    int count = 0;
    while (count < 4) {
      s.SkipSpaces();
      if (s.AtEnd()) break;
      if (!s.Number(v[count])) return false;
      if (s.Peek() == '%') {
        s.Advance();
        v[count] = count < 3 ? v[count] * 255 / 100 : v[count] / 100;
      }
      ++count;
      s.SkipSpaces();
      if (s.Peek() == ',' || s.Peek() == '/') s.Advance();
    }
    s.SkipSpaces();
    if (count < 3 || !s.AtEnd()) return false;
    auto ch = [](double x) { return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 255.0))); };
    out = Color::Argb(ch(v[3] * 255), ch(v[0]), ch(v[1]), ch(v[2]));
    return true;
  }
  for (const NamedColor& n : kNamedColors) {
    if (EqualsNoCase(text, n.name)) {
      out = Color{0xFF000000u | n.rgb};
      return true;
    }
  }
  return false;
}

bool ParseTransform(std::string_view text, Affine& out) {
  Affine result;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ',')) ++pos;
    if (pos >= text.size()) break;
    std::size_t nameEnd = pos;
    while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
    std::string_view name = text.substr(pos, nameEnd - pos);
    std::size_t open = nameEnd;
    while (open < text.size() && IsSpace(text[open])) ++open;
    if (name.empty() || open >= text.size() || text[open] != '(') return false;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) return false;
    Scanner s(text.substr(open + 1, close - open - 1));
    double v[6];
    int n = 0;
    while (n < 6) {
      s.SkipSeparator();
      if (s.AtEnd() || !s.Number(v[n])) break;
      ++n;
    }
    s.SkipSeparator();
    if (!s.AtEnd()) return false;
    Affine t;
    if (name == "matrix" && n == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t = Affine::Translate(v[0], n == 2 ? v[1] : 0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t = Affine::Scale(v[0], n == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double a = v[0] * kPi / 180, c = std::cos(a), si = std::sin(a);
      t = {c, si, -si, c, 0, 0};
      if (n == 3) t = Affine::Translate(v[1], v[2]) * t * Affine::Translate(-v[1], -v[2]);
    } else if (name == "skewX" && n == 1) {
      t = {1, 0, std::tan(v[0] * kPi / 180), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
      t = {1, std::tan(v[0] * kPi / 180), 0, 1, 0, 0};
    } else {
      return false;
    }
    result = result * t;
    pos = close + 1;
  }
  out = result;
  return true;
}

namespace {

// A small XML reader: elements with attributes; text, comments, CDATA, processing
// instructions and the doctype are passed over.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;
  const std::string* Attribute(std::string_view n) const {
    for (const auto& a : attributes)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

std::string DecodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    std::string_view e = s.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    if (e == "amp") code = '&';
    else if (e == "lt") code = '<';
    else if (e == "gt") code = '>';
    else if (e == "quot") code = '"';
    else if (e == "apos") code = '\'';
    else if (e.size() > 1 && e[0] == '#') {
      const bool hex = e[1] == 'x' || e[1] == 'X';
      std::string digits(e.substr(hex ? 2 : 1));
      char* end = nullptr;
      code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (digits.empty() || *end) code = 0;
    }
    if (code == 0 || code > 0x7F) {  // attribute values we read are ASCII; others stay as they are
      out.push_back('&');
      continue;
    }
    out.push_back(static_cast<char>(code));
    i = semi;
  }
  return out;
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view s) : s_(s) {}

  // The first element of the document with everything inside it.
  std::unique_ptr<XmlElement> ReadRoot() {
    while (pos_ < s_.size()) {
      if (!SkipTo('<')) return nullptr;
      if (SkipMarkup()) continue;
      return ReadElement(0);
    }
    return nullptr;
  }

 private:
  bool SkipTo(char c) {
    const std::size_t p = s_.find(c, pos_);
    if (p == std::string_view::npos) {
      pos_ = s_.size();
      return false;
    }
    pos_ = p;
    return true;
  }
  bool StartsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }
  void SkipPast(std::string_view end) {
    const std::size_t p = s_.find(end, pos_);
    pos_ = p == std::string_view::npos ? s_.size() : p + end.size();
  }
  // At '<': skips a comment, CDATA, processing instruction or declaration; false when an
  // element or end tag starts here.
  bool SkipMarkup() {
    if (StartsWith("<!--")) {
      SkipPast("-->");
      return true;
    }
    if (StartsWith("<![CDATA[")) {
      SkipPast("]]>");
      return true;
    }
    if (StartsWith("<?")) {
      SkipPast("?>");
      return true;
    }
    if (StartsWith("<!")) {
      // A doctype may hold an internal subset in brackets.
      int depth = 0;
      for (++pos_; pos_ < s_.size(); ++pos_) {
        if (s_[pos_] == '[') ++depth;
        else if (s_[pos_] == ']') --depth;
        else if (s_[pos_] == '>' && depth <= 0) break;
      }
      if (pos_ < s_.size()) ++pos_;
      return true;
    }
    return false;
  }
  static bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && NameChar(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }
  void SkipSpaces() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }

  // At '<' of a start tag.
  std::unique_ptr<XmlElement> ReadElement(int depth) {
    ++pos_;
    auto e = std::make_unique<XmlElement>();
    e->name = Name();
    if (e->name.empty()) {
      SkipTo('>');
      if (pos_ < s_.size()) ++pos_;
      return nullptr;
    }
    // Attributes.
    bool selfClosing = false;
    while (pos_ < s_.size()) {
      SkipSpaces();
      if (pos_ >= s_.size()) break;
      const char c = s_[pos_];
      if (c == '>') {
        ++pos_;
        break;
      }
      if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') {
        pos_ += 2;
        selfClosing = true;
        break;
      }
      std::string name = Name();
      if (name.empty()) {
        ++pos_;  // a stray character: step over it
        continue;
      }
      SkipSpaces();
      std::string value;
      if (pos_ < s_.size() && s_[pos_] == '=') {
        ++pos_;
        SkipSpaces();
        if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
          const char quote = s_[pos_++];
          const std::size_t end = s_.find(quote, pos_);
          const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
          value = DecodeEntities(s_.substr(pos_, stop - pos_));
          pos_ = end == std::string_view::npos ? s_.size() : end + 1;
        } else {
          const std::size_t start = pos_;
          while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '>' && s_[pos_] != '/') ++pos_;
          value = DecodeEntities(s_.substr(start, pos_ - start));
        }
      }
      e->attributes.emplace_back(std::move(name), std::move(value));
    }
    if (selfClosing) return e;
    // Content up to the matching end tag.
    while (pos_ < s_.size()) {
      if (!SkipTo('<')) break;
      if (SkipMarkup()) continue;
      if (StartsWith("</")) {
        pos_ += 2;
        Name();
        SkipTo('>');
        if (pos_ < s_.size()) ++pos_;
        return e;  // whichever element it closes, this one ends too
      }
      if (depth + 1 >= kMaxDepth) {
        ++pos_;
        continue;
      }
      const std::size_t before = pos_;
      if (auto child = ReadElement(depth + 1)) e->children.push_back(std::move(child));
      if (pos_ <= before) ++pos_;  // always move on
    }
    return e;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Presentation values that pass from a group to what it holds.
struct Inherited {
  bool fill = true;
  Color fillColor = Color::Rgb(0, 0, 0);
  float fillOpacity = 1;
  FillRule fillRule = FillRule::NonZero;
  bool stroke = false;
  Color strokeColor;
  float strokeOpacity = 1;
  float strokeWidth = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miterLimit = 4;
  std::vector<float> dashes;
  float dashOffset = 0;
  float opacity = 1;  // not inherited in SVG, but groups multiply it into their content
  Affine transform;
};

float Clamp01(double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 1.0)); }

bool Number(std::string_view text, double& out) {
  Scanner s(Trim(text));
  if (!s.Number(out)) return false;
  return true;
}

// A length in user units; percentages of the reference length.
bool Length(std::string_view text, double reference, double& out) {
  text = Trim(text);
  Scanner s(text);
  double v;
  if (!s.Number(v)) return false;
  std::string_view unit = text.substr(s.Position());
  if (unit.empty() || unit == "px") out = v;
  else if (unit == "%") out = v * reference / 100;
  else if (unit == "pt") out = v * 4 / 3;
  else if (unit == "pc") out = v * 16;
  else if (unit == "in") out = v * 96;
  else if (unit == "cm") out = v * 96 / 2.54;
  else if (unit == "mm") out = v * 96 / 25.4;
  else if (unit == "em") out = v * 16;
  else if (unit == "ex") out = v * 8;
  else return false;
  return true;
}

void ApplyProperty(Inherited& st, std::string_view name, std::string_view value) {
  value = Trim(value);
  Color c;
  bool none = false;
  double v;
  if (name == "fill") {
    if (ParseColor(value, c, none)) {
      st.fill = !none;
      st.fillColor = c;
    } else if (value.substr(0, 4) == "url(") {
      // Paint servers are not drawn: the fallback after the reference, else nothing.
      const std::size_t close = value.find(')');
      if (close != std::string_view::npos && ParseColor(value.substr(close + 1), c, none)) {
        st.fill = !none;
        st.fillColor = c;
      } else {
        st.fill = false;
      }
    }
  } else if (name == "stroke") {
    if (ParseColor(value, c, none)) {
      st.stroke = !none;
      st.strokeColor = c;
    } else if (value.substr(0, 4) == "url(") {
      const std::size_t close = value.find(')');
      if (close != std::string_view::npos && ParseColor(value.substr(close + 1), c, none)) {
        st.stroke = !none;
        st.strokeColor = c;
      } else {
        st.stroke = false;
      }
    }
  } else if (name == "fill-opacity") {
    if (Number(value, v)) st.fillOpacity = Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "stroke-opacity") {
    if (Number(value, v)) st.strokeOpacity = Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "opacity") {
    if (Number(value, v)) st.opacity *= Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "fill-rule") {
    if (value == "evenodd") st.fillRule = FillRule::EvenOdd;
    else if (value == "nonzero") st.fillRule = FillRule::NonZero;
  } else if (name == "stroke-width") {
    if (Length(value, 100, v) && v >= 0) st.strokeWidth = static_cast<float>(v);
  } else if (name == "stroke-linecap") {
    if (value == "butt") st.cap = LineCap::Butt;
    else if (value == "round") st.cap = LineCap::Round;
    else if (value == "square") st.cap = LineCap::Square;
  } else if (name == "stroke-linejoin") {
    if (value == "miter" || value == "miter-clip" || value == "arcs") st.join = LineJoin::Miter;
    else if (value == "round") st.join = LineJoin::Round;
    else if (value == "bevel") st.join = LineJoin::Bevel;
  } else if (name == "stroke-miterlimit") {
    if (Number(value, v) && v >= 1) st.miterLimit = static_cast<float>(v);
  } else if (name == "stroke-dasharray") {
    std::vector<float> dashes;
    if (value != "none") {
      Scanner s(value);
      while (true) {
        s.SkipSeparator();
        if (s.AtEnd() || !s.Number(v)) break;
        if (s.Peek() == '%' || std::isalpha(static_cast<unsigned char>(s.Peek()))) {
          while (!s.AtEnd() && !IsSpace(s.Peek()) && s.Peek() != ',') s.Advance();
        }
        dashes.push_back(static_cast<float>(v));
      }
    }
    st.dashes = dashes;
  } else if (name == "stroke-dashoffset") {
    if (Length(value, 100, v)) st.dashOffset = static_cast<float>(v);
  }
}

void ApplyPresentation(Inherited& st, const XmlElement& e) {
  static const char* const names[] = {"fill", "stroke", "fill-opacity", "stroke-opacity", "opacity", "fill-rule",
                                      "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
                                      "stroke-dasharray", "stroke-dashoffset"};
  for (const char* n : names)
    if (const std::string* v = e.Attribute(n)) ApplyProperty(st, n, *v);
  // style="" wins over the attributes.
  if (const std::string* style = e.Attribute("style")) {
    std::string_view s = *style;
    while (!s.empty()) {
      const std::size_t semi = s.find(';');
      std::string_view decl = s.substr(0, semi);
      s = semi == std::string_view::npos ? std::string_view{} : s.substr(semi + 1);
      const std::size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      ApplyProperty(st, Trim(decl.substr(0, colon)), decl.substr(colon + 1));
    }
  }
}

double Attr(const XmlElement& e, const char* name, double reference, double fallback = 0) {
  const std::string* v = e.Attribute(name);
  double out;
  if (v && Length(*v, reference, out)) return out;
  return fallback;
}

std::vector<PointF> Points(const std::string& text) {
  std::vector<PointF> out;
  Scanner s(text);
  double x, y;
  while (true) {
    s.SkipSeparator();
    if (!s.Number(x)) break;
    s.SkipSeparator();
    if (!s.Number(y)) break;  // an odd number: the last one is dropped
    out.push_back({static_cast<float>(x), static_cast<float>(y)});
  }
  return out;
}

struct Builder {
  Document& doc;
  double vw, vh;  // viewport size for percentages

  void Walk(const XmlElement& e, const Inherited& parent, int depth) {
    if (depth > kMaxDepth) return;
    Inherited st = parent;
    st.opacity = parent.opacity;
    if (const std::string* t = e.Attribute("transform")) {
      Affine a;
      if (ParseTransform(*t, a)) st.transform = parent.transform * a;
    }
    ApplyPresentation(st, e);
    const std::string& n = e.name;
    if (n == "g" || n == "a" || n == "svg" || n == "switch") {
      Inherited inner = st;
      if (n == "svg" && depth > 0) {
        // A nested viewport: placed at x, y; its own viewBox is not applied.
        inner.transform = st.transform * Affine::Translate(Attr(e, "x", vw), Attr(e, "y", vh));
      }
      for (const auto& child : e.children) Walk(*child, inner, depth + 1);
      return;
    }
    PathData path;
    const double diag = std::sqrt((vw * vw + vh * vh) / 2);
    if (n == "path") {
      if (const std::string* d = e.Attribute("d")) ParsePathData(*d, path);
    } else if (n == "rect") {
      const double x = Attr(e, "x", vw), y = Attr(e, "y", vh), w = Attr(e, "width", vw), h = Attr(e, "height", vh);
      if (!(w > 0) || !(h > 0)) return;
      double rx = Attr(e, "rx", vw, -1), ry = Attr(e, "ry", vh, -1);
      if (rx < 0 && ry < 0) rx = ry = 0;
      else if (rx < 0) rx = ry;
      else if (ry < 0) ry = rx;
      rx = std::min(rx, w / 2);
      ry = std::min(ry, h / 2);
      RectPath(path, x, y, w, h, rx, ry);
    } else if (n == "circle") {
      const double r = Attr(e, "r", diag);
      if (!(r > 0)) return;
      EllipsePath(path, Attr(e, "cx", vw), Attr(e, "cy", vh), r, r);
    } else if (n == "ellipse") {
      const double rx = Attr(e, "rx", vw), ry = Attr(e, "ry", vh);
      if (!(rx > 0) || !(ry > 0)) return;
      EllipsePath(path, Attr(e, "cx", vw), Attr(e, "cy", vh), rx, ry);
    } else if (n == "line") {
      Move(path, {static_cast<float>(Attr(e, "x1", vw)), static_cast<float>(Attr(e, "y1", vh))});
      Line(path, {static_cast<float>(Attr(e, "x2", vw)), static_cast<float>(Attr(e, "y2", vh))});
      st.fill = false;  // a line has no inside
    } else if (n == "polyline" || n == "polygon") {
      const std::string* pts = e.Attribute("points");
      if (!pts) return;
      std::vector<PointF> p = Points(*pts);
      if (p.empty()) return;
      Move(path, p[0]);
      for (std::size_t i = 1; i < p.size(); ++i) Line(path, p[i]);
      if (n == "polygon") path.ops.push_back(PathData::Op::Close);
    } else {
      return;  // not drawn: defs, text, use, gradients, anything else, with their content
    }
    if (path.Empty()) return;
    Shape shape;
    shape.path = std::move(path);
    shape.transform = st.transform;
    shape.fill = st.fill && !st.fillColor.IsTransparent();
    shape.fillColor = st.fillColor.WithOpacity(st.fillOpacity);
    shape.fillRule = st.fillRule;
    shape.stroke = st.stroke && st.strokeWidth > 0 && !st.strokeColor.IsTransparent();
    shape.strokeColor = st.strokeColor.WithOpacity(st.strokeOpacity);
    shape.strokeWidth = st.strokeWidth;
    shape.cap = st.cap;
    shape.join = st.join;
    shape.miterLimit = st.miterLimit;
    shape.dashes = st.dashes;
    shape.dashOffset = st.dashOffset;
    shape.opacity = st.opacity;
    if (shape.fill || shape.stroke) doc.shapes.push_back(std::move(shape));
  }

  static void RectPath(PathData& p, double x, double y, double w, double h, double rx, double ry) {
    auto P = [](double a, double b) { return PointF{static_cast<float>(a), static_cast<float>(b)}; };
    if (rx <= 0 || ry <= 0) {
      Move(p, P(x, y));
      Line(p, P(x + w, y));
      Line(p, P(x + w, y + h));
      Line(p, P(x, y + h));
      p.ops.push_back(PathData::Op::Close);
      return;
    }
    const double k = 0.5522847498;
    Move(p, P(x + rx, y));
    Line(p, P(x + w - rx, y));
    Cubic(p, P(x + w - rx + k * rx, y), P(x + w, y + ry - k * ry), P(x + w, y + ry));
    Line(p, P(x + w, y + h - ry));
    Cubic(p, P(x + w, y + h - ry + k * ry), P(x + w - rx + k * rx, y + h), P(x + w - rx, y + h));
    Line(p, P(x + rx, y + h));
    Cubic(p, P(x + rx - k * rx, y + h), P(x, y + h - ry + k * ry), P(x, y + h - ry));
    Line(p, P(x, y + ry));
    Cubic(p, P(x, y + ry - k * ry), P(x + rx - k * rx, y), P(x + rx, y));
    p.ops.push_back(PathData::Op::Close);
  }

  static void EllipsePath(PathData& p, double cx, double cy, double rx, double ry) {
    auto P = [](double a, double b) { return PointF{static_cast<float>(a), static_cast<float>(b)}; };
    const double k = 0.5522847498;
    Move(p, P(cx + rx, cy));
    Cubic(p, P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry), P(cx, cy + ry));
    Cubic(p, P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry), P(cx - rx, cy));
    Cubic(p, P(cx - rx, cy - k * ry), P(cx - k * rx, cy - ry), P(cx, cy - ry));
    Cubic(p, P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry), P(cx + rx, cy));
    p.ops.push_back(PathData::Op::Close);
  }
};

}  // namespace

std::unique_ptr<Document> Parse(std::string_view xml) {
  XmlReader reader(xml);
  std::unique_ptr<XmlElement> root = reader.ReadRoot();
  if (!root || root->name != "svg") return nullptr;
  auto doc = std::make_unique<Document>();
  if (const std::string* vb = root->Attribute("viewBox")) {
    Scanner s(*vb);
    double v[4];
    int n = 0;
    while (n < 4) {
      s.SkipSeparator();
      if (!s.Number(v[n])) break;
      ++n;
    }
    if (n == 4 && v[2] > 0 && v[3] > 0) {
      doc->hasViewBox = true;
      doc->viewBox = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                      static_cast<float>(v[3])};
    }
  }
  if (const std::string* par = root->Attribute("preserveAspectRatio")) {
    std::string_view p = Trim(*par);
    if (p.substr(0, 5) == "defer") p = Trim(p.substr(5));
    const std::size_t space = p.find_first_of(" \t\r\n");
    std::string_view align = p.substr(0, space);
    std::string_view mode = space == std::string_view::npos ? std::string_view{} : Trim(p.substr(space));
    if (align == "none") {
      doc->alignX = doc->alignY = -1;
    } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
      auto which = [](std::string_view a) { return a == "Min" ? 0 : a == "Mid" ? 1 : a == "Max" ? 2 : -2; };
      int ax = which(align.substr(1, 3)), ay = which(align.substr(5, 3));
      if (ax >= 0 && ay >= 0) {
        doc->alignX = ax;
        doc->alignY = ay;
      }
    }
    doc->slice = mode == "slice";
  }
  const double vbw = doc->hasViewBox ? doc->viewBox.width : 0, vbh = doc->hasViewBox ? doc->viewBox.height : 0;
  double w = 0, h = 0;
  const std::string* ws = root->Attribute("width");
  const std::string* hs = root->Attribute("height");
  const bool wPercent = ws && ws->find('%') != std::string::npos;
  const bool hPercent = hs && hs->find('%') != std::string::npos;
  if (ws && !wPercent && Length(*ws, 0, w) && w > 0) doc->width = static_cast<float>(w);
  if (hs && !hPercent && Length(*hs, 0, h) && h > 0) doc->height = static_cast<float>(h);
  // One given size and a viewBox: the other follows the viewBox's aspect ratio.
  if (doc->hasViewBox) {
    if (doc->width > 0 && doc->height == 0) doc->height = static_cast<float>(doc->width * vbh / vbw);
    else if (doc->height > 0 && doc->width == 0) doc->width = static_cast<float>(doc->height * vbw / vbh);
    else if (doc->width == 0 && doc->height == 0) {
      doc->width = static_cast<float>(vbw);
      doc->height = static_cast<float>(vbh);
    }
  }
  Builder builder{*doc, doc->hasViewBox ? vbw : std::max(1.0, static_cast<double>(doc->width)),
                  doc->hasViewBox ? vbh : std::max(1.0, static_cast<double>(doc->height))};
  Inherited base;
  builder.Walk(*root, base, 0);
  return doc;
}

void Render(const Document& doc, const DrawTarget& target, const RectF& dest, float opacity) {
  if (dest.IsEmpty() || !target.pixels.data) return;
  // The viewBox (or the intrinsic size) onto dest.
  RectF view = doc.hasViewBox ? doc.viewBox : RectF{0, 0, doc.width, doc.height};
  if (view.IsEmpty()) view = {0, 0, dest.width, dest.height};
  double sx = dest.width / view.width, sy = dest.height / view.height;
  double tx = dest.x, ty = dest.y;
  if (doc.alignX >= 0) {
    const double s = doc.slice ? std::max(sx, sy) : std::min(sx, sy);
    tx += (dest.width - view.width * s) * doc.alignX / 2.0;
    ty += (dest.height - view.height * s) * doc.alignY / 2.0;
    sx = sy = s;
  }
  const Affine toDest = Affine::Translate(tx, ty) * Affine::Scale(sx, sy) * Affine::Translate(-view.x, -view.y);
  PixelRect clip = target.clip;
  if (doc.slice) {
    clip = CoveredPixels(dest, clip);
  }
  for (const Shape& shape : doc.shapes) {
    const Affine m = toDest * shape.transform;
    Path path;
    std::size_t k = 0;
    for (PathData::Op op : shape.path.ops) {
      switch (op) {
        case PathData::Op::Move: {
          const PointF p = shape.path.points[k++];
          path.MoveTo(m.Apply(p.x, p.y));
          break;
        }
        case PathData::Op::Line: {
          const PointF p = shape.path.points[k++];
          path.LineTo(m.Apply(p.x, p.y));
          break;
        }
        case PathData::Op::Cubic: {
          const PointF a = shape.path.points[k], b = shape.path.points[k + 1], c = shape.path.points[k + 2];
          k += 3;
          path.CubicTo(m.Apply(a.x, a.y), m.Apply(b.x, b.y), m.Apply(c.x, c.y));
          break;
        }
        case PathData::Op::Close:
          path.Close();
          break;
      }
    }
    const float alpha = std::clamp(opacity, 0.0f, 1.0f) * shape.opacity;
    if (shape.fill) {
      Compose(target.pixels, Rasterize(path, shape.fillRule, clip), PaintSource::Solid(shape.fillColor), alpha);
    }
    if (shape.stroke) {
      const float scale = static_cast<float>(m.MeanScale());
      StrokeStyle st;
      st.width = shape.strokeWidth * scale;
      st.cap = shape.cap;
      st.join = shape.join;
      st.miterLimit = shape.miterLimit;
      for (float d : shape.dashes) st.dashes.push_back(d * scale);
      st.dashOffset = shape.dashOffset * scale;
      Compose(target.pixels, Rasterize(StrokeToPath(path, st), FillRule::NonZero, clip),
              PaintSource::Solid(shape.strokeColor), alpha);
    }
  }
}

}  // namespace Svg
}  // namespace UiEngine
