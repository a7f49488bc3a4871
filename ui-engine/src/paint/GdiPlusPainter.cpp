/*
 * Draws through GDI+ into the surface's own pixels, or into a stack of same-sized layers that
 * opacity groups and rounded clips open. Drawing is shifted to device coordinates and goes to the
 * innermost target. The clip is one device rectangle, set again on the current Graphics whenever
 * it or the layer stack changes. Closing a layer composites it into the one below, so rounding and
 * opacity take effect only at Restore, PopOpacity or destruction.
 */
#include "paint/GdiPlusPainter.h"

#include "image/Image.h"
#include "paint/GdiPlus.h"
#include "paint/Raster.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace UiEngine {
namespace {

Gdiplus::Color ToGdip(Color c) { return Gdiplus::Color(c.A(), c.R(), c.G(), c.B()); }
Gdiplus::RectF ToGdip(const RectF& r) { return Gdiplus::RectF(r.x, r.y, r.width, r.height); }

// The half-pixel offset puts pixel centres at .5, so a rectangle on whole coordinates covers whole
// pixels, in line with PixelBounds.
void SetQuality(Gdiplus::Graphics& g) {
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
}

// Pixel bounds of a clip: a pixel belongs to it when its centre does.
PixelRect PixelBounds(const RectF& r) {
  if (r.IsEmpty()) return {};
  // Both edges round the same way, which makes the right and bottom ones exclusive: 10.5 to 20.4
  // gives 10 to 20, since the centre 19.5 is inside and 20.5 is not. Boxes that share an edge
  // therefore share no pixel.
  auto lo = [](float v) { return static_cast<int>(std::ceil(v - 0.5f)); };
  return PixelRect::FromEdges(lo(r.x), lo(r.y), lo(r.Right()), lo(r.Bottom()));
}

std::unique_ptr<Gdiplus::Brush> MakeBrush(const Brush& brush, const RectF& box) {
  if (brush.kind == Brush::Kind::Solid || brush.gradient.stops.size() < 2)
    return std::make_unique<Gdiplus::SolidBrush>(
        ToGdip(brush.kind == Brush::Kind::Solid ? brush.color
                                                : brush.gradient.stops.empty() ? Color{} : brush.gradient.stops[0].color));
  // The CSS gradient line: through the centre at the angle, long enough that the corners
  // get the end colours.
  const double angle = brush.gradient.angleDegrees * 3.14159265358979323846 / 180.0;
  // Angle 0 points up and 90 to the right, because y grows downwards. At 90 degrees a 100x50 box
  // gets a length of 100, at 0 degrees 50.
  const double dx = std::sin(angle), dy = -std::cos(angle);
  const double length = std::fabs(box.width * dx) + std::fabs(box.height * dy);
  std::vector<GradientStop> stops = brush.gradient.stops;
  float last = 0;
  for (GradientStop& s : stops) {
    // Offsets may not run backwards, as GDI+ needs ascending positions: 0.6, 0.3, 0.8 become 0.6,
    // 0.6, 0.8.
    s.offset = std::clamp(s.offset, last, 1.0f);
    last = s.offset;
  }
  if (length < 1e-3) return std::make_unique<Gdiplus::SolidBrush>(ToGdip(stops.back().color));
  // One pixel more at both ends, so that antialiased edge pixels sampling just outside the
  // line get an end colour, never the wrapped-around other end.
  const double margin = 1.0, total = length + 2 * margin;
  const double cx = box.x + box.width / 2.0, cy = box.y + box.height / 2.0;
  Gdiplus::PointF p1(static_cast<float>(cx - dx * total / 2), static_cast<float>(cy - dy * total / 2));
  Gdiplus::PointF p2(static_cast<float>(cx + dx * total / 2), static_cast<float>(cy + dy * total / 2));
  std::vector<Gdiplus::Color> colors;
  std::vector<Gdiplus::REAL> positions;
  // The arrays must start at 0 and end at 1, so the end colours are repeated there and the real
  // stops move inwards: with length 100, offset 0 lands at 1/102.
  colors.push_back(ToGdip(stops.front().color));
  positions.push_back(0);
  for (const GradientStop& s : stops) {
    colors.push_back(ToGdip(s.color));
    positions.push_back(static_cast<float>((s.offset * length + margin) / total));
  }
  colors.push_back(ToGdip(stops.back().color));
  positions.push_back(1);
  auto g = std::make_unique<Gdiplus::LinearGradientBrush>(p1, p2, colors.front(), colors.back());
  g->SetInterpolationColors(colors.data(), positions.data(), static_cast<INT>(colors.size()));
  g->SetWrapMode(Gdiplus::WrapModeTileFlipX);
  g->SetGammaCorrection(FALSE);
  return g;
}

}  // namespace

