// The measurer's side of drawing: GDI and GDI+ fonts at a font's size, and glyph bitmaps at
// each pen phase, from the face that has the character.
#include "text/GdiFaces.h"
#include "raster/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace UiEngine {

// Creates the font on first use and keeps it in f. The size is rounded to whole pixels, at least
// 1, so 13.4 px asks for a height of -13; Oversampled makes up the difference. The negated
// comparison also turns away a NaN size.
HFONT GdiTextMeasurer::SizedFont(Font& f) {
  if (!(f.request.sizePx > 0)) return nullptr;
  if (!f.gdiFont) {
    LOGFONTW lf = MakeLogFont(f.face->family, -std::max(1, static_cast<int>(std::lround(f.request.sizePx))),
                              f.face->weight, f.face->italic);
    f.gdiFont.Reset(CreateFontIndirectW(&lf));
  }
  return f.gdiFont.Get();
}

// Handle ids count from 1, and 0 means no font.
HFONT GdiTextMeasurer::GdiFont(FontHandle font) {
  if (font.id == 0 || font.id > fonts_.size()) return nullptr;
  return SizedFont(*fonts_[font.id - 1]);
}

namespace {

FIXED ToFixed(double v) {
  const long raw = std::lround(v * 65536);
  FIXED f;
  f.value = static_cast<short>(raw >> 16);
  f.fract = static_cast<WORD>(raw & 0xFFFF);
  return f;
}

// Rounds down for a positive b, where plain division rounds towards zero: FloorDiv(-1, 4) is -1,
// so columns left of the pen fall into pixel -1 rather than pixel 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Takes the font that really draws the character, with its own GDI font. A glyph without ink, or
// one GDI fails to render, is stored as an empty bitmap, so GDI isn't asked again. The returned
// pointer stays valid as the map grows, since its elements don't move.
const GdiTextMeasurer::GlyphBitmap* GdiTextMeasurer::Oversampled(Font& f, HFONT sized, char32_t c,
                                                                 std::uint32_t glyphIndex) {
  auto it = f.oversampled.find(c);
  if (it != f.oversampled.end()) return &it->second;
  // Rendered kGlyphPhases times as wide (and scaled from the whole pixel size the GDI font has
  // to the true size), so each phase is a box filter over its columns. Beyond the BMP by the
  // glyph's index, which GDI takes where it takes no such character.
  GlyphBitmap glyph;
  SelectedObject select(dc_.Get(), sized);
  GLYPHMETRICS gm{};
  // The correction from the rounded to the true size: 13.4 / 13 is about 1.031. It applies to both
  // directions, the phase factor to the width alone.
  const double k = f.request.sizePx / std::max(1L, std::lround(f.request.sizePx));
  const MAT2 stretch{ToFixed(kGlyphPhases * k), ToFixed(0), ToFixed(0), ToFixed(k)};
  const UINT format = c > 0xFFFF ? GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX : GGO_GRAY8_BITMAP;
  const UINT code = c > 0xFFFF ? glyphIndex : static_cast<UINT>(c);
  // A first call without a buffer asks for the size in bytes, a second one fills the buffer. Size
  // 0 means no bitmap, as for a space.
  const DWORD size = GetGlyphOutlineW(dc_.Get(), code, format, &gm, 0, nullptr, &stretch);
  if (size != GDI_ERROR && size > 0 && gm.gmBlackBoxX > 0 && gm.gmBlackBoxY > 0) {
    std::vector<std::uint8_t> raw(size);
    if (GetGlyphOutlineW(dc_.Get(), code, format, &gm, size, raw.data(), &stretch) != GDI_ERROR) {
      // Rows are padded to four bytes; levels run 0..64.
      const int w = static_cast<int>(gm.gmBlackBoxX), h = static_cast<int>(gm.gmBlackBoxY);
      const std::size_t pitch = (static_cast<std::size_t>(w) + 3) & ~static_cast<std::size_t>(3);
      // Checked before the copy so that no row is read past the bytes GDI delivered.
      if (pitch * h <= raw.size()) {
        glyph.left = gm.gmptGlyphOrigin.x;
        glyph.top = gm.gmptGlyphOrigin.y;
        glyph.width = w;
        glyph.height = h;
        glyph.coverage.resize(static_cast<std::size_t>(w) * h);
        // Drops the row padding and maps levels to 0..255: 64 becomes 255, and 32 becomes 127.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            glyph.coverage[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::min(64, static_cast<int>(raw[y * pitch + x])) * 255 / 64);
      }
    }
  }
  return &f.oversampled.emplace(c, std::move(glyph)).first->second;
}

// Two caches work together. The finished bitmap is kept in the requested font by character and
// phase, while the wide one is kept in the font that draws it, so every phase is made from a
// single GDI rendering. Null means a bad handle or no GDI font; a blank glyph is a bitmap of zero
// width.
const GdiTextMeasurer::GlyphBitmap* GdiTextMeasurer::Glyph(FontHandle font, char32_t c, int phase) {
  if (!GdiFont(font)) return nullptr;
  phase = std::clamp(phase, 0, kGlyphPhases - 1);
  Font& f = *fonts_[font.id - 1];
  // Unique because the phase was clamped below kGlyphPhases: each character owns a run of that
  // many keys.
  const std::uint32_t key = static_cast<std::uint32_t>(c) * kGlyphPhases + static_cast<std::uint32_t>(phase);
  auto it = f.glyphs.find(key);
  if (it != f.glyphs.end()) return &it->second;
  // From the face that has the character, at this size and on this baseline.
  std::uint32_t glyphIndex = 0;
  Font& drawing = *DrawingFont(f, c, glyphIndex);
  HFONT sized = SizedFont(drawing);
  if (!sized) return nullptr;
  const GlyphBitmap& wide = *Oversampled(drawing, sized, c, glyphIndex);
  GlyphBitmap glyph;
  if (wide.width > 0) {
    // The pen sits phase columns into its pixel: whole pixels of the shifted wide glyph.
    const int first = phase + wide.left;
    const int left = FloorDiv(first, kGlyphPhases);
    const int right = FloorDiv(first + wide.width - 1, kGlyphPhases) + 1;
    glyph.left = left;
    glyph.top = wide.top;
    glyph.width = right - left;
    glyph.height = wide.height;
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
      const std::uint8_t* src = wide.coverage.data() + static_cast<std::size_t>(y) * wide.width;
      std::uint8_t* dst = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
      for (int x = 0; x < glyph.width; ++x) {
        int sum = 0;
        for (int s = 0; s < kGlyphPhases; ++s) {
          // Maps a column of the output pixel back into the wide bitmap. Columns beyond its edges
          // count as empty, which gives the outer pixels their partial coverage.
          const int col = (left + x) * kGlyphPhases + s - first;
          if (col >= 0 && col < wide.width) sum += src[col];
        }
        // Adding half the divisor rounds to nearest: with 4 columns, a sum of 510 gives 512 / 4 =
        // 128.
        dst[x] = static_cast<std::uint8_t>((sum + kGlyphPhases / 2) / kGlyphPhases);
      }
    }
  }
  return &f.glyphs.emplace(key, std::move(glyph)).first->second;
}

