// Real metrics: the page's registered fonts first, then fonts of the system. Advances are
// the face's design advances scaled to the size (fractional, unhinted), cached per font, so
// measuring is cheap; the painter places each glyph at its fractional pen position using the
// glyph bitmap of the nearest phase (Glyph), so drawn text is as wide as measured text.
// Vertical metrics come from the face's design units.
#pragma once

#include "paint/GdiHandles.h"
#include "text/FontRegistry.h"
#include "text/TextMeasurer.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Font;
}

namespace UiEngine {

class GdiTextMeasurer : public TextMeasurer {
 public:
  // registry may be null: system fonts only.
  explicit GdiTextMeasurer(std::shared_ptr<const FontRegistry> registry = nullptr);
  ~GdiTextMeasurer() override;

  FontHandle GetFont(const FontSpec& request) override;
  FontMetrics Metrics(FontHandle font) override;
  void Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) override;

  // What a handle resolved to, for drawing.
  struct ResolvedFont {
    std::wstring family;  // the face's GDI family name
    int weight = 400;
    bool italic = false;
    float sizePx = 16;
    bool registered = false;  // from the registry (else a system font)
  };
  const ResolvedFont* Resolve(FontHandle font) const;
  // A GDI+ font of that face and size for drawing; null when GDI+ can't make one.
  Gdiplus::Font* GdiplusFont(FontHandle font);
  // A GDI font at the handle's size (lfHeight = -size), owned by the measurer.
  HFONT GdiFont(FontHandle font);

  // A glyph's antialiased coverage (0..255, rows top-down) at the font's size, drawn with the
  // pen phase/kGlyphPhases of a pixel right of a pixel's left edge; left and top place its
  // first pixel relative to that pixel on the baseline (top is up). Cached per font and
  // phase. Null for an unknown handle; empty for a glyph with no ink (a space).
  struct GlyphBitmap {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
  };
  static constexpr int kGlyphPhases = 4;
  const GlyphBitmap* Glyph(FontHandle font, wchar_t c, int phase = 0);

 private:
  struct Face;
  struct Font;
  Face* FaceFor(const FontSpec& request);
  const GlyphBitmap* Oversampled(Font& f, HFONT sized, wchar_t c);
  Face* FindOrMakeFace(const std::wstring& family, int weight, bool italic, const RegisteredFace* registered);

  std::shared_ptr<const FontRegistry> registry_;
  UniqueMemoryDc dc_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<std::unique_ptr<Font>> fonts_;
};

}  // namespace UiEngine
