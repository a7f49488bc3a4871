/*
 * Paints boxes, borders, shadows, text and pictures into the pixels of a DIB. The drawing calls
 * move their coordinates to device space, cut them to the clip and compose them onto the current
 * target, which is the DIB or the topmost open layer. Rounded clips and group opacity are layers
 * as large as the DIB, composited into the surface below when popped. Save records how many layers
 * are open and Restore pops back to that number, so the calls must be nested; the destructor pops
 * what is still open.
 */
#include "paint/DibPainter.h"

#include "gdi/GdiPlus.h"
#include "image/Image.h"
#include "paint/PainterState.h"
#include "paint/Shadow.h"
#include "raster/Raster.h"
#include "raster/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace UiEngine {
namespace {

// Pixel bounds of a clip: a pixel belongs to it when its centre does.
PixelRect PixelBounds(const RectF& r) {
  if (r.IsEmpty()) return {};
  // Pixel i is inside when i + 0.5 lies in the span from the low edge up to, but not including,
  // the high one. A span from 10.5 to 20.4 gives ceil(10.0) = 10 and ceil(19.9) = 20, so pixels 10
  // to 19. Rectangles that share an edge neither overlap nor leave a gap.
  auto lo = [](float v) { return ClampToInt(std::ceil(v - 0.5f), -kPixelLimit, kPixelLimit); };
  return PixelRect::FromEdges(lo(r.x), lo(r.y), lo(r.Right()), lo(r.Bottom()));
}

// The clip's rows from top (inclusive) to bottom (exclusive).
PixelRect Rows(const PixelRect& clip, int top, int bottom) {
  return PixelRect::FromEdges(clip.x, std::max(clip.y, top), clip.Right(), std::min(clip.Bottom(), bottom));
}

// NaN, infinities and values of a million or more count as not whole, which sends such borders to
// the scan converter.
bool Whole(float v) { return std::fabs(v) < 1e6f && v == std::floor(v); }

float CornerHeight(CornerRadius c) { return c.IsZero() ? 0.0f : c.y; }

}  // namespace

// Keeps references to the surface and the measurer, so both must outlive the painter, whose
// destructor may still write pixels.
struct DibPainter::Impl {
  // A surface drawing goes to: the DIB itself or a layer of the DIB's size.
  struct Target {
    PixelBuffer pixels;
  };
  struct Layer {
    enum class Kind { Opacity, RoundClip };
    Kind kind;
    float opacity = 1;
    RectF maskRect;  // RoundClip, device coordinates
    Radii maskRadii;
    PixelRect bounds;  // what the layer may hold; the rest of its pixels is never touched
    Target target;
  };
  Impl(DibSurface& s, GdiTextMeasurer& f, Fills p)
      : surface(s),
        fonts(f),
        fills(p),
        state(RectF{0, 0, static_cast<float>(s.Width()), static_cast<float>(s.Height())}) {
    EnsureGdiPlus();
    // GDI batches its drawing calls, so those still pending must finish before the DIB's memory is
    // written directly.
    GdiFlush();
    base.pixels = PixelBuffer{surface.Pixels(), surface.Width(), surface.Height(), surface.Width()};
  }

  Target& Current() { return layers.empty() ? base : layers.back()->target; }

  // False when nothing can be drawn (no pixels, or an empty clip).
  bool CanDraw() { return Current().pixels.data && !ClipPixels().IsEmpty(); }

  RectF Dev(const RectF& r) const { return state.ToDevice(r); }

