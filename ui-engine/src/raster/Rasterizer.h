// Our own antialiased scan conversion: GDI+ on some systems fills paths without
// antialiasing, so shapes are turned into exact-area coverage here and composed directly
// into the premultiplied pixels.
#pragma once

#include "base/Graphics.h"
#include "raster/Raster.h"

#include <cstdint>
#include <vector>

namespace UiEngine {

// A 2D affine transform: x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  PointF Apply(double x, double y) const {
    return {static_cast<float>(a * x + c * y + e), static_cast<float>(b * x + d * y + f)};
  }
  // this after other: apply other first.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.e + c * o.f + e,
            b * o.e + d * o.f + f};
  }
  static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  // The factor lengths grow by on average (for stroke widths).
  double MeanScale() const;
};

// Polylines in device coordinates; curves are flattened as they are added.
class Path {
 public:
  struct Contour {
    std::vector<PointF> points;
    bool closed = false;
  };

  void MoveTo(PointF p);
  void LineTo(PointF p);
  void CubicTo(PointF c1, PointF c2, PointF p);
  void QuadTo(PointF c, PointF p);
  void Close();

  void AddRect(const RectF& r);
  // Clockwise on screen, like AddRect.
  void AddRoundRect(const RectF& r, const Radii& radii);
  void AddEllipse(float cx, float cy, float rx, float ry);
  void AddPolygon(const PointF* points, std::size_t count);

  const std::vector<Contour>& Contours() const { return contours_; }
  std::vector<Contour>& Contours() { return contours_; }
  bool IsEmpty() const;
  RectF Bounds() const;
  // Flattening tolerance in device pixels.
  void SetTolerance(float t) { tolerance_ = t; }

 private:
  Contour& Current();
  std::vector<Contour> contours_;
  PointF last_{};
  float tolerance_ = 0.2f;
};

enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct StrokeStyle {
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miterLimit = 4;
  std::vector<float> dashes;  // on, off, on, ... in device pixels; empty = solid
  float dashOffset = 0;
};

// The outline of a stroke as positively wound pieces; fill it with FillRule::NonZero. With
// `visible`, dashes that can't reach into it are left out.
Path StrokeToPath(const Path& centreline, const StrokeStyle& style, const RectF* visible = nullptr);

// Coverage 0..1 of each pixel of box.
struct Coverage {
  PixelRect box;
  std::vector<float> values;
  float At(int x, int y) const { return values[static_cast<std::size_t>(y - box.y) * box.width + (x - box.x)]; }
};

// Exact-area coverage of the path's pixels inside clip.
Coverage Rasterize(const Path& path, FillRule rule, const PixelRect& clip);

// What fills the covered pixels.
class PaintSource {
 public:
  static PaintSource Solid(Color c);
  // A CSS linear gradient over box.
  static PaintSource Gradient(const LinearGradient& g, const RectF& box);
  static PaintSource From(const Brush& brush, const RectF& box);
  bool IsSolid() const { return !gradient_; }
  std::uint32_t SolidPixel() const { return solid_; }
  std::uint32_t At(int x, int y) const;  // premultiplied, at the pixel's centre

 private:
  bool gradient_ = false;
  std::uint32_t solid_ = 0;
  double x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0;  // t = ((px - x0) * dx + (py - y0) * dy)
  std::vector<std::uint32_t> lut_;
};

// Source-over of the source through coverage (times opacity) into dst.
void Compose(const PixelBuffer& dst, const Coverage& coverage, const PaintSource& source, float opacity = 1);
// The same for an axis-aligned rectangle, without a coverage buffer (fractional edges are
// covered by their fraction).
void ComposeRect(const PixelBuffer& dst, const RectF& rect, const PixelRect& clip, const PaintSource& source,
                 float opacity = 1);

// A rounded rectangle: scan conversion only where the corners are, the rest as a rectangle.
void FillRoundRect(const PixelBuffer& dst, const RectF& rect, const Radii& radii, const PixelRect& clip,
                   const PaintSource& source, float opacity = 1);

// Coverage of a over the box of b multiplied in: b = a * b.
void MultiplyCoverage(Coverage& b, const Coverage& a);

}  // namespace UiEngine