// Appends one closed figure, clockwise from the top left corner, so two calls on the same path can
// form a ring. GDI+ joins the corner pieces with the straight sides by itself.
void AddRoundRectPath(Gdiplus::GraphicsPath& path, const RectF& r, const Radii& radiiIn) {
  Radii radii = radiiIn.FittedTo(r);
  if (radii.IsZero()) {
    path.AddRectangle(ToGdip(r));
    return;
  }
  const float R = r.Right(), B = r.Bottom();
  path.StartFigure();
  auto corner = [&path](const CornerRadius& c, float ax, float ay, float px, float py, float start) {
    // An arc needs a size above zero, so a square corner goes in as a zero-length line that just
    // marks its point.
    if (c.IsZero())
      path.AddLine(px, py, px, py);
    else
      path.AddArc(ax, ay, 2 * c.x, 2 * c.y, start, 90);
  };
  corner(radii.topLeft, r.x, r.y, r.x, r.y, 180);
  corner(radii.topRight, R - 2 * radii.topRight.x, r.y, R, r.y, 270);
  corner(radii.bottomRight, R - 2 * radii.bottomRight.x, B - 2 * radii.bottomRight.y, R, B, 0);
  corner(radii.bottomLeft, r.x, B - 2 * radii.bottomLeft.y, r.x, B, 90);
  path.CloseFigure();
}

struct GdiPlusPainter::Impl {
  // A surface drawing goes to: the DIB itself or a layer of the DIB's size.
  struct Target {
    // Declaration order matters: the Graphics is destroyed before the Bitmap it draws on, and in
    // Layer both go before the storage they write to.
    PixelBuffer pixels;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    std::unique_ptr<Gdiplus::Graphics> graphics;
  };
  struct Layer {
    enum class Kind { Opacity, RoundClip };
    Kind kind;
    float opacity = 1;
    RectF maskRect;  // RoundClip, device coordinates
    Radii maskRadii;
    PixelRect bounds;  // what the layer may hold; the rest of its pixels is never touched
    std::unique_ptr<std::uint32_t[]> storage;
    Target target;
  };
  // Translation and clip as Save copies them. The layer count is filled in only in the saved copy,
  // where it tells Restore how many layers to keep.
  struct State {
    float dx = 0, dy = 0;
    RectF clip;  // device coordinates; always a rectangle (rounding lives in layers)
    std::size_t layerCount = 0;
  };

  Impl(DibSurface& surface, GdiTextMeasurer& f) : fonts(f) {
    // GDI+ has to run before any of its objects is made, and pending GDI output must reach the DIB
    // before GDI+ writes to the same memory.
    EnsureGdiPlus();
    GdiFlush();
    base.pixels = PixelBuffer{surface.Pixels(), surface.Width(), surface.Height(), surface.Width()};
    state.clip = RectF{0, 0, static_cast<float>(surface.Width()), static_cast<float>(surface.Height())};
    if (surface.Pixels()) MakeGraphics(base);
  }

  static void MakeGraphics(Target& t) {
    // The Bitmap wraps the given pixels without copying them, so the buffer must outlive it. PARGB
    // matches the surface's premultiplied layout.
    t.bitmap = std::make_unique<Gdiplus::Bitmap>(t.pixels.width, t.pixels.height, t.pixels.stride * 4,
                                                 PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(t.pixels.data));
    t.graphics = std::make_unique<Gdiplus::Graphics>(t.bitmap.get());
    SetQuality(*t.graphics);
  }

  Target& Current() { return layers.empty() ? base : layers.back()->target; }

  // Null when nothing can be drawn (no surface, or an empty clip).
  Gdiplus::Graphics* G() {
    Target& t = Current();
    if (!t.graphics || state.clip.IsEmpty()) return nullptr;
    return t.graphics.get();
  }

