// The document: a small XML reader, the presentation values groups pass down, and the
// shapes each element makes.
#include "image/Svg.h"
#include "image/SvgGrammar.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

namespace UiEngine {
namespace Svg {
namespace {

// Turns SVG text into a Document: a flat list of shapes in document order, each carrying its own
// geometry, transform and final paint values. Parse has XmlReader build a tree of elements,
// settles size and viewBox from the root, and then Builder walks the tree and adds the shapes. The
// size must come first, because percentages are measured against it. Inherited values are copied
// on the way down, so an element never changes its siblings. A value that cannot be read mostly
// leaves the earlier one standing, so damaged input still gives what could be read.
constexpr int kMaxDepth = 64;  // deeper nesting is no artwork of ours: skipped

// A small XML reader: elements with attributes; text, comments, CDATA, processing
// instructions and the doctype are passed over.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;
  // When a name is repeated the first one counts. The pointer leads into this element, so it holds
  // only while the element lives and its attributes are not added to.
  const std::string* Attribute(std::string_view n) const {
    for (const auto& a : attributes)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// Decodes the five named entities and numeric ones up to 0x7F. "&#65;" gives e = "#65", digits =
// "65" and so 'A', and i jumps to the ';'. For anything else only the '&' is copied and the loop
// goes on with the next character, so "&foo;" comes out unchanged.
std::string DecodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const std::size_t semi = s.find(';', i);
    // A '&' with no ';' within 10 characters is plain text.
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
      // Zero doubles as the mark for failure: "&#;" and "&#12z;" end here and stay as written, and
      // so does "&#0;".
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

// A forgiving reader with one forward position: each method starts at pos_ and leaves it after
// what it consumed. It only views the text, which must outlive it, while the elements it returns
// own copies of their names and values.
class XmlReader {
 public:
  explicit XmlReader(std::string_view s) : s_(s) {}

  // The first element of the document with everything inside it.
  std::unique_ptr<XmlElement> ReadRoot() {
    while (pos_ < s_.size()) {
      if (!SkipTo('<')) return nullptr;
      if (SkipMarkup()) continue;
      // Only the first element is read and anything after it is ignored. Null comes back when that
      // '<' starts no name, as with a lone end tag.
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
    // Comments and CDATA also begin with "<!", so they must be tested before the declaration case
    // below, which would end them at their first '>'.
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
      // In "<!DOCTYPE svg [<!ENTITY a 'b'>]>" the first '>' is met at depth 1 and passed over; the
      // one after ']' is at depth 0 and ends the declaration.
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
  // Every byte from 0x80 up counts as part of a name, so UTF-8 names pass through whole without
  // being decoded.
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
    // A '<' with no name after it: everything through the next '>' is dropped, and the caller adds
    // no child for the null.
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
      // An attribute without '=' is kept with an empty value.
      if (pos_ < s_.size() && s_[pos_] == '=') {
        ++pos_;
        SkipSpaces();
        if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
          const char quote = s_[pos_++];
          const std::size_t end = s_.find(quote, pos_);
          // A quote that is never closed takes the rest of the text as its value, and the element
          // then ends with the input.
          const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
          value = DecodeEntities(s_.substr(pos_, stop - pos_));
          pos_ = end == std::string_view::npos ? s_.size() : end + 1;
        } else {
          // An unquoted value stops at a blank, '>' or '/', so "r=5/>" gives 5 and the "/>" is
          // still there to close the element.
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
      // Bounds the recursion: past this depth a start tag gets no element of its own, and only its
      // '<' is stepped over.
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
  // Never beyond s_.size(): StartsWith calls substr at this position, which throws when it lies
  // past the end.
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

// A picture's own size; one float cannot hold is no size (0), as a negative one.
float SizeOrNone(double v) { return v > 0 && v <= FLT_MAX ? static_cast<float>(v) : 0; }

// Anything not finite becomes 1, fully opaque. The test has to come before std::clamp, which would
// hand a NaN straight back.
float Clamp01(double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 1.0)); }

// Text after the number is ignored, so "50%" gives 50 and the caller must look for the percent
// sign itself.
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
  // The scanner takes an 'e' as an exponent only when digits follow, so "2em" stops after the 2
  // and leaves "em", giving 32. em and ex have fixed sizes, since no font size is tracked. A blank
  // before the unit, as in "2 px", matches no unit and fails.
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

// A fill or stroke: a colour, none, or a paint server (url()). Paint servers are not drawn:
// the fallback after the reference, else nothing. A value that is none of these changes
// nothing.
void Paint(std::string_view value, bool& on, Color& color) {
  Color c;
  bool none = false;
  if (ParseColor(value, c, none)) {
    on = !none;
    color = c;
  } else if (value.substr(0, 4) == "url(") {
    const std::size_t close = value.find(')');
    if (close != std::string_view::npos && ParseColor(value.substr(close + 1), c, none)) {
      on = !none;
      color = c;
    } else {
      // The colour is left as it was: nothing is painted with it while on is false, and any later
      // value that turns the paint on sets its own colour.
      on = false;
    }
  }
}

// Applies one property to st. Unknown names and unreadable values change nothing, so what was
// inherited or set earlier stays. A dash list is the exception: it replaces the old one with
// whatever numbers could be read.
void ApplyProperty(Inherited& st, std::string_view name, std::string_view value) {
  value = Trim(value);
  double v;
  if (name == "fill") {
    Paint(value, st.fill, st.fillColor);
  } else if (name == "stroke") {
    Paint(value, st.stroke, st.strokeColor);
  } else if (name == "fill-opacity") {
    // value.back() is only reached after Number succeeded, which means value is not empty. "50%"
    // reads as 50 and is divided to 0.5.
    if (Number(value, v)) st.fillOpacity = Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "stroke-opacity") {
    if (Number(value, v)) st.strokeOpacity = Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "opacity") {
    // Multiplied rather than set, because st starts with the parent's opacity: 0.5 on an element
    // inside a group of 0.5 gives 0.25.
    if (Number(value, v)) st.opacity *= Clamp01(value.back() == '%' ? v / 100 : v);
  } else if (name == "fill-rule") {
    if (value == "evenodd") st.fillRule = FillRule::EvenOdd;
    else if (value == "nonzero") st.fillRule = FillRule::NonZero;
  } else if (name == "stroke-width") {
    // Zero is accepted, and Walk then makes no stroke; a negative width is ignored.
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
        // Steps over a unit up to the next blank or comma, so "5px 3px" gives 5 and 3. The unit
        // itself is not converted.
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

// Attributes that are absent leave the inherited value alone. The order matters: style is read
// after all attributes so that it can overwrite them.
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
      // "fill:red;stroke:none" gives "fill:red" first and leaves "stroke:none". With no ';' left,
      // the declaration is the whole rest and s becomes empty, which ends the loop. Of two fills
      // in one style the later wins.
      const std::size_t semi = s.find(';');
      std::string_view decl = s.substr(0, semi);
      s = semi == std::string_view::npos ? std::string_view{} : s.substr(semi + 1);
      const std::size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      ApplyProperty(st, Trim(decl.substr(0, colon)), decl.substr(colon + 1));
    }
  }
}

// A missing attribute and an unreadable one both give the fallback, so a caller that must notice
// absence passes a value it can recognise, as the rect radii do with -1.
double Attr(const XmlElement& e, const char* name, double reference, double fallback = 0) {
  const std::string* v = e.Attribute(name);
  double out;
  if (v && Length(*v, reference, out)) return out;
  return fallback;
}

// Reads pairs until something is not a number and keeps those before it: "10,20 30,40 50" gives
// two points.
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

// Turns the element tree into doc's shapes. It holds doc by reference and must not outlive it.
struct Builder {
  Document& doc;
  double vw, vh;  // viewport size for percentages

  // Copies the parent's values, applies the element's own transform and properties, then either
  // recurses into a container or builds one path and appends it as a shape. Shapes are appended in
  // the order met, so document order is kept.
  void Walk(const XmlElement& e, const Inherited& parent, int depth) {
    if (depth > kMaxDepth) return;
    Inherited st = parent;
    st.opacity = parent.opacity;
    if (const std::string* t = e.Attribute("transform")) {
      Affine a;
      // A malformed transform is ignored and the element keeps its parent's.
      if (ParseTransform(*t, a)) st.transform = parent.transform * a;
    }
    ApplyPresentation(st, e);
    const std::string& n = e.name;
    if (n == "g" || n == "a" || n == "svg" || n == "switch") {
      Inherited inner = st;
      // The outermost svg has depth 0 and its x and y are ignored. Percentages inside a nested svg
      // still refer to the outer vw and vh.
      if (n == "svg" && depth > 0) {
        // A nested viewport: placed at x, y; its own viewBox is not applied.
        inner.transform = st.transform * Affine::Translate(Attr(e, "x", vw), Attr(e, "y", vh));
      }
      for (const auto& child : e.children) Walk(*child, inner, depth + 1);
      return;
    }
    PathData path;
    // SVG's reference for lengths that are neither horizontal nor vertical, here the circle's
    // radius. For 300 x 400 it is sqrt(125000), about 353.6, so r="10%" is about 35.4.
    const double diag = std::sqrt((vw * vw + vh * vh) / 2);
    if (n == "path") {
      // The result is not needed: after an error path holds the segments before it, and those are
      // still drawn.
      if (const std::string* d = e.Attribute("d")) ParsePathData(*d, path);
    } else if (n == "rect") {
      const double x = Attr(e, "x", vw), y = Attr(e, "y", vh), w = Attr(e, "width", vw), h = Attr(e, "height", vh);
      // Written as !(w > 0) so that a NaN is refused together with zero and negative sizes.
      if (!(w > 0) || !(h > 0)) return;
      // A negative radius, the fallback included, means not given and takes the other one's value.
      // This comes before the limits below: for an 8 x 20 rect with rx="5", ry becomes 5, then rx
      // is cut to 4 while ry stays 5.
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
      path.MoveTo({static_cast<float>(Attr(e, "x1", vw)), static_cast<float>(Attr(e, "y1", vh))});
      path.LineTo({static_cast<float>(Attr(e, "x2", vw)), static_cast<float>(Attr(e, "y2", vh))});
      st.fill = false;  // a line has no inside
    } else if (n == "polyline" || n == "polygon") {
      const std::string* pts = e.Attribute("points");
      if (!pts) return;
      std::vector<PointF> p = Points(*pts);
      if (p.empty()) return;
      path.MoveTo(p[0]);
      for (std::size_t i = 1; i < p.size(); ++i) path.LineTo(p[i]);
      // The Close is all that sets a polygon apart from a polyline, which keeps its fill setting
      // too.
      if (n == "polygon") path.ops.push_back(PathData::Op::Close);
    } else {
      return;  // not drawn: defs, text, use, gradients, anything else, with their content
    }
    if (path.Empty()) return;
    // fill-opacity and stroke-opacity go into their own colours, while opacity, which covers fill
    // and stroke alike, is handed on separately.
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
    // A shape with neither fill nor stroke would show nothing and is left out of the document.
    if (shape.fill || shape.stroke) doc.shapes.push_back(std::move(shape));
  }

  // Goes round from the top edge to the right, bottom and left. The caller must have limited rx to
  // w / 2 and ry to h / 2, or the straight edges would run backwards. If either radius is zero,
  // all corners are square.
  static void RectPath(PathData& p, double x, double y, double w, double h, double rx, double ry) {
    auto P = [](double a, double b) { return PointF{static_cast<float>(a), static_cast<float>(b)}; };
    if (rx <= 0 || ry <= 0) {
      p.MoveTo(P(x, y));
      p.LineTo(P(x + w, y));
      p.LineTo(P(x + w, y + h));
      p.LineTo(P(x, y + h));
      p.ops.push_back(PathData::Op::Close);
      return;
    }
    // How far along the tangent, as a share of the radius, a cubic's control points lie to follow
    // a quarter ellipse: 4/3 * tan(22.5°). For a 100 x 50 rect at 0,0 with radii 10, the first
    // corner runs from (90, 0) through about (95.5, 0) and (100, 4.5) to (100, 10).
    const double k = 0.5522847498;
    p.MoveTo(P(x + rx, y));
    p.LineTo(P(x + w - rx, y));
    p.CubicTo(P(x + w - rx + k * rx, y), P(x + w, y + ry - k * ry), P(x + w, y + ry));
    p.LineTo(P(x + w, y + h - ry));
    p.CubicTo(P(x + w, y + h - ry + k * ry), P(x + w - rx + k * rx, y + h), P(x + w - rx, y + h));
    p.LineTo(P(x + rx, y + h));
    p.CubicTo(P(x + rx - k * rx, y + h), P(x, y + h - ry + k * ry), P(x, y + h - ry));
    p.LineTo(P(x, y + ry));
    p.CubicTo(P(x, y + ry - k * ry), P(x + rx - k * rx, y), P(x + rx, y));
    p.ops.push_back(PathData::Op::Close);
  }

  // Four quarter curves with the same control distance as the rounded corners, starting at the
  // rightmost point and going by way of (cx, cy + ry), which is clockwise with SVG's y axis
  // pointing down.
  static void EllipsePath(PathData& p, double cx, double cy, double rx, double ry) {
    auto P = [](double a, double b) { return PointF{static_cast<float>(a), static_cast<float>(b)}; };
    const double k = 0.5522847498;
    p.MoveTo(P(cx + rx, cy));
    p.CubicTo(P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry), P(cx, cy + ry));
    p.CubicTo(P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry), P(cx - rx, cy));
    p.CubicTo(P(cx - rx, cy - k * ry), P(cx - k * rx, cy - ry), P(cx, cy - ry));
    p.CubicTo(P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry), P(cx + rx, cy));
    p.ops.push_back(PathData::Op::Close);
  }
};

}  // namespace

std::unique_ptr<Document> Parse(std::string_view xml) {
  XmlReader reader(xml);
  std::unique_ptr<XmlElement> root = reader.ReadRoot();
  // The name must match exactly: the reader keeps prefixes, so "svg:svg" is not accepted as a
  // root.
  if (!root || root->name != "svg") return nullptr;
  auto doc = std::make_unique<Document>();
  if (const std::string* vb = root->Attribute("viewBox")) {
    Scanner s(*vb);
    double v[4];
    // Counts the numbers read. Entries of v from n on are unset, so the check below must test n ==
    // 4 before it looks at them.
    int n = 0;
    while (n < 4) {
      s.SkipSeparator();
      if (!s.Number(v[n])) break;
      ++n;
    }
    // A box float cannot hold (1e308 tall, 1e-50 wide) is as good as none.
    const bool fits = n == 4 && std::all_of(v, v + 4, [](double x) { return std::fabs(x) <= FLT_MAX; }) &&
                      static_cast<float>(v[2]) > 0 && static_cast<float>(v[3]) > 0;
    if (fits) {
      // From here on the viewBox's width and height are above zero, which the aspect ratio
      // divisions further down rely on.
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
      // "xMidYMax" splits into "Mid" and "Max", giving 1 and 2. Unknown words give -2, since -1
      // already stands for none, and unless both halves are known the default centring stays.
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
  // There is no container here to take a percentage of, so a percent size counts as not given and
  // may be filled in from the viewBox.
  const bool wPercent = ws && ws->find('%') != std::string::npos;
  const bool hPercent = hs && hs->find('%') != std::string::npos;
  if (ws && !wPercent && Length(*ws, 0, w)) doc->width = SizeOrNone(w);
  if (hs && !hPercent && Length(*hs, 0, h)) doc->height = SizeOrNone(h);
  // One given size and a viewBox: the other follows the viewBox's aspect ratio.
  if (doc->hasViewBox) {
    // With width="200" and a 100 x 50 viewBox the height becomes 200 * 50 / 100 = 100. When both
    // sizes are given they stay as they are, even if their ratio differs from the viewBox's.
    if (doc->width > 0 && doc->height == 0) doc->height = SizeOrNone(doc->width * vbh / vbw);
    else if (doc->height > 0 && doc->width == 0) doc->width = SizeOrNone(doc->height * vbw / vbh);
    else if (doc->width == 0 && doc->height == 0) {
      doc->width = static_cast<float>(vbw);
      doc->height = static_cast<float>(vbh);
    }
  }
  // Without a viewBox, percentages refer to the width and height, raised to at least 1 so that an
  // unknown size does not turn them all into zero.
  Builder builder{*doc, doc->hasViewBox ? vbw : std::max(1.0, static_cast<double>(doc->width)),
                  doc->hasViewBox ? vbh : std::max(1.0, static_cast<double>(doc->height))};
  Inherited base;
  // The root goes through Walk like any group, so a fill or opacity set on the svg element reaches
  // everything inside it.
  builder.Walk(*root, base, 0);
  return doc;
}

}  // namespace Svg
}  // namespace UiEngine