  // A layer is pushed even when the clip is empty or no storage is had. Its pixels then stay null,
  // CanDraw turns drawing away, and pushes and pops still match.
  void PushLayer(Layer::Kind kind, float opacity, const RectF& maskRect, const Radii& maskRadii) {
    auto layer = std::make_unique<Layer>();
    layer->kind = kind;
    layer->opacity = opacity;
    layer->maskRect = maskRect;
    layer->maskRadii = maskRadii;
    const PixelBuffer& parent = Current().pixels;
    layer->bounds = PixelBounds(state.DeviceClip()).Intersect(PixelRect{0, 0, parent.width, parent.height});
    if (!layer->bounds.IsEmpty() && parent.data) {
      // Storage is chosen by depth: the first open layer takes index 0, the one over it index 1.
      if (std::uint32_t* storage = surface.LayerPixels(layers.size())) {
        layer->target.pixels = PixelBuffer{storage, parent.width, parent.height, parent.width};
        // Only the bounds are cleared to transparent, so a small clip costs little on a large
        // surface.
        layer->target.pixels.Fill(layer->bounds, 0);
      }
    }
    layers.push_back(std::move(layer));
  }

  // Needs an open layer. It is taken off the stack first, so that Current() then names the surface
  // it is composited into. The bounds and mask are the ones kept at the push, whatever the clip is
  // by now.
  void PopLayer() {
    std::unique_ptr<Layer> layer = std::move(layers.back());
    layers.pop_back();
    Target& parent = Current();
    if (layer->target.pixels.data && parent.pixels.data) {
      if (layer->kind == Layer::Kind::RoundClip) {
        CompositeMasked(parent.pixels, layer->target.pixels,
                        RoundRectMask(layer->bounds, layer->maskRect, layer->maskRadii));
      } else {
        CompositeMasked(parent.pixels, layer->target.pixels, layer->bounds, nullptr, layer->opacity);
      }
    }
  }

  PixelRect ClipPixels() {
    const PixelBuffer& px = Current().pixels;
    return PixelBounds(state.DeviceClip()).Intersect(PixelRect{0, 0, px.width, px.height});
  }

  // The path must already be in device coordinates; it is rasterized only inside the current clip.
  void FillShape(const Path& path, FillRule rule, const PaintSource& source) {
    const Coverage cov = Rasterize(path, rule, ClipPixels());
    Compose(Current().pixels, cov, source);
  }

  void DrawBorders(const RectF& box, const Radii& radiiIn, const Borders& b);
  // Scan converts the borders' pixels inside clip.
  void ScanBorders(const RectF& box, const Radii& radiiIn, const Borders& b, const PixelRect& clip);
  // Solid borders whose vertical edges lie on pixel boundaries: the rows with the corners and
  // the top and bottom sides are scan converted, the sides between them filled as they are.
  // False when the borders are not like that.
  bool FillSolidBorders(const RectF& box, const Radii& radiiIn, const Borders& b);
  void DrawShadow(const RectF& box, const Radii& radii, const BoxShadow& s);

  DibSurface& surface;
  GdiTextMeasurer& fonts;
  Fills fills;
  Target base;
  // Held by pointer, so a reference to a layer's target stays valid when the vector grows.
  std::vector<std::unique_ptr<Layer>> layers;
  // The clip is always a rectangle (rounding lives in layers); a saved state's mark is the
  // number of layers open.
  PainterState state;
};

namespace {

// How a set of borders is drawn: one ring in one colour, or a wedge of the ring per side.
struct BorderPlan {
  const BorderSide* first = nullptr;  // the first visible side; none: nothing to draw
  bool uniform = true;
  float wt = 0, wr = 0, wb = 0, wl = 0;
};

float BorderWidth(const BorderSide& s) { return s.style == BorderStyle::None ? 0.0f : std::max(0.0f, s.width); }

// Finds the first visible side and whether the others match it. With a solid red top and no other
// sides, the three of zero width are passed over and the plan stays uniform. A side that has width
// but is not visible keeps its room and makes the plan not uniform.
BorderPlan PlanBorders(const Borders& b) {
  BorderPlan plan;
  const BorderSide* sides[4] = {&b.top, &b.right, &b.bottom, &b.left};
  for (const BorderSide* s : sides)
    if (s->IsVisible() && !plan.first) plan.first = s;
  if (!plan.first) return plan;
  for (const BorderSide* s : sides) {
    // A side of zero width takes no part; every other side must look like the first.
    if (BorderWidth(*s) == 0) continue;
    if (!s->IsVisible() || s->style != plan.first->style || s->color != plan.first->color) plan.uniform = false;
  }
  plan.wt = BorderWidth(b.top);
  plan.wr = BorderWidth(b.right);
  plan.wb = BorderWidth(b.bottom);
  plan.wl = BorderWidth(b.left);
  return plan;
}

}  // namespace