  // Each Graphics has a clip of its own, so this has to run after every change of the clip or of
  // the current target.
  void ApplyClip() {
    Target& t = Current();
    if (!t.graphics) return;
    PixelRect p = PixelBounds(state.clip);
    t.graphics->SetClip(Gdiplus::Rect(p.x, p.y, p.width, p.height), Gdiplus::CombineModeReplace);
  }

  RectF Dev(const RectF& r) const { return {r.x + state.dx, r.y + state.dy, r.width, r.height}; }

  // The layer is as large as its parent, so device coordinates stay the same in both and no offset
  // is needed; only the clipped bounds are cleared and later composited.
  void PushLayer(Layer::Kind kind, float opacity, const RectF& maskRect, const Radii& maskRadii) {
    auto layer = std::make_unique<Layer>();
    layer->kind = kind;
    layer->opacity = opacity;
    layer->maskRect = maskRect;
    layer->maskRadii = maskRadii;
    const PixelBuffer& parent = Current().pixels;
    layer->bounds = PixelBounds(state.clip).Intersect(PixelRect{0, 0, parent.width, parent.height});
    if (!layer->bounds.IsEmpty() && parent.data) {
      std::size_t count = static_cast<std::size_t>(parent.width) * parent.height;
      layer->storage.reset(new (std::nothrow) std::uint32_t[count]);
      if (layer->storage) {
        layer->target.pixels = PixelBuffer{layer->storage.get(), parent.width, parent.height, parent.width};
        layer->target.pixels.Fill(layer->bounds, 0);
        MakeGraphics(layer->target);
      }
    }
    // Pushed even if it has no pixels, to keep pushes and pops paired. Until it is popped, G
    // returns null and what would go into it is dropped.
    layers.push_back(std::move(layer));
    ApplyClip();
  }

  void PopLayer() {
    std::unique_ptr<Layer> layer = std::move(layers.back());
    layers.pop_back();
    Target& parent = Current();
    if (layer->target.graphics && parent.pixels.data) {
      layer->target.graphics.reset();
      layer->target.bitmap.reset();
      if (layer->kind == Layer::Kind::RoundClip) {
        std::vector<std::uint8_t> mask = RoundRectCoverage(layer->bounds, layer->maskRect, layer->maskRadii);
        CompositeMasked(parent.pixels, layer->target.pixels, layer->bounds, mask.data(), 1.0f);
      } else {
        CompositeMasked(parent.pixels, layer->target.pixels, layer->bounds, nullptr, layer->opacity);
      }
    }
    ApplyClip();
  }

  void Fill(Gdiplus::Graphics& g, Gdiplus::GraphicsPath* path, const RectF& box, const Brush& brush) {
    std::unique_ptr<Gdiplus::Brush> b = MakeBrush(brush, box);
    if (path)
      g.FillPath(b.get(), path);
    else
      g.FillRectangle(b.get(), ToGdip(box));
  }

  void DrawBorders(const RectF& box, const Radii& radiiIn, const Borders& b);
  void DrawShadow(const RectF& box, const Radii& radii, const BoxShadow& s);

  GdiTextMeasurer& fonts;
  Target base;
  std::vector<std::unique_ptr<Layer>> layers;
  State state;
  std::vector<State> saved;
};