// Tries the private collection, then an installed family by name, then GDI's description. The font
// remains owned by f.
Gdiplus::Font* GdiTextMeasurer::GdiplusFont(FontHandle font) {
  if (font.id == 0 || font.id > fonts_.size() || !EnsureGdiPlus()) return nullptr;
  Font& f = *fonts_[font.id - 1];
  if (f.gdiplusTried) return f.gdiplusFont.get();
  // Set before any attempt, so a failure is remembered and later calls return null at once. When
  // GDI+ itself can't start, the function has left before this point and a later call can try
  // again.
  f.gdiplusTried = true;
  if (!(f.request.sizePx > 0)) return nullptr;
  const float size = f.request.sizePx;
  const Face& face = *f.face;
  if (face.registered && face.registered->gdiplusFamily) {
    // The private collection's face: its own style bits select it.
    const FontFileInfo& info = face.registered->info;
    int style = (info.bold ? Gdiplus::FontStyleBold : 0) | (info.italic ? Gdiplus::FontStyleItalic : 0);
    // A face used as bold or italic whose file has no such bit gets the style added, so GDI+ can
    // imitate it.
    if (face.weight >= 600 && !info.bold) style |= Gdiplus::FontStyleBold;
    if (face.italic && !info.italic) style |= Gdiplus::FontStyleItalic;
    const Gdiplus::FontFamily* family = face.registered->gdiplusFamily;
    // From the full style to plainer ones: bold italic is followed by italic, then bold, then
    // regular. Giving up bold first keeps the slant where possible.
    for (int tryStyle : {style, style & ~Gdiplus::FontStyleBold, style & ~Gdiplus::FontStyleItalic, 0}) {
      if (!family->IsStyleAvailable(tryStyle)) continue;
      auto gf = std::make_unique<Gdiplus::Font>(family, size, tryStyle, Gdiplus::UnitPixel);
      if (gf->GetLastStatus() == Gdiplus::Ok) {
        f.gdiplusFont = std::move(gf);
        return f.gdiplusFont.get();
      }
    }
  }
  // A family made by name is looked up among the installed fonts, where a face registered from
  // memory isn't found.
  if (!face.registered) {
    Gdiplus::FontFamily family(face.family.c_str());
    if (family.GetLastStatus() == Gdiplus::Ok) {
      const int style = (face.weight >= 600 ? Gdiplus::FontStyleBold : 0) | (face.italic ? Gdiplus::FontStyleItalic : 0);
      auto gf = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPixel);
      if (gf->GetLastStatus() == Gdiplus::Ok) {
        f.gdiplusFont = std::move(gf);
        return f.gdiplusFont.get();
      }
    }
  }
  // A registered face GDI+ did not take, or a system font GDI+ can't name: through GDI's own
  // description of it.
  LOGFONTW lf = MakeLogFont(face.family, -std::max(1, static_cast<int>(std::lround(f.request.sizePx))), face.weight,
                            face.italic);
  auto gf = std::make_unique<Gdiplus::Font>(dc_.Get(), &lf);
  if (gf->GetLastStatus() == Gdiplus::Ok) f.gdiplusFont = std::move(gf);
  return f.gdiplusFont.get();
}

