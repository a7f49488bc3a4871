// Real metrics: the page's registered fonts first, then fonts of the system. Advances are
// the face's design advances scaled to the size (fractional, unhinted), cached per font, so
// measuring is cheap; the painter places each glyph at its fractional pen position using the
// glyph bitmap of the nearest phase (Glyph), so drawn text is as wide as measured text.
// Vertical metrics come from the face's design units.
// A character the chosen face lacks is measured and drawn from the first face that has it:
// the other families of the request, then the usual fonts of the system for scripts, then
// any font of the system; with none, the face's own empty box stays.
#pragma once

#include "base/Graphics.h"
#include "gdi/GdiHandles.h"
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

class Path;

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
  // c is a code point: a surrogate pair's glyph is asked for as one character.
  static constexpr int kGlyphPhases = 4;
  const GlyphBitmap* Glyph(FontHandle font, char32_t c, int phase = 0);

  // Glyphs of fonts larger than this are drawn from their outlines: a bitmap grows with the
  // square of the size (a 10,000 px glyph took 270 MB), an outline's pixels only as far as the
  // clip shows.
  static constexpr float kMaxBitmapGlyphPx = 128;
  // A glyph's outline at the font's size, its origin on the baseline at `origin` (device
  // pixels, y down), as contours for the non-zero rule (empty for a glyph without ink). False
  // for an unknown handle or a glyph GDI gives no outline of. Outlines are read once per face
  // and character.
  bool GlyphPath(FontHandle font, char32_t c, PointF origin, Path& out);

  // The GDI family of the face that draws c in this font (its own, or the fallback that has
  // it); empty for an unknown handle.
  std::wstring FamilyOf(FontHandle font, char32_t c);

 private:
  struct Face;
  struct Font;
  struct Block;
  struct Beyond;
  struct Outline;
  const Outline& OutlineOf(Face& face, char32_t c, std::uint32_t glyphIndex);
  Face* FaceFor(const FontSpec& request);
  Face* FaceForFamily(const std::wstring& family, const FontSpec& request);
  Face* FindOrMakeFace(const std::wstring& family, int weight, bool italic, const RegisteredFace* registered);
  bool FaceHas(Face& face, char32_t c);
  std::uint32_t FaceGlyphBeyond(Face& face, char32_t c);
  Block& BlockOf(Font& f, unsigned block);
  void ResolveMissing(Font& f, Block& b, unsigned block, unsigned k);
  const Beyond& BeyondOf(Font& f, char32_t c);
  std::uint8_t SourceOf(Font& f, char32_t c);
  const std::vector<Face*>& Candidates(Font& f);
  const std::vector<std::wstring>& SystemFamilies();
  Face* SystemFace(int weight, bool italic, std::size_t index);
  Font* DrawingFont(Font& f, char32_t c, std::uint32_t& glyphIndex);
  HFONT SizedFont(Font& f);
  const GlyphBitmap* Oversampled(Font& f, HFONT sized, char32_t c, std::uint32_t glyphIndex);

  std::shared_ptr<const FontRegistry> registry_;
  UniqueMemoryDc dc_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<std::unique_ptr<Font>> fonts_;
  // Fonts of fallback faces at the sizes they were needed (no handles of their own).
  std::vector<std::unique_ptr<Font>> fallbackFonts_;
  std::vector<std::wstring> systemFamilies_;
  bool systemFamiliesRead_ = false;
  struct SystemFaces {
    int weight;
    bool italic;
    std::vector<Face*> faces;  // per system family, made when a search first reaches it
  };
  std::vector<SystemFaces> systemFaces_;
};

}  // namespace UiEngine
