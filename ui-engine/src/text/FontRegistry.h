// Fonts a page brings as bytes (@font-face). Each font is made usable by GDI
// (AddFontMemResourceEx, for measuring) and by GDI+ (a private collection, for drawing), and
// a CSS family, weight and style are mapped to the face actually registered, whose names come
// from the font's own 'name' table.
#pragma once

#include "text/TextMeasurer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gdiplus {
class FontFamily;
}

namespace UiEngine {

// What a font file says about itself (the 'name', 'OS/2' and 'head' tables).
struct FontFileInfo {
  std::wstring family;             // name id 1: the family GDI registers the face under
  std::wstring subfamily;          // name id 2 ("Regular", "Bold", "Italic", "Bold Italic")
  std::wstring typographicFamily;  // name id 16, empty when absent ("Roboto" for "Roboto Light")
  std::wstring fullName;           // name id 4
  int weight = 400;                // OS/2 usWeightClass
  bool italic = false;
  bool bold = false;               // the style bit GDI+ selects the face with
};

// Parses a TrueType/OpenType font (a single font, not a collection). Nothing for bytes that
// are not one, truncated, or without a usable family name.
std::optional<FontFileInfo> ReadFontFileInfo(const void* data, std::size_t size);

// Characters beyond the BMP of a font's 'cmap' table (its format 12 subtable, Windows or
// Unicode platform): each group maps first..last to glyph, glyph + 1, ... Sorted, and empty
// for a table without such a subtable or one that does not fit in its bytes.
struct CharacterGroup {
  char32_t first = 0;
  char32_t last = 0;
  std::uint32_t glyph = 0;
};
std::vector<CharacterGroup> ReadSupplementaryCharacters(const void* cmapTable, std::size_t size);
// The glyph of a character in those groups; 0 (the empty box) when none maps it.
std::uint32_t GlyphOf(const std::vector<CharacterGroup>& groups, char32_t c);

// One registered face.
struct RegisteredFace {
  FontFileInfo info;
  // The GDI+ family of the private collection that holds it; null where GDI+ has none.
  const Gdiplus::FontFamily* gdiplusFamily = nullptr;
};

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Registers the bytes of one @font-face source under the rule's family, weight and style
  // (an empty family means the font's own family names only). The same bytes given again
  // are registered once. False when the bytes are no font we can use.
  bool AddFontFace(std::wstring_view cssFamily, int weight, FontStyle style, const void* data, std::size_t size);

  // The face for a CSS family (case-insensitive) at a weight and style, by the CSS font
  // matching rules among the faces of that family: its @font-face name, or a face's own
  // family or typographic family. Null when no registered face has that family.
  const RegisteredFace* Find(std::wstring_view cssFamily, int weight, FontStyle style) const;

  // Bumped by every registration that changes what Find answers.
  unsigned Generation() const { return generation_; }

 private:
  struct Entry;
  struct Alias {
    std::wstring family;  // lower case
    int weight;
    FontStyle style;
    const RegisteredFace* face;
  };
  void AddAlias(std::wstring_view family, int weight, FontStyle style, const RegisteredFace* face);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Alias> aliases_;
  unsigned generation_ = 0;
};

}  // namespace UiEngine
