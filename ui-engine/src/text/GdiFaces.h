// What the measurer keeps of faces and fonts, for its measuring (GdiTextMeasurer.cpp) and its
// glyphs (GdiGlyphs.cpp).
#pragma once

#include "gdi/GdiHandles.h"
#include "gdi/GdiPlus.h"
#include "text/GdiTextMeasurer.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace UiEngine {

// A GDI font of the family at a height (negative: the em size), weight and style.
inline LOGFONTW MakeLogFont(const std::wstring& family, int height, int weight, bool italic) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  family.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

// A glyph's outline in its face's design units (one unit a pixel of the design font), y up
// from the baseline: TrueType's lines and quadratic pieces (cubic ones for other outlines).
struct GdiTextMeasurer::Outline {
  enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
  std::vector<Op> ops;
  std::vector<PointF> points;  // one per Move and Line, two per Quad, three per Cubic
  bool read = false;           // GDI gave an outline (an empty one for a glyph without ink)
};

// One face (family, weight, style) measured once at its design size; advances of a size are
// the design advances scaled.
struct GdiTextMeasurer::Face {
  std::wstring family;
  std::wstring familyLower;
  int weight = 400;
  bool italic = false;
  const RegisteredFace* registered = nullptr;
  UniqueFont designFont;
  int unitsPerEm = 2048;
  float ascent = 0, descent = 0, lineGap = 0;
  float underlinePosition = 0, underlineSize = 0, strikeoutPosition = 0, strikeoutSize = 0;
  // Which characters of a block of 256 the face has, filled on first use.
  std::unordered_map<unsigned, std::bitset<256>> coverage;
  // Beyond the BMP: the groups of the face's own character map, read when first needed.
  std::vector<CharacterGroup> beyond;
  bool beyondRead = false;
  // Outlines of the glyphs drawn larger than bitmaps go, by character (by glyph index with
  // bit 32 set beyond the BMP).
  std::unordered_map<std::uint64_t, Outline> outlines;
};

// Advances of one block of 256 UTF-16 units at a font's size. A face that has the whole block
// needs nothing else; otherwise source tells, per character, which font draws it.
struct GdiTextMeasurer::Block {
  std::array<float, 256> widths{};
  // 0: the font's own face (it has the character, or nobody does); n: fallbacks[n - 1];
  // kUnresolved: the face lacks it and no other was looked for yet. Null when all are 0.
  std::unique_ptr<std::array<std::uint8_t, 256>> source;
  int unresolved = 0;
};

// A character beyond the BMP, as measured and drawn.
struct GdiTextMeasurer::Beyond {
  float advance = 0;
  std::uint32_t glyph = 0;  // in the face of source
  std::uint8_t source = 0;  // as Block::source
};

struct GdiTextMeasurer::Font {
  FontSpec request;
  Face* face = nullptr;
  bool fallback = false;  // drawn for another font: looks for no fallbacks of its own
  UniqueFont gdiFont;  // at the whole pixel size nearest the font's; glyphs are scaled from it
  // Advances at the font's size per block of 256 UTF-16 units, filled on first use.
  std::unordered_map<unsigned, Block> blocks;
  std::unordered_map<char32_t, Beyond> beyond;
  // The faces to look in for a character the face lacks, in order; made when first needed.
  std::vector<Face*> candidates;
  bool candidatesMade = false;
  std::vector<Font*> fallbacks;  // fonts of other faces at this size, in the order first needed
  std::unordered_map<char32_t, GlyphBitmap> oversampled;  // kGlyphPhases columns per pixel
  std::unordered_map<std::uint32_t, GlyphBitmap> glyphs;  // per character and phase
  std::unique_ptr<Gdiplus::Font> gdiplusFont;
  bool gdiplusTried = false;
  ResolvedFont resolved;
};

}  // namespace UiEngine
