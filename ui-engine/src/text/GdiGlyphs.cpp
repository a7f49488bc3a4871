// The measurer's side of drawing: GDI and GDI+ fonts at a font's size, and glyph bitmaps at
// each pen phase, from the face that has the character.
#include "text/GdiFaces.h"

#include <algorithm>
#include <cmath>

namespace UiEngine {

HFONT GdiTextMeasurer::SizedFont(Font& f) {
  if (!(f.request.sizePx > 0)) return nullptr;
  if (!f.gdiFont) {
    LOGFONTW lf = MakeLogFont(f.face->family, -std::max(1, static_cast<int>(std::lround(f.request.sizePx))),
                              f.face->weight, f.face->italic);
    f.gdiFont.Reset(CreateFontIndirectW(&lf));
  }
  return f.gdiFont.Get();
}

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

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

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
  const double k = f.request.sizePx / std::max(1L, std::lround(f.request.sizePx));
  const MAT2 stretch{ToFixed(kGlyphPhases * k), ToFixed(0), ToFixed(0), ToFixed(k)};
  const UINT format = c > 0xFFFF ? GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX : GGO_GRAY8_BITMAP;
  const UINT code = c > 0xFFFF ? glyphIndex : static_cast<UINT>(c);
  const DWORD size = GetGlyphOutlineW(dc_.Get(), code, format, &gm, 0, nullptr, &stretch);
  if (size != GDI_ERROR && size > 0 && gm.gmBlackBoxX > 0 && gm.gmBlackBoxY > 0) {
    std::vector<std::uint8_t> raw(size);
    if (GetGlyphOutlineW(dc_.Get(), code, format, &gm, size, raw.data(), &stretch) != GDI_ERROR) {
      // Rows are padded to four bytes; levels run 0..64.
      const int w = static_cast<int>(gm.gmBlackBoxX), h = static_cast<int>(gm.gmBlackBoxY);
      const std::size_t pitch = (static_cast<std::size_t>(w) + 3) & ~static_cast<std::size_t>(3);
      if (pitch * h <= raw.size()) {
        glyph.left = gm.gmptGlyphOrigin.x;
        glyph.top = gm.gmptGlyphOrigin.y;
        glyph.width = w;
        glyph.height = h;
        glyph.coverage.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            glyph.coverage[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::min(64, static_cast<int>(raw[y * pitch + x])) * 255 / 64);
      }
    }
  }
  return &f.oversampled.emplace(c, std::move(glyph)).first->second;
}

const GdiTextMeasurer::GlyphBitmap* GdiTextMeasurer::Glyph(FontHandle font, char32_t c, int phase) {
  if (!GdiFont(font)) return nullptr;
  phase = std::clamp(phase, 0, kGlyphPhases - 1);
  Font& f = *fonts_[font.id - 1];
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
          const int col = (left + x) * kGlyphPhases + s - first;
          if (col >= 0 && col < wide.width) sum += src[col];
        }
        dst[x] = static_cast<std::uint8_t>((sum + kGlyphPhases / 2) / kGlyphPhases);
      }
    }
  }
  return &f.glyphs.emplace(key, std::move(glyph)).first->second;
}

Gdiplus::Font* GdiTextMeasurer::GdiplusFont(FontHandle font) {
  if (font.id == 0 || font.id > fonts_.size() || !EnsureGdiPlus()) return nullptr;
  Font& f = *fonts_[font.id - 1];
  if (f.gdiplusTried) return f.gdiplusFont.get();
  f.gdiplusTried = true;
  if (!(f.request.sizePx > 0)) return nullptr;
  const float size = f.request.sizePx;
  const Face& face = *f.face;
  if (face.registered && face.registered->gdiplusFamily) {
    // The private collection's face: its own style bits select it.
    const FontFileInfo& info = face.registered->info;
    int style = (info.bold ? Gdiplus::FontStyleBold : 0) | (info.italic ? Gdiplus::FontStyleItalic : 0);
    if (face.weight >= 600 && !info.bold) style |= Gdiplus::FontStyleBold;
    if (face.italic && !info.italic) style |= Gdiplus::FontStyleItalic;
    const Gdiplus::FontFamily* family = face.registered->gdiplusFamily;
    for (int tryStyle : {style, style & ~Gdiplus::FontStyleBold, style & ~Gdiplus::FontStyleItalic, 0}) {
      if (!family->IsStyleAvailable(tryStyle)) continue;
      auto gf = std::make_unique<Gdiplus::Font>(family, size, tryStyle, Gdiplus::UnitPixel);
      if (gf->GetLastStatus() == Gdiplus::Ok) {
        f.gdiplusFont = std::move(gf);
        return f.gdiplusFont.get();
      }
    }
  }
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

}  // namespace UiEngine