void GdiPlusPainter::Impl::DrawBorders(const RectF& box, const Radii& radiiIn, const Borders& b) {
  Gdiplus::Graphics* g = G();
  if (!g) return;
  const BorderSide* sides[4] = {&b.top, &b.right, &b.bottom, &b.left};
  auto width = [](const BorderSide& s) { return s.style == BorderStyle::None ? 0.0f : std::max(0.0f, s.width); };
  bool anyVisible = false, uniform = true;
  const BorderSide* first = nullptr;
  for (const BorderSide* s : sides) {
    if (s->IsVisible()) {
      anyVisible = true;
      if (!first) first = s;
    }
  }
  if (!anyVisible) return;
  for (const BorderSide* s : sides) {
    // A side of zero width takes no part; every other side must look like the first.
    if (width(*s) == 0) continue;
    // A side that has width but shows nothing also breaks uniformity, or the single pass would
    // paint its part of the ring.
    if (!s->IsVisible() || s->style != first->style || s->color != first->color) uniform = false;
  }
  const Radii radii = radiiIn.FittedTo(box);
  const float wt = width(b.top), wr = width(b.right), wb = width(b.bottom), wl = width(b.left);
  const RectF inner = box.Deflated(wt, wr, wb, wl);
  const Radii innerRadii = radii.Inset(wt, wr, wb, wl);

  // Alternate fill leaves the area inside both outlines empty, which makes the ring. If the widths
  // use up the box, no inner outline is added and the whole box is filled.
  Gdiplus::GraphicsPath ring(Gdiplus::FillModeAlternate);
  AddRoundRectPath(ring, box, radii);
  if (!inner.IsEmpty()) AddRoundRectPath(ring, inner, innerRadii);

  auto strokeDashed = [&](const BorderSide& s, Gdiplus::GraphicsPath* path, PointF a, PointF c) {
    Gdiplus::Pen pen(ToGdip(s.color), s.width);
    pen.SetDashStyle(s.style == BorderStyle::Dotted ? Gdiplus::DashStyleDot : Gdiplus::DashStyleDash);
    if (path)
      g->DrawPath(&pen, path);
    else
      g->DrawLine(&pen, a.x, a.y, c.x, c.y);
  };

  if (uniform) {
    if (first->style == BorderStyle::Solid) {
      Gdiplus::SolidBrush brush(ToGdip(first->color));
      g->FillPath(&brush, &ring);
    } else if (wt == wr && wr == wb && wb == wl) {
      // A pen straddles its path, so the path runs half a width inside the box: width 4 puts it at
      // 2 and the stroke covers 0 to 4.
      const float h = wt / 2;
      Gdiplus::GraphicsPath centre;
      AddRoundRectPath(centre, box.Deflated(h, h, h, h), radii.Inset(h, h, h, h));
      strokeDashed(*first, &centre, {}, {});
    } else {
      uniform = false;
    }
    if (uniform) return;
  }

  // Sides that differ: each side's share of the ring is the wedge from its outer corners
  // through the inner corners to the centre.
  const float R = box.Right(), B = box.Bottom();
  const Gdiplus::PointF centre(box.x + box.width / 2, box.y + box.height / 2);
  const Gdiplus::PointF outer[4] = {{box.x, box.y}, {R, box.y}, {R, B}, {box.x, B}};
  const Gdiplus::PointF innerPt[4] = {
      {box.x + wl, box.y + wt}, {R - wr, box.y + wt}, {R - wr, B - wb}, {box.x + wl, B - wb}};
  // Each wedge is intersected with the clip in force, so that clip is kept here and put back after
  // each side; otherwise the next wedge would meet only the previous one.
  Gdiplus::Region oldClip;
  g->GetClip(&oldClip);
  for (int i = 0; i < 4; ++i) {
    const BorderSide& s = *sides[i];
    if (!s.IsVisible()) continue;
    const int j = (i + 1) % 4;
    // Side i runs clockwise from corner i to corner j. With a left width of 10 and a top width of
    // 2, their seam runs from the box corner to the point 10 across and 2 down.
    Gdiplus::PointF wedge[5] = {outer[i], outer[j], innerPt[j], centre, innerPt[i]};
    Gdiplus::GraphicsPath wedgePath;
    wedgePath.AddPolygon(wedge, 5);
    g->SetClip(&wedgePath, Gdiplus::CombineModeIntersect);
    if (s.style == BorderStyle::Solid) {
      Gdiplus::SolidBrush brush(ToGdip(s.color));
      g->FillPath(&brush, &ring);
    } else {
      const float h = s.width / 2;
      PointF a, c;
      switch (i) {
        case 0: a = {box.x, box.y + h}; c = {R, box.y + h}; break;
        case 1: a = {R - h, box.y}; c = {R - h, B}; break;
        case 2: a = {R, B - h}; c = {box.x, B - h}; break;
        default: a = {box.x + h, B}; c = {box.x + h, box.y}; break;
      }
      strokeDashed(s, nullptr, a, c);
    }
    g->SetClip(&oldClip, Gdiplus::CombineModeReplace);
  }
}