void DibPainter::Impl::DrawBorders(const RectF& box, const Radii& radiiIn, const Borders& b) {
  if (!CanDraw()) return;
  // FillSolidBorders gives up before it draws anything, so after a false the full scan cannot
  // paint a pixel twice.
  if (fills == Fills::Direct && FillSolidBorders(box, radiiIn, b)) return;
  ScanBorders(box, radiiIn, b, ClipPixels());
}

bool DibPainter::Impl::FillSolidBorders(const RectF& box, const Radii& radiiIn, const Borders& b) {
  const BorderPlan plan = PlanBorders(b);
  // Nothing to draw counts as done, which spares the caller the scan.
  if (!plan.first) return true;
  for (const BorderSide* s : {&b.top, &b.right, &b.bottom, &b.left})
    if (s->IsVisible() && s->style != BorderStyle::Solid) return false;
  // Each side's pixel columns wholly in or out of it, and the sides' wedges meeting beyond
  // them, so that the rows between the corners hold nothing but whole pixels of one side.
  if (!Whole(box.x) || !Whole(box.width) || !Whole(plan.wl) || !Whole(plan.wr)) return false;
  // A side wider than half the box would reach past the centre, where the wedges meet. The first
  // test is negated so that NaN fails it too.
  if (!(plan.wl + plan.wr < box.width) || plan.wl > box.width / 2 || plan.wr > box.width / 2) return false;
  const Radii radii = radiiIn.FittedTo(box);
  // Rows touched by the top side or a corner stay with the scan converter, and rounding inwards
  // keeps partly covered rows there as well. A box at 10.3 with a top side of 2 and a radius of 8
  // gives ceil(18.3) = 19.
  const float top = std::ceil(box.y + std::max({plan.wt, CornerHeight(radii.topLeft), CornerHeight(radii.topRight)}));
  const float bottom =
      std::floor(box.Bottom() - std::max({plan.wb, CornerHeight(radii.bottomLeft), CornerHeight(radii.bottomRight)}));
  if (!(bottom > top) || !(bottom - top < 1e6f)) return false;
  const PixelRect clip = ClipPixels();
  const int t = ClampToInt(top, clip.y, clip.Bottom()), bt = ClampToInt(bottom, clip.y, clip.Bottom());
  // The three bands split the clip without overlap; a translucent colour would come out darker in
  // a row that two of them shared.
  const PixelRect above = Rows(clip, clip.y, t), below = Rows(clip, bt, clip.Bottom()), middle = Rows(clip, t, bt);
  if (!above.IsEmpty()) ScanBorders(box, radiiIn, b, above);
  if (!below.IsEmpty()) ScanBorders(box, radiiIn, b, below);
  if (middle.IsEmpty()) return true;
  const PixelBuffer& px = Current().pixels;
  auto side = [&](const BorderSide& s, float x, float width) {
    // In a uniform plan a side with width looks like the first, so only a mixed plan has to leave
    // out sides that are not visible.
    if (width <= 0 || (!plan.uniform && !s.IsVisible())) return;
    ComposeRect(px, {x, top, width, bottom - top}, middle, PaintSource::Solid(plan.uniform ? plan.first->color : s.color));
  };
  side(b.left, box.x, plan.wl);
  side(b.right, box.Right() - plan.wr, plan.wr);
  return true;
}