namespace {

// The inverse of ToFixed: the fraction is added for negative values too, so -1 with 0x8000 gives
// -0.5.
float FromFixed(FIXED f) { return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.0f; }
PointF FromPointFx(const POINTFX& p) { return {FromFixed(p.x), FromFixed(p.y)}; }

}  // namespace

// Outlines belong to the face and not to a size, so fonts of all sizes on a face share them. A
// failed read is stored too, with read left false.
const GdiTextMeasurer::Outline& GdiTextMeasurer::OutlineOf(Face& face, char32_t c, std::uint32_t glyphIndex) {
  // Bit 32 keeps glyph indices apart from characters: glyph 65 and the letter A (65) would
  // otherwise share a key.
  const std::uint64_t key = c > 0xFFFF ? (std::uint64_t{1} << 32 | glyphIndex) : c;
  auto it = face.outlines.find(key);
  if (it != face.outlines.end()) return it->second;
  Outline o;
  if (face.designFont) {
    SelectedObject select(dc_.Get(), face.designFont.Get());
    GLYPHMETRICS gm{};
    // FIXED holds its fraction before its whole part, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // Unhinted, because hinting fits the shape to the design size's pixel grid and that would show
    // once scaled.
    const UINT format = GGO_NATIVE | GGO_UNHINTED | (c > 0xFFFF ? GGO_GLYPH_INDEX : 0);
    const UINT code = c > 0xFFFF ? glyphIndex : static_cast<UINT>(c);
    const DWORD size = GetGlyphOutlineW(dc_.Get(), code, format, &gm, 0, nullptr, &identity);
    std::vector<BYTE> raw(size != GDI_ERROR ? size : 0);
    // Size 0 is a success without polygons, as for a space, and needs no second call.
    if (size != GDI_ERROR &&
        (size == 0 || GetGlyphOutlineW(dc_.Get(), code, format, &gm, size, raw.data(), &identity) != GDI_ERROR)) {
      o.read = true;
      // Polygons, each a header and then curve records; sizes are checked against the bytes.
      std::size_t at = 0;
      while (at + sizeof(TTPOLYGONHEADER) <= raw.size()) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, raw.data() + at, sizeof(header));
        // A record shorter than its own header would keep the loop from advancing properly, and
        // one longer than the rest would read past the buffer. Polygons already decoded are kept.
        if (header.cb < sizeof(header) || header.cb > raw.size() - at) break;
        const std::size_t end = at + header.cb;
        o.ops.push_back(Outline::Op::Move);
        o.points.push_back(FromPointFx(header.pfxStart));
        std::size_t q = at + sizeof(header);
        // The curve structure already contains one point, so its full size would overstate the
        // head; the points begin at this offset.
        constexpr std::size_t kCurveHead = offsetof(TTPOLYCURVE, apfx);
        while (q + kCurveHead <= end) {
          TTPOLYCURVE curve;
          std::memcpy(&curve, raw.data() + q, kCurveHead);
          const std::size_t n = curve.cpfx;
          if (n * sizeof(POINTFX) > end - q - kCurveHead) break;
          std::vector<PointF> pts(n);
          for (std::size_t k = 0; k < n; ++k) {
            POINTFX pf;
            std::memcpy(&pf, raw.data() + q + kCurveHead + k * sizeof(POINTFX), sizeof(pf));
            pts[k] = FromPointFx(pf);
          }
          if (curve.wType == TT_PRIM_QSPLINE) {
            // Off-curve points with the on-curve points between them implied at their middles.
            for (std::size_t k = 0; k + 1 < n; ++k) {
              const PointF to = k + 2 == n ? pts[k + 1] : PointF{(pts[k].x + pts[k + 1].x) / 2, (pts[k].y + pts[k + 1].y) / 2};
              o.ops.push_back(Outline::Op::Quad);
              o.points.push_back(pts[k]);
              o.points.push_back(to);
            }
          } else if (curve.wType == TT_PRIM_CSPLINE) {
            // Each piece takes two control points and an end point; its start is where the
            // previous piece ended.
            for (std::size_t k = 0; k + 2 < n; k += 3) {
              o.ops.push_back(Outline::Op::Cubic);
              o.points.insert(o.points.end(), {pts[k], pts[k + 1], pts[k + 2]});
            }
          } else {
            for (const PointF& p : pts) {
              o.ops.push_back(Outline::Op::Line);
              o.points.push_back(p);
            }
          }
          q += kCurveHead + n * sizeof(POINTFX);
        }
        // Polygons are closed without repeating the start point, so the closing edge has to be
        // asked for.
        o.ops.push_back(Outline::Op::Close);
        at = end;
      }
    }
  }
  return face.outlines.emplace(key, std::move(o)).first->second;
}

