// Real metrics: the page's registered fonts first, then fonts of the system. Advances are
// those of the grid-fitted glyphs at the font's whole pixel size, cached per font, so
// measuring is cheap; the painter draws the same glyphs (Glyph) at these advances. Vertical
// metrics come from the face's design units.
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

  FontHandle GetFont(const FontSpec& spec) override;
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

  // A glyph's antialiased coverage (0..255, rows top-down) at the font's size; left and top
  // place its first pixel relative to the pen position on the baseline (top is up). Cached
  // per font. Null for an unknown handle; empty for a glyph with no ink (a space).
  struct GlyphBitmap {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
  };
  const GlyphBitmap* Glyph(FontHandle font, wchar_t c);

 private:
  struct Face;
  struct Font;
  Face* FaceFor(const FontSpec& spec);
  Face* FindOrMakeFace(const std::wstring& family, int weight, bool italic, const RegisteredFace* registered);

  std::shared_ptr<const FontRegistry> registry_;
  UniqueMemoryDc dc_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<std::unique_ptr<Font>> fonts_;
};

}  // namespace UiEngine