void DibPainter::Impl::ScanBorders(const RectF& box, const Radii& radiiIn, const Borders& b, const PixelRect& clip) {
  const BorderSide* sides[4] = {&b.top, &b.right, &b.bottom, &b.left};
  const BorderPlan plan = PlanBorders(b);
  const BorderSide* first = plan.first;
  if (!first) return;
  const bool uniform = plan.uniform;
  const Radii radii = radiiIn.FittedTo(box);
  const float wt = plan.wt, wr = plan.wr, wb = plan.wb, wl = plan.wl;
  const RectF inner = box.Deflated(wt, wr, wb, wl);
  const Radii innerRadii = radii.Inset(wt, wr, wb, wl);
  // Dashes are made only where the clip shows them.
  const RectF visible{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.width),
                      static_cast<float>(clip.height)};

  Path ring;
  ring.AddRoundRect(box, radii);
  // Under the even-odd rule the inner outline cuts the hole. When the borders leave no inner area,
  // the whole box is filled.
  if (!inner.IsEmpty()) ring.AddRoundRect(inner, innerRadii);

  auto dashStyle = [](const BorderSide& s) {
    StrokeStyle st;
    st.width = s.width;
    if (s.style == BorderStyle::Dotted) {
      st.cap = LineCap::Round;
      // A dash of no length with round caps is a dot as wide as the border: at width 3, dots 3
      // across with centres 6 apart.
      st.dashes = {0, 2 * s.width};
    } else {
      st.cap = LineCap::Butt;
      st.dashes = {3 * s.width, 2 * s.width};
    }
    return st;
  };

  if (uniform) {
    if (first->style == BorderStyle::Solid) {
      Compose(Current().pixels, Rasterize(ring, FillRule::EvenOdd, clip), PaintSource::Solid(first->color));
      return;
    }
    // One stroke has one width, so a single dashed outline works only when all four sides are
    // equally wide. Its line runs half a width inside the box, which makes the stroke cover the
    // border exactly. Unequal widths go on to the wedges.
    if (wt == wr && wr == wb && wb == wl) {
      const float h = wt / 2;
      Path centre;
      centre.AddRoundRect(box.Deflated(h, h, h, h), radii.Inset(h, h, h, h));
      Path dashes = StrokeToPath(centre, dashStyle(*first), &visible);
      Compose(Current().pixels, Rasterize(dashes, FillRule::NonZero, clip), PaintSource::Solid(first->color));
      return;
    }
  }

  // Sides that differ: each side's share of the ring is the wedge from its outer corners
  // through the inner corners to the centre.
  const float R = box.Right(), B = box.Bottom();
  const PointF centre{box.x + box.width / 2, box.y + box.height / 2};
  // Corners run clockwise from the top left, in step with sides: side i goes from corner i to
  // corner i + 1. For the left side, i = 3, the next corner wraps round to 0.
  const PointF outer[4] = {{box.x, box.y}, {R, box.y}, {R, B}, {box.x, B}};
  const PointF innerPt[4] = {{box.x + wl, box.y + wt}, {R - wr, box.y + wt}, {R - wr, B - wb}, {box.x + wl, B - wb}};
  Path centreLine;
  centreLine.AddRoundRect(box.Deflated(wt / 2, wr / 2, wb / 2, wl / 2), radii.Inset(wt / 2, wr / 2, wb / 2, wl / 2));
  for (int i = 0; i < 4; ++i) {
    const BorderSide& s = *sides[i];
    if (!s.IsVisible()) continue;
    const int j = (i + 1) % 4;
    const PointF wedge[5] = {outer[i], outer[j], innerPt[j], centre, innerPt[i]};
    Path wedgePath;
    wedgePath.AddPolygon(wedge, 5);
    Coverage cov;
    if (s.style == BorderStyle::Solid) {
      cov = Rasterize(ring, FillRule::EvenOdd, clip);
    } else {
      // Dashes along the middle of the whole border, corners included; the wedge keeps
      // this side's share.
      cov = Rasterize(StrokeToPath(centreLine, dashStyle(s), &visible), FillRule::NonZero, clip);
    }
    // Multiplying the coverages keeps only this side's share of the ring or dashes, with soft
    // edges along the mitres.
    MultiplyCoverage(cov, Rasterize(wedgePath, FillRule::NonZero, clip));
    Compose(Current().pixels, cov, PaintSource::Solid(s.color));
  }
}