void GdiPlusPainter::Impl::DrawShadow(const RectF& box, const Radii& radii, const BoxShadow& s) {
  Target& t = Current();
  if (!G() || s.color.IsTransparent() || !t.pixels.data) return;
  // The spread is added on each side: x 10, offset 4, spread 3 and width 100 give x 11 and width
  // 106. A negative spread shrinks the shape, possibly to nothing.
  RectF shape{box.x + s.offsetX - s.spread, box.y + s.offsetY - s.spread, box.width + 2 * s.spread,
              box.height + 2 * s.spread};
  if (shape.IsEmpty()) return;
  // The spread grows rounded corners with the box; square corners stay square.
  auto grow = [&s](CornerRadius c) {
    return c.IsZero() ? c : CornerRadius{std::max(0.0f, c.x + s.spread), std::max(0.0f, c.y + s.spread)};
  };
  Radii r{grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)};
  const ShadowBitmap& shadow = ShadowCache::Get(shape, r, std::max(0.0f, s.blur), s.color);
  // Shadow pixels are written past GDI+, so the clip set on the Graphics doesn't apply and is
  // worked out again, held to the buffer.
  PixelRect clip = PixelBounds(state.clip).Intersect(PixelRect{0, 0, t.pixels.width, t.pixels.height});
  CompositeAt(t.pixels, shadow.pixels, shadow.x, shadow.y, clip);
}

GdiPlusPainter::GdiPlusPainter(DibSurface& target, GdiTextMeasurer& fonts)
    : impl_(std::make_unique<Impl>(target, fonts)) {
  impl_->ApplyClip();
}

// Layers still open are composited before the flush, so unbalanced calls don't leave their drawing
// behind in a layer.
GdiPlusPainter::~GdiPlusPainter() {
  while (!impl_->layers.empty()) impl_->PopLayer();
  if (impl_->base.graphics) impl_->base.graphics->Flush(Gdiplus::FlushIntentionSync);
}

void GdiPlusPainter::Save() {
  Impl::State s = impl_->state;
  s.layerCount = impl_->layers.size();
  impl_->saved.push_back(s);
}

// Closes every layer opened since the matching Save, opacity layers included. The clip is applied
// last because PopLayer set the one still in force. Without a Save nothing happens.
void GdiPlusPainter::Restore() {
  if (impl_->saved.empty()) return;
  Impl::State s = impl_->saved.back();
  impl_->saved.pop_back();
  while (impl_->layers.size() > s.layerCount) impl_->PopLayer();
  impl_->state = s;
  impl_->ApplyClip();
}

void GdiPlusPainter::ClipRect(const RectF& rect) {
  impl_->state.clip = impl_->state.clip.Intersect(impl_->Dev(rect));
  impl_->ApplyClip();
}

void GdiPlusPainter::ClipRoundRect(const RectF& rect, const Radii& radii) {
  // The clip is narrowed first because the new layer takes its bounds from it. With square corners
  // the rectangle is enough and no layer opens.
  ClipRect(rect);
  if (radii.IsZero()) return;
  // Region clips are aliased: the rounding is applied as a coverage mask when the state is
  // restored.
  impl_->PushLayer(Impl::Layer::Kind::RoundClip, 1, impl_->Dev(rect), radii);
}

void GdiPlusPainter::Translate(float dx, float dy) {
  impl_->state.dx += dx;
  impl_->state.dy += dy;
}

// The clip is kept in device coordinates, so a later Translate leaves it where it is and this
// converts back: a clip at x 10 after a translation of 30 reads as -20.
RectF GdiPlusPainter::ClipBounds() const {
  RectF c = impl_->state.clip;
  return {c.x - impl_->state.dx, c.y - impl_->state.dy, c.width, c.height};
}

void GdiPlusPainter::FillRect(const RectF& rect, const Brush& brush) {
  Gdiplus::Graphics* g = impl_->G();
  if (!g || rect.IsEmpty() || brush.IsInvisible()) return;
  impl_->Fill(*g, nullptr, impl_->Dev(rect), brush);
}

void GdiPlusPainter::FillRoundRect(const RectF& rect, const Radii& radii, const Brush& brush) {
  Gdiplus::Graphics* g = impl_->G();
  if (!g || rect.IsEmpty() || brush.IsInvisible()) return;
  if (radii.IsZero()) return impl_->Fill(*g, nullptr, impl_->Dev(rect), brush);
  Gdiplus::GraphicsPath path;
  AddRoundRectPath(path, impl_->Dev(rect), radii);
  impl_->Fill(*g, &path, impl_->Dev(rect), brush);
}