// Appends to out and leaves it untouched when returning false. True with nothing added means a
// glyph without ink.
bool GdiTextMeasurer::GlyphPath(FontHandle font, char32_t c, PointF origin, Path& out) {
  if (font.id == 0 || font.id > fonts_.size()) return false;
  Font& f = *fonts_[font.id - 1];
  if (!(f.request.sizePx > 0)) return false;
  std::uint32_t glyphIndex = 0;
  Font& drawing = *DrawingFont(f, c, glyphIndex);
  const Outline& o = OutlineOf(*drawing.face, c, glyphIndex);
  if (!o.read) return false;
  // The outline comes from the drawing font's face but the size from the requested font. At 32 px
  // and 2048 units per em the scale is 1/64, so a point 1024 units up lands 16 px above the
  // origin; y is subtracted because outlines grow upwards and the page downwards.
  const float s = f.request.sizePx / static_cast<float>(drawing.face->unitsPerEm);
  auto at = [&](std::size_t k) { return PointF{origin.x + o.points[k].x * s, origin.y - o.points[k].y * s}; };
  // Walks the points in step with the operations, so each case must advance by exactly the number
  // of points OutlineOf stored for it.
  std::size_t k = 0;
  for (Outline::Op op : o.ops) {
    switch (op) {
      case Outline::Op::Move: out.MoveTo(at(k)); k += 1; break;
      case Outline::Op::Line: out.LineTo(at(k)); k += 1; break;
      case Outline::Op::Quad: out.QuadTo(at(k), at(k + 1)); k += 2; break;
      case Outline::Op::Cubic: out.CubicTo(at(k), at(k + 1), at(k + 2)); k += 3; break;
      case Outline::Op::Close: out.Close(); break;
    }
  }
  return true;
}

}  // namespace UiEngine