void DibPainter::Impl::DrawShadow(const RectF& box, const Radii& radii, const BoxShadow& s) {
  Target& t = Current();
  if (!CanDraw() || s.color.IsTransparent()) return;
  // Spread pushes each edge outwards: a box 100 wide with offset 2 and spread 4 gives a shape 108
  // wide that starts 2 to the left of the box. A negative spread can shrink the shape to nothing.
  RectF shape{box.x + s.offsetX - s.spread, box.y + s.offsetY - s.spread, box.width + 2 * s.spread,
              box.height + 2 * s.spread};
  if (shape.IsEmpty()) return;
  // The spread grows rounded corners with the box; square corners stay square.
  auto grow = [&s](CornerRadius c) {
    return c.IsZero() ? c : CornerRadius{std::max(0.0f, c.x + s.spread), std::max(0.0f, c.y + s.spread)};
  };
  Radii r{grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)};
  const PixelRect clip = PixelBounds(state.DeviceClip()).Intersect(PixelRect{0, 0, t.pixels.width, t.pixels.height});
  CompositeShadow(t.pixels, ShadowCache::Get(shape, r, s.blur, s.color, clip), clip);
}

DibPainter::DibPainter(DibSurface& target, GdiTextMeasurer& fonts, Fills fills)
    : impl_(std::make_unique<Impl>(target, fonts, fills)) {}

DibPainter::~DibPainter() {
  while (!impl_->layers.empty()) impl_->PopLayer();
}

void DibPainter::Save() { impl_->state.Save(impl_->layers.size()); }

void DibPainter::Restore() {
  const std::optional<std::size_t> layers = impl_->state.Restore();
  // Without a saved state to return to, the open layers are left as they are.
  if (!layers) return;
  while (impl_->layers.size() > *layers) impl_->PopLayer();
}

void DibPainter::ClipRect(const RectF& rect) { impl_->state.ClipRect(rect); }

void DibPainter::ClipRoundRect(const RectF& rect, const Radii& radii) {
  // The rectangle must be clipped before the layer is pushed, as the layer takes its bounds from
  // the clip. Square corners need nothing more.
  ClipRect(rect);
  if (radii.IsZero()) return;
  // Region clips are aliased: the rounding is applied as a coverage mask when the state is
  // restored.
  impl_->PushLayer(Impl::Layer::Kind::RoundClip, 1, impl_->Dev(rect), radii);
}

void DibPainter::Translate(float dx, float dy) { impl_->state.Translate(dx, dy); }

RectF DibPainter::ClipBounds() const { return impl_->state.ClipBounds(); }

void DibPainter::FillRect(const RectF& rect, const Brush& brush) {
  if (!impl_->CanDraw() || rect.IsEmpty() || brush.IsInvisible()) return;
  const RectF r = impl_->Dev(rect);
  if (impl_->fills == Fills::ScanConverted) {
    Path path;
    path.AddRect(r);
    return impl_->FillShape(path, FillRule::NonZero, PaintSource::From(brush, r));
  }
  // The brush is set on the whole rectangle and the clip is passed separately, so clipping does
  // not shift or squeeze its pattern.
  ComposeRect(impl_->Current().pixels, r, impl_->ClipPixels(), PaintSource::From(brush, r));
}

void DibPainter::FillRoundRect(const RectF& rect, const Radii& radii, const Brush& brush) {
  if (radii.IsZero()) return FillRect(rect, brush);
  if (!impl_->CanDraw() || rect.IsEmpty() || brush.IsInvisible()) return;
  const RectF r = impl_->Dev(rect);
  if (impl_->fills == Fills::ScanConverted) {
    Path path;
    path.AddRoundRect(r, radii);
    return impl_->FillShape(path, FillRule::NonZero, PaintSource::From(brush, r));
  }
  // The qualified name is needed: inside the class the plain one would find the member and not the
  // free function.
  UiEngine::FillRoundRect(impl_->Current().pixels, r, radii, impl_->ClipPixels(), PaintSource::From(brush, r));
}

