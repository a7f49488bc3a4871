// The SVG subset our artwork uses: svg (viewBox, width, height, preserveAspectRatio), g,
// path, rect, circle, ellipse, line, polyline, polygon; fill, stroke and their opacities,
// stroke-width, -linecap, -linejoin, -miterlimit, -dasharray, fill-rule, opacity, transform,
// as attributes or in style="". Other elements are skipped with what they hold. Parsing
// never fails on bad input: what could be read is drawn.
#pragma once

#include "base/Graphics.h"
#include "raster/Rasterizer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UiEngine {
namespace Svg {

// Path geometry in user units; arcs and quadratic curves are stored as cubics.
struct PathData {
  enum class Op : std::uint8_t { Move, Line, Cubic, Close };
  std::vector<Op> ops;
  std::vector<PointF> points;  // Move and Line one each, Cubic three (control, control, end)
  bool Empty() const { return ops.empty(); }
  void MoveTo(PointF p) {
    ops.push_back(Op::Move);
    points.push_back(p);
  }
  void LineTo(PointF p) {
    ops.push_back(Op::Line);
    points.push_back(p);
  }
  void CubicTo(PointF c1, PointF c2, PointF end) {
    ops.push_back(Op::Cubic);
    points.push_back(c1);
    points.push_back(c2);
    points.push_back(end);
  }
};

// Parses the "d" grammar. False when an error stopped it; out then holds the segments before
// the error (which is what SVG draws).
bool ParsePathData(std::string_view d, PathData& out);

// The SVG endpoint arc as cubic segments appended to out (start point: from).
void AppendArc(PathData& out, PointF from, double rx, double ry, double xAxisRotation, bool largeArc, bool sweep,
               PointF to);

// Colours: none, transparent, currentColor (black), names, #rgb, #rgba, #rrggbb, #rrggbbaa,
// rgb()/rgba() with numbers or percentages. False for anything else.
bool ParseColor(std::string_view text, Color& out, bool& isNone);

// A transform list; false (out unchanged) when it is malformed.
bool ParseTransform(std::string_view text, Affine& out);

struct Shape {
  PathData path;
  Affine transform;  // user units to the viewBox's coordinates
  bool fill = true;
  Color fillColor = Color::Rgb(0, 0, 0);
  FillRule fillRule = FillRule::NonZero;
  bool stroke = false;
  Color strokeColor;
  float strokeWidth = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miterLimit = 4;
  std::vector<float> dashes;
  float dashOffset = 0;
  float opacity = 1;  // the element's and its groups' opacity multiplied
};

struct Document {
  float width = 0;  // intrinsic size in CSS px; 0 when neither width/height nor viewBox give it
  float height = 0;
  bool hasViewBox = false;
  RectF viewBox;
  // preserveAspectRatio: align (-1 = none, else 0..2 for min/mid/max on each axis), meet or slice.
  int alignX = 1, alignY = 1;
  bool slice = false;
  std::vector<Shape> shapes;
};

// Null when the bytes hold no <svg> root element.
std::unique_ptr<Document> Parse(std::string_view xml);

// Draws the document scaled into dest (device coordinates of target).
void Render(const Document& doc, const DrawTarget& target, const RectF& dest, float opacity);

}  // namespace Svg
}  // namespace UiEngine
