/*
 * Keeps its own clip, translation and save stack, and replays them on the inner painter only when
 * that painter has to draw. Each change of state takes a new version number, which Sync compares
 * with the one last replayed, so clips followed by direct fills alone cost the inner painter
 * nothing. Fill writes pixels itself and knows only a rectangular clip, so Direct() rules it out
 * under a round clip or inside an opacity layer. Within a layer, state changes are passed on at
 * once and Sync does nothing. The inner painter must draw into the same surface for the two
 * outputs to stack in call order.
 */
#include "render/FastPainter.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::render {

namespace {
RectF Offset(const RectF& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

// Premultiplied source over premultiplied destination, 8 bits per channel.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
  std::uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  // Red and blue share one word, alpha and green another, so two channels are scaled per multiply.
  // The two steps below divide by 255 with rounding: a channel of 200 under inv 127 gives 25400,
  // then (25400 + 128 + 99) >> 8 = 100.
  std::uint32_t inv = 255 - a;
  std::uint32_t rb = (dst & 0x00FF00FF) * inv;
  std::uint32_t ag = ((dst >> 8) & 0x00FF00FF) * inv;
  rb = ((rb + 0x00800080 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  ag = ((ag + 0x00800080 + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  // A plain add works only while no source channel exceeds the source alpha; a larger one would
  // carry into the channel above it.
  return src + (rb | (ag << 8));
}

inline std::uint32_t Premultiplied(Color c, float coverage) {
  // Coverage scales alpha first and the colour channels follow the scaled alpha, so opaque white
  // at coverage 0.5 becomes 128 in all four channels.
  float a = c.A() * coverage;
  std::uint32_t ai = static_cast<std::uint32_t>(a + 0.5f);
  if (ai == 0) return 0;
  auto ch = [&](std::uint8_t v) { return static_cast<std::uint32_t>(v * a / 255.0f + 0.5f); };
  return ai << 24 | ch(c.R()) << 16 | ch(c.G()) << 8 | ch(c.B());
}

// Length of [a0, a1] that lies inside pixel p. For 2.25 to 5.5, pixel 2 gives 0.75, pixel 3 gives
// 1 and pixel 5 gives 0.5.
float Overlap(float a0, float a1, int p) {
  return std::max(0.0f, std::min(a1, static_cast<float>(p + 1)) - std::max(a0, static_cast<float>(p)));
}
}  // namespace

FastPainter::FastPainter(Painter& inner, DibSurface& surface) : inner_(inner), surface_(surface) {
  // These bounds are taken as device coordinates while tx and ty start at 0, so the inner painter
  // must have no translation of its own at this point. Later clips only intersect with this one,
  // which keeps Fill within the surface.
  state_.clip = inner.ClipBounds().Intersect(
      {0, 0, static_cast<float>(surface.Width()), static_cast<float>(surface.Height())});
  state_.version = 0;
}

FastPainter::~FastPainter() {
  // Undoes the one Save that Sync leaves open, so the inner painter gets back the clip and
  // translation it came with.
  if (innerSaved_) inner_.Restore();
}

void FastPainter::Sync() {
  if (layers_ > 0) return;  // kept in step call by call
  // Version 0 is the initial state and needs no Save. Going back to it after a replay still takes
  // the path below, because innerVersion_ then differs.
  if (innerVersion_ == state_.version && (innerSaved_ || state_.version == 0)) return;
  // The inner painter holds at most one replayed state: the old one is dropped and the new one
  // built from scratch.
  if (innerSaved_) inner_.Restore();
  inner_.Save();
  innerSaved_ = true;
  // Clips are stored in device coordinates, so they must be replayed before the translation is
  // applied.
  inner_.ClipRect(state_.clip);
  for (const auto& r : state_.rounds) inner_.ClipRoundRect(r.rect, r.radii);
  if (state_.tx != 0 || state_.ty != 0) inner_.Translate(state_.tx, state_.ty);
  innerVersion_ = state_.version;
}

// Inside an opacity layer everything is drawn by the painter behind, so its clip calls go
// to it at once, balanced within the layer, instead of being replayed later.
void FastPainter::Save() {
  saved_.push_back(state_);
  if (layers_ > 0) inner_.Save();
}

void FastPainter::Restore() {
  if (saved_.empty()) return;
  // The old version number comes back with the state. If the inner painter was synced at version 3
  // and a nested clip made version 4 without an inner draw, the next Sync finds 3 again and
  // replays nothing.
  state_ = std::move(saved_.back());
  saved_.pop_back();
  if (layers_ > 0) {
    inner_.Restore();
    innerVersion_ = state_.version;
  }
}

void FastPainter::ClipRect(const RectF& rect) {
  state_.clip = state_.clip.Intersect(Offset(rect, state_.tx, state_.ty));
  // Numbers are handed out in sequence, even after a Restore, so two different states don't share
  // one.
  state_.version = nextVersion_++;
  if (layers_ > 0) {
    inner_.ClipRect(rect);
    innerVersion_ = state_.version;
  }
}

void FastPainter::ClipRoundRect(const RectF& rect, const Radii& radii) {
  if (radii.IsZero()) return ClipRect(rect);
  RectF device = Offset(rect, state_.tx, state_.ty);
  // The bounding rectangle narrows the plain clip too, which keeps ClipBounds and the culling
  // based on it tight; the curve itself lives in rounds and turns direct drawing off.
  state_.clip = state_.clip.Intersect(device);
  state_.rounds.push_back({device, radii});
  state_.version = nextVersion_++;
  if (layers_ > 0) {
    inner_.ClipRoundRect(rect, radii);
    innerVersion_ = state_.version;
  }
}

void FastPainter::Translate(float dx, float dy) {
  state_.tx += dx;
  state_.ty += dy;
  state_.version = nextVersion_++;
  if (layers_ > 0) {
    inner_.Translate(dx, dy);
    innerVersion_ = state_.version;
  }
}

RectF FastPainter::ClipBounds() const { return Offset(state_.clip, -state_.tx, -state_.ty); }

void FastPainter::Fill(RectF device, Color color) {
  RectF r = device.Intersect(state_.clip);
  if (r.IsEmpty() || color.IsTransparent()) return;
  // Rounded outward so partly covered pixels are included: 2.25 to 5.5 visits columns 2 to 5.
  int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
  int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
  int x1 = std::min(surface_.Width(), static_cast<int>(std::ceil(r.Right())));
  int y1 = std::min(surface_.Height(), static_cast<int>(std::ceil(r.Bottom())));
  if (x0 >= x1 || y0 >= y1) return;
  std::uint32_t full = Premultiplied(color, 1);
  std::uint32_t* pixels = surface_.Pixels();
  int stride = surface_.Width();
  // Edge columns may be partly covered; everything between them fully.
  float leftCover = Overlap(r.x, r.Right(), x0), rightCover = Overlap(r.x, r.Right(), x1 - 1);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    float cy = Overlap(r.y, r.Bottom(), y);
    // The 0.999 threshold takes nearly full coverage as full, so small float errors don't force
    // blending.
    if (cy >= 0.999f) {
      int a = x0, b = x1;
      if (leftCover < 0.999f) {
        row[x0] = Over(Premultiplied(color, leftCover), row[x0]);
        ++a;
      }
      // In a rectangle one pixel wide both edges are the same column; a has already passed it, so
      // it isn't blended twice.
      if (rightCover < 0.999f && x1 - 1 >= a) {
        row[x1 - 1] = Over(Premultiplied(color, rightCover), row[x1 - 1]);
        --b;
      }
      if ((full >> 24) == 255) std::fill(row + a, row + b, full);
      else
        for (int x = a; x < b; ++x) row[x] = Over(full, row[x]);
    } else {
      for (int x = x0; x < x1; ++x) {
        // Coverage in a partly covered row is the product of both axes: half a row and 0.75 of a
        // column give 0.375.
        float c = cy * Overlap(r.x, r.Right(), x);
        std::uint32_t src = Premultiplied(color, c);
        if (src) row[x] = Over(src, row[x]);
      }
    }
  }
}

template <class F>
void FastPainter::Band(const RectF& band, F draw) {
  // Tested before Sync, so a band outside the clip doesn't touch the inner painter.
  RectF device = Offset(band, state_.tx, state_.ty).Intersect(state_.clip);
  if (device.IsEmpty()) return;
  Sync();
  // The band's clip sits on its own Save level above the synced state, so innerVersion_ stays true
  // afterwards.
  inner_.Save();
  inner_.ClipRect(band);
  draw();
  inner_.Restore();
}

void FastPainter::FillRect(const RectF& rect, const Brush& brush) {
  if (rect.IsEmpty() || brush.IsInvisible()) return;
  if (Direct() && brush.kind == Brush::Kind::Solid) return Fill(Offset(rect, state_.tx, state_.ty), brush.color);
  Sync();
  inner_.FillRect(rect, brush);
}

void FastPainter::FillRoundRect(const RectF& rect, const Radii& radiiIn, const Brush& brush) {
  if (rect.IsEmpty() || brush.IsInvisible()) return;
  if (radiiIn.IsZero()) return FillRect(rect, brush);
  Radii radii = radiiIn.FittedTo(rect);
  // Both limits are rounded toward the middle to whole coordinates, so under a whole translation
  // the bands and the middle meet at a pixel edge. With y 10.4, height 50 and radii of 8 the
  // middle runs from 19 to 52.
  float top = std::ceil(rect.y + std::max(radii.topLeft.y, radii.topRight.y));
  float bottom = std::floor(rect.Bottom() - std::max(radii.bottomLeft.y, radii.bottomRight.y));
  if (!Direct() || brush.kind != Brush::Kind::Solid || bottom <= top) {
    Sync();
    inner_.FillRoundRect(rect, radiiIn, brush);
    return;
  }
  // Curved ends by the painter behind, the straight middle here.
  Band({rect.x - 1, rect.y - 1, rect.width + 2, top - rect.y + 1}, [&] { inner_.FillRoundRect(rect, radiiIn, brush); });
  // Each band reaches one unit past the outer edges to leave room for antialiasing. The whole
  // shape is drawn in both, and the clip keeps only its end.
  Band({rect.x - 1, bottom, rect.width + 2, rect.Bottom() - bottom + 1},
       [&] { inner_.FillRoundRect(rect, radiiIn, brush); });
  Fill(Offset({rect.x, top, rect.width, bottom - top}, state_.tx, state_.ty), brush.color);
}

void FastPainter::StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) {
  Sync();
  inner_.StrokeRoundRect(rect, radii, width, color);
}

void FastPainter::DrawBorders(const RectF& box, const Radii& radiiIn, const Borders& b) {
  if (box.IsEmpty()) return;
  const BorderSide* sides[4] = {&b.top, &b.right, &b.bottom, &b.left};
  bool plain = Direct();
  for (const BorderSide* s : sides)
    if (s->IsVisible() && s->style != BorderStyle::Solid) plain = false;
  if (!plain) {
    Sync();
    inner_.DrawBorders(box, radiiIn, b);
    return;
  }
  auto width = [](const BorderSide& s) { return s.IsVisible() ? s.width : 0.0f; };
  float tw = width(b.top), rw = width(b.right), bw = width(b.bottom), lw = width(b.left);
  if (radiiIn.IsZero()) {
    // Top and bottom take the full width and the sides fill only the height between them, so
    // translucent borders don't blend twice at the corners.
    if (tw > 0) Fill(Offset({box.x, box.y, box.width, tw}, state_.tx, state_.ty), b.top.color);
    if (bw > 0) Fill(Offset({box.x, box.Bottom() - bw, box.width, bw}, state_.tx, state_.ty), b.bottom.color);
    float midTop = box.y + tw, midHeight = box.height - tw - bw;
    if (midHeight > 0) {
      if (lw > 0) Fill(Offset({box.x, midTop, lw, midHeight}, state_.tx, state_.ty), b.left.color);
      if (rw > 0) Fill(Offset({box.Right() - rw, midTop, rw, midHeight}, state_.tx, state_.ty), b.right.color);
    }
    return;
  }
  Radii radii = radiiIn.FittedTo(box);
  // The border widths count as well as the radii, so the horizontal borders fall entirely within
  // the bands.
  float top = std::ceil(box.y + std::max({radii.topLeft.y, radii.topRight.y, tw}));
  float bottom = std::floor(box.Bottom() - std::max({radii.bottomLeft.y, radii.bottomRight.y, bw}));
  if (bottom <= top) {
    Sync();
    inner_.DrawBorders(box, radiiIn, b);
    return;
  }
  Band({box.x - 1, box.y - 1, box.width + 2, top - box.y + 1}, [&] { inner_.DrawBorders(box, radiiIn, b); });
  Band({box.x - 1, bottom, box.width + 2, box.Bottom() - bottom + 1}, [&] { inner_.DrawBorders(box, radiiIn, b); });
  if (lw > 0) Fill(Offset({box.x, top, lw, bottom - top}, state_.tx, state_.ty), b.left.color);
  if (rw > 0) Fill(Offset({box.Right() - rw, top, rw, bottom - top}, state_.tx, state_.ty), b.right.color);
}

void FastPainter::DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) {
  Sync();
  inner_.DrawBoxShadow(borderBox, radii, shadow);
}

void FastPainter::DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF origin, Color color,
                              TextDecoration decoration, float letterSpacing) {
  Sync();
  inner_.DrawTextRun(font, text, length, origin, color, decoration, letterSpacing);
}

void FastPainter::DrawImage(const Image& image, const RectF& dest, float opacity) {
  Sync();
  inner_.DrawImage(image, dest, opacity);
}

void FastPainter::PushOpacity(float opacity) {
  // Must come before ++layers_, because Sync returns at once inside a layer and the layer would
  // start with a stale clip.
  Sync();
  inner_.PushOpacity(opacity);
  ++layers_;
}

void FastPainter::PopOpacity() {
  if (layers_ == 0) return;
  inner_.PopOpacity();
  --layers_;
}

}  // namespace UiEngine::render