void DibPainter::StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) {
  if (!impl_->CanDraw() || !(width > 0) || color.IsTransparent()) return;
  const RectF r = impl_->Dev(rect);
  // The stroke is centred on the outline: width 4 on a box 100 wide fills from 104 wide outside to
  // 96 wide inside. If nothing is left inside, the shape is filled whole.
  const float h = width / 2;
  // The band between the outline's outer and inner edges.
  Path ring;
  auto grow = [h](CornerRadius c) { return c.IsZero() ? c : CornerRadius{c.x + h, c.y + h}; };
  const Radii fitted = radii.FittedTo(r);
  ring.AddRoundRect(r.Inflated(h, h), {grow(fitted.topLeft), grow(fitted.topRight), grow(fitted.bottomRight),
                                       grow(fitted.bottomLeft)});
  const RectF in = r.Deflated(h, h, h, h);
  if (!in.IsEmpty()) ring.AddRoundRect(in, fitted.Inset(h, h, h, h));
  impl_->FillShape(ring, FillRule::EvenOdd, PaintSource::Solid(color));
}

void DibPainter::DrawBorders(const RectF& borderBox, const Radii& radii, const Borders& borders) {
  if (borderBox.IsEmpty()) return;
  impl_->DrawBorders(impl_->Dev(borderBox), radii, borders);
}

void DibPainter::DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) {
  impl_->DrawShadow(impl_->Dev(borderBox), radii, shadow);
}