void GdiPlusPainter::StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) {
  Gdiplus::Graphics* g = impl_->G();
  if (!g || !(width > 0) || color.IsTransparent()) return;
  Gdiplus::GraphicsPath path;
  AddRoundRectPath(path, impl_->Dev(rect), radii);
  Gdiplus::Pen pen(ToGdip(color), width);
  g->DrawPath(&pen, &path);
}

void GdiPlusPainter::DrawBorders(const RectF& borderBox, const Radii& radii, const Borders& borders) {
  if (borderBox.IsEmpty()) return;
  impl_->DrawBorders(impl_->Dev(borderBox), radii, borders);
}

void GdiPlusPainter::DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) {
  impl_->DrawShadow(impl_->Dev(borderBox), radii, shadow);
}

void GdiPlusPainter::DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF baselineOrigin,
                                 Color color, TextDecoration decoration, float letterSpacing) {
  Gdiplus::Graphics* g = impl_->G();
  if (!g || length == 0 || color.IsTransparent()) return;
  Gdiplus::Font* f = impl_->fonts.GdiplusFont(font);
  if (!f) return;
  std::vector<float> advances(length);
  impl_->fonts.Advances(font, text, length, advances.data());
  std::vector<Gdiplus::PointF> positions(length);
  float x = baselineOrigin.x + impl_->state.dx;
  const float y = baselineOrigin.y + impl_->state.dy;
  for (std::size_t i = 0; i < length; ++i) {
    positions[i] = Gdiplus::PointF(x, y);
    // Units with no advance get no letter spacing: advances 8, 0 and 6 with spacing 2 put the
    // units at 0, 10 and 10. The final x, 18, is where decoration lines end.
    x += advances[i] + (advances[i] != 0 ? letterSpacing : 0);
  }
  Gdiplus::SolidBrush brush(ToGdip(color));
  // Each UTF-16 unit is looked up as a glyph and drawn at its own position on the baseline, so the
  // run keeps the measurer's advances.
  g->DrawDriverString(reinterpret_cast<const UINT16*>(text), static_cast<INT>(length), f, &brush, positions.data(),
                      Gdiplus::DriverStringOptionsCmapLookup, nullptr);
  if (decoration == TextDecoration::None) return;
  const FontMetrics m = impl_->fonts.Metrics(font);
  const float x0 = baselineOrigin.x + impl_->state.dx;
  // Whole-pixel thickness and a rounded top keep the lines sharp: 1.4 and 0.3 both become 1.
  const float thickness = std::max(1.0f, std::round(m.underlineThickness));
  auto line = [&](float top) {
    Gdiplus::SolidBrush b(ToGdip(color));
    g->FillRectangle(&b, x0, std::round(top), x - x0, thickness);
  };
  if (HasDecoration(decoration, TextDecoration::Underline)) line(y + m.underlineOffset);
  if (HasDecoration(decoration, TextDecoration::LineThrough)) line(y - m.strikeoutOffset);
  if (HasDecoration(decoration, TextDecoration::Overline)) line(y - m.ascent);
}

void GdiPlusPainter::DrawImage(const Image& image, const RectF& dest, float opacity) {
  Gdiplus::Graphics* g = impl_->G();
  if (!g || dest.IsEmpty() || !(opacity > 0)) return;
  image.Draw(*g, impl_->Dev(dest), std::min(opacity, 1.0f));
}

void GdiPlusPainter::PushOpacity(float opacity) {
  impl_->PushLayer(Impl::Layer::Kind::Opacity, std::clamp(opacity, 0.0f, 1.0f), {}, {});
}

void GdiPlusPainter::PopOpacity() {
  auto& layers = impl_->layers;
  // Finds the innermost opacity layer; rounded clips opened above it are closed with it. For an
  // opacity layer with one clip on top, keep is 2 - 1 - 1 = 0 and both are composited.
  auto it = std::find_if(layers.rbegin(), layers.rend(),
                         [](const auto& l) { return l->kind == Impl::Layer::Kind::Opacity; });
  if (it == layers.rend()) return;
  std::size_t keep = layers.size() - 1 - static_cast<std::size_t>(it - layers.rbegin());
  while (layers.size() > keep) impl_->PopLayer();
}

}  // namespace UiEngine
