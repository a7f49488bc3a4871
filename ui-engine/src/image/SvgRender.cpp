// A parsed document drawn: each shape's path transformed onto the destination, filled and
// stroked through the scan converter.
#include "image/Svg.h"

#include <algorithm>

namespace UiEngine {
namespace Svg {

void Render(const Document& doc, const DrawTarget& target, const RectF& dest, float opacity) {
  // An empty dest would give zero scales and a missing pixel buffer leaves nowhere to draw, so
  // both end here.
  if (dest.IsEmpty() || !target.pixels.data) return;
  // The viewBox (or the intrinsic size) onto dest.
  RectF view = doc.hasViewBox ? doc.viewBox : RectF{0, 0, doc.width, doc.height};
  // With neither a usable viewBox nor an intrinsic size the view takes dest's size, so the scale
  // becomes 1 and the divisions below never meet a zero.
  if (view.IsEmpty()) view = {0, 0, dest.width, dest.height};
  double sx = dest.width / view.width, sy = dest.height / view.height;
  double tx = dest.x, ty = dest.y;
  // A negative alignX keeps the separate x and y scales, which stretches. Otherwise one scale
  // serves both axes, and align 0, 1 or 2 puts none, half or all of the spare room in front. A
  // 100x50 view in a 200x200 dest scales by 2 and, with alignY 1, moves down 50; with slice it
  // scales by 4 and, with alignX 1, moves left 100.
  if (doc.alignX >= 0) {
    const double s = doc.slice ? std::max(sx, sy) : std::min(sx, sy);
    tx += (dest.width - view.width * s) * doc.alignX / 2.0;
    ty += (dest.height - view.height * s) * doc.alignY / 2.0;
    sx = sy = s;
  }
  // The rightmost factor acts first: the view's origin goes to zero, then scaling, then placement
  // in dest.
  const Affine toDest = Affine::Translate(tx, ty) * Affine::Scale(sx, sy) * Affine::Translate(-view.x, -view.y);
  PixelRect clip = target.clip;
  // Only a sliced drawing is cut at dest, because its larger scale makes it overhang.
  if (doc.slice) {
    clip = CoveredPixels(dest, clip);
  }
  for (const Shape& shape : doc.shapes) {
    const Affine m = toDest * shape.transform;
    Path path;
    // Index of the next unread point. Move and Line use one, Cubic three and Close none, so ops
    // and points must agree.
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
      // The path is already in target pixels, so widths and dashes must be scaled to match.
      // miterLimit is a ratio and stays as it is.
      const float scale = static_cast<float>(m.MeanScale());
      StrokeStyle st;
      st.width = shape.strokeWidth * scale;
      st.cap = shape.cap;
      st.join = shape.join;
      st.miterLimit = shape.miterLimit;
      for (float d : shape.dashes) st.dashes.push_back(d * scale);
      st.dashOffset = shape.dashOffset * scale;
      const RectF visible{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.width),
                          static_cast<float>(clip.height)};
      // NonZero whatever the shape's own rule, so that places where the stroke outline overlaps
      // itself stay filled. Drawn after the fill, the stroke lies on top.
      Compose(target.pixels, Rasterize(StrokeToPath(path, st, &visible), FillRule::NonZero, clip),
              PaintSource::Solid(shape.strokeColor), alpha);
    }
  }
}

}  // namespace Svg
}  // namespace UiEngine