void DibPainter::DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF baselineOrigin,
                                 Color color, TextDecoration decoration, float letterSpacing) {
  if (!impl_->CanDraw() || length == 0 || color.IsTransparent()) return;
  // The measurer gives one advance per UTF-16 unit, so the array is indexed like the text.
  std::vector<float> advances(length);
  impl_->fonts.Advances(font, text, length, advances.data());
  const PixelBuffer& px = impl_->Current().pixels;
  const PixelRect clip = impl_->ClipPixels();
  const std::uint32_t a = color.A();
  // Premultiplies with rounding to the nearest: alpha 128 and channel 100 give (12800 + 127) / 255
  // = 50.
  auto premul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
  const std::uint32_t ink = a << 24 | premul(color.R()) << 16 | premul(color.G()) << 8 | premul(color.B());
  float x = baselineOrigin.x + impl_->state.Dx();
  const float y = baselineOrigin.y + impl_->state.Dy();
  // A baseline that is NaN or out of range draws nothing, decoration included, and keeps the
  // conversion to int in range.
  if (!(std::fabs(y) < kPixelLimit)) return;
  // Glyph bitmaps and their rows need a whole baseline; outlines and decoration lines start from
  // the exact y.
  const int baseline = static_cast<int>(std::lround(y));
  const GdiTextMeasurer::ResolvedFont* resolved = impl_->fonts.Resolve(font);
  // Fonts over the bitmap limit are drawn from outlines. Where no outline is had at that size, no
  // bitmap is tried and only the pen moves on.
  const bool outlines = resolved && resolved->sizePx > GdiTextMeasurer::kMaxBitmapGlyphPx;
  for (std::size_t i = 0; i < length; ++i) {
    // A glyph out of range is skipped, but the pen still advances, so later ones that come into
    // range land in the right place.
    if (!(std::fabs(x) < kPixelLimit)) {
      x += advances[i] + (advances[i] != 0 ? letterSpacing : 0);
      continue;
    }
    // Each glyph at its fractional pen position: the bitmap of the nearest phase.
    int pixel = static_cast<int>(std::floor(x));
    // Rounding can reach the next pixel: with four phases, x = 10.9 gives lround(3.6) = 4, which
    // becomes phase 0 of pixel 11.
    int phase = static_cast<int>(std::lround((x - pixel) * GdiTextMeasurer::kGlyphPhases));
    if (phase == GdiTextMeasurer::kGlyphPhases) {
      ++pixel;
      phase = 0;
    }
    // A surrogate pair is one glyph; its second unit takes no room.
    char32_t c = text[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    Path outline;
    if (outlines && impl_->fonts.GlyphPath(font, c, {x, y}, outline)) {
      if (!outline.IsEmpty()) Compose(px, Rasterize(outline, FillRule::NonZero, clip), PaintSource::Solid(color));
      // A unit without an advance, such as a combining mark, gets no letter spacing either, so it
      // is not pushed away from its base.
      x += advances[i] + (advances[i] != 0 ? letterSpacing : 0);
      if (pair) ++i;
      continue;
    }
    const GdiTextMeasurer::GlyphBitmap* g = outlines ? nullptr : impl_->fonts.Glyph(font, c, phase);
    if (g && g->width > 0) {
      const int gx = pixel + g->left, gy = baseline - g->top;
      const PixelRect area = PixelRect{gx, gy, g->width, g->height}.Intersect(clip);
      for (int yy = area.y; yy < area.Bottom(); ++yy) {
        std::uint32_t* row = px.Row(yy);
        // The pointer is shifted back by gx, so coverage is read with the same device column xx as
        // the row, also when the clip cuts off the glyph's left part.
        const std::uint8_t* cov = g->coverage.data() + static_cast<std::size_t>(yy - gy) * g->width - gx;
        for (int xx = area.x; xx < area.Right(); ++xx) {
          const std::uint32_t c = cov[xx];
          if (c == 0) continue;
          // Adding c >> 7 stretches 0..255 to 0..256, so full coverage 255 becomes 256 and the ink
          // is laid on at full strength.
          row[xx] = BlendOver(ink, c + (c >> 7), row[xx]);
        }
      }
    }
    x += advances[i] + (advances[i] != 0 ? letterSpacing : 0);
    if (pair) ++i;
  }
  if (decoration == TextDecoration::None) return;
  const FontMetrics m = impl_->fonts.Metrics(font);
  const float x0 = baselineOrigin.x + impl_->state.Dx();
  const float thickness = std::max(1.0f, std::round(m.underlineThickness));
  auto line = [&](float top) {
    // Lines run from the start of the run to where the pen stopped, with the last letter spacing
    // included. The top is rounded so the line stays sharp, and the thickness is at least one
    // pixel.
    ComposeRect(px, RectF{x0, std::round(top), x - x0, thickness}, clip, PaintSource::Solid(color));
  };
  if (Any(decoration & TextDecoration::Underline)) line(y + m.underlineOffset);
  if (Any(decoration & TextDecoration::LineThrough)) line(y - m.strikeoutOffset);
  if (Any(decoration & TextDecoration::Overline)) line(y - m.ascent);
}

void DibPainter::DrawImage(const Image& image, const RectF& dest, float opacity) {
  // Written as a negated test so that a NaN opacity draws nothing, like zero.
  if (!impl_->CanDraw() || dest.IsEmpty() || !(opacity > 0)) return;
  DrawTarget target{impl_->Current().pixels, impl_->ClipPixels()};
  image.Draw(target, impl_->Dev(dest), std::min(opacity, 1.0f));
}

void DibPainter::PushOpacity(float opacity) {
  impl_->PushLayer(Impl::Layer::Kind::Opacity, std::clamp(opacity, 0.0f, 1.0f), {}, {});
}

// Closes the innermost opacity layer together with any rounded clips opened over it, since layers
// can only come off from the top. Does nothing when no opacity is open.
void DibPainter::PopOpacity() {
  auto& layers = impl_->layers;
  auto it = std::find_if(layers.rbegin(), layers.rend(),
                         [](const auto& l) { return l->kind == Impl::Layer::Kind::Opacity; });
  if (it == layers.rend()) return;
  // Turns the reverse position into the number of layers to keep: with an opacity layer and a
  // rounded clip over it, the distance is 1 and 2 - 1 - 1 = 0, so both are popped.
  std::size_t keep = layers.size() - 1 - static_cast<std::size_t>(it - layers.rbegin());
  while (layers.size() > keep) impl_->PopLayer();
}

}  // namespace UiEngine
