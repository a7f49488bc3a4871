/*
 * Measures text with GDI, reading metrics in a face's design units and scaling them to the
 * requested pixel size. GetFont turns a request into a Font, a Face at one size, and hands out its
 * position plus one as the handle that the other calls take. Advances then reads widths from
 * caches filled on demand, by blocks of 256 for characters up to U+FFFF and one by one above that.
 * A character the face lacks goes through SourceOf, which picks a fallback Font and names it by a
 * one-byte number. The methods select fonts into one shared DC, and faces and fonts live until the
 * destructor, so raw pointers between them stay valid.
 */
#include "text/GdiTextMeasurer.h"

#include "text/GdiFaces.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cwctype>
#include <map>
#include <unordered_map>

namespace UiEngine {
namespace {

std::wstring Lower(std::wstring_view s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// Being called at all proves that the family exists, so the first call records it and returns 0 to
// end the enumeration.
int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Answers are kept for the whole process and shared by all measurers, misses included. The key is
// lower-cased because GDI matches family names without regard to case.
bool SystemHasFamily(HDC dc, const std::wstring& family) {
  static std::map<std::wstring, bool> known;  // the system's fonts don't change under us
  std::wstring key = Lower(family);
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  bool found = false;
  // An empty name would make GDI enumerate every family and so count as found; a name of
  // LF_FACESIZE characters or more has no room for its terminator.
  if (!family.empty() && family.size() < LF_FACESIZE) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    family.copy(lf.lfFaceName, LF_FACESIZE - 1);
    EnumFontFamiliesExW(dc, &lf, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
  }
  known.emplace(key, found);
  return found;
}

// Controls, zero-width marks, surrogate halves and noncharacters: no font is looked for.
bool WantsFallback(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if ((c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF) return false;
  // True for the last two code points of a plane, whatever the plane: U+FFFF and U+1FFFE both mask
  // to 0xFFFE, while U+FFFD gives 0xFFFC and passes.
  return (c & 0xFFFE) != 0xFFFE;
}

int CALLBACK NoteSystemFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM out) {
  // Outline fonts only (GetGlyphOutlineW draws no others); symbol fonts map no text.
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(tm);
  // OpenType fonts with PostScript outlines don't carry TRUETYPE_FONTTYPE, so the flags are
  // checked as well. Names starting with @ are the rotated variants for vertical text.
  const bool outline = (type & TRUETYPE_FONTTYPE) || (ntm->ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE));
  if (outline && lf->lfCharSet != SYMBOL_CHARSET && lf->lfFaceName[0] != L'@')
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(lf->lfFaceName);
  // Non-zero goes on to the next font; NoteFamily stops at the first instead.
  return 1;
}

constexpr std::uint8_t kUnresolved = 0xFF;  // a character the face lacks, not yet looked up
// Sources are stored as 1 to 254, with 0 for the font's own face, so no fallback's number can
// collide with kUnresolved.
constexpr std::size_t kMaxFallbacks = 254;

}  // namespace

GdiTextMeasurer::GdiTextMeasurer(std::shared_ptr<const FontRegistry> registry)
    : registry_(std::move(registry)), dc_(CreateCompatibleDC(nullptr)) {}

GdiTextMeasurer::~GdiTextMeasurer() {
  // Fonts go before the DC they were measured on.
  fonts_.clear();
  fallbackFonts_.clear();
  faces_.clear();
}

// Returns the one Face for this exact combination, making it on first use. The family is compared
// with its case, so two spellings give two faces; familyLower is there to recognise them as the
// same family. The pointer survives growth of faces_, since each Face is allocated on its own.
GdiTextMeasurer::Face* GdiTextMeasurer::FindOrMakeFace(const std::wstring& family, int weight, bool italic,
                                                       const RegisteredFace* registered) {
  for (auto& f : faces_)
    if (f->family == family && f->weight == weight && f->italic == italic && f->registered == registered)
      return f.get();
  auto face = std::make_unique<Face>();
  face->family = family;
  face->familyLower = Lower(family);
  face->weight = weight;
  face->italic = italic;
  face->registered = registered;
  // A negative height sets the em size in pixels. At 2048 px one pixel equals one design unit of a
  // 2048-unit face, so GDI's whole-number metrics lose nothing to rounding.
  LOGFONTW lf = MakeLogFont(family, -2048, weight, italic);
  face->designFont.Reset(CreateFontIndirectW(&lf));
  OUTLINETEXTMETRICW otm{};
  otm.otmSize = sizeof(otm);
  bool outline = false;
  if (face->designFont) {
    // The selection is confined to this block so that the font is out of the DC before Reset
    // replaces it below; GDI won't delete a font that is still selected.
    SelectedObject select(dc_.Get(), face->designFont.Get());
    outline = GetOutlineTextMetricsW(dc_.Get(), sizeof(otm), &otm) != 0;
    // The first font may only serve to learn the em size. For a face of 1000 units the height
    // becomes -1000 and the font is made again, so that its pixels are design units too.
    if (outline && otm.otmEMSquare > 16 && otm.otmEMSquare != 2048) {
      face->unitsPerEm = static_cast<int>(otm.otmEMSquare);
      lf.lfHeight = -face->unitsPerEm;
    } else {
      // Also reached with an em of exactly 2048, where the first font already fits and outline
      // stays true. An em of 16 or less sends the face to the plain text metrics below.
      outline = outline && otm.otmEMSquare > 16;
    }
  }
  if (lf.lfHeight != -2048) {
    face->designFont.Reset(CreateFontIndirectW(&lf));
    SelectedObject select(dc_.Get(), face->designFont.Get());
    outline = GetOutlineTextMetricsW(dc_.Get(), sizeof(otm), &otm) != 0;
  }
  if (outline) {
    face->ascent = static_cast<float>(otm.otmTextMetrics.tmAscent);
    face->descent = static_cast<float>(otm.otmTextMetrics.tmDescent);
    face->lineGap = static_cast<float>(otm.otmTextMetrics.tmExternalLeading);
    // GDI gives the underscore position with y up, negative below the baseline. Negated, it is a
    // distance downwards: -200 becomes 200. The strikeout position keeps its sign and is a
    // distance upwards.
    face->underlinePosition = static_cast<float>(-otm.otmsUnderscorePosition);
    face->underlineSize = static_cast<float>(otm.otmsUnderscoreSize);
    face->strikeoutPosition = static_cast<float>(otm.otmsStrikeoutPosition);
    face->strikeoutSize = static_cast<float>(otm.otmsStrikeoutSize);
  } else {
    TEXTMETRICW tm{};
    if (face->designFont) {
      SelectedObject select(dc_.Get(), face->designFont.Get());
      GetTextMetricsW(dc_.Get(), &tm);
    }
    face->ascent = static_cast<float>(tm.tmAscent);
    face->descent = static_cast<float>(tm.tmDescent);
    face->lineGap = static_cast<float>(tm.tmExternalLeading);
    // Without outline metrics the lines are derived: a descent of 400 puts the underline 200 below
    // the baseline, and an em of 2048 makes it 128 thick. If no font could be made, tm is all
    // zeros and so are ascent and descent.
    face->underlinePosition = face->descent / 2;
    face->underlineSize = face->unitsPerEm / 16.0f;
    face->strikeoutPosition = face->ascent / 3;
    face->strikeoutSize = face->underlineSize;
  }
  faces_.push_back(std::move(face));
  return faces_.back().get();
}

// Tries the registry, then the generic CSS names, then an installed family of that name. Null
// means that the family isn't available and the caller should go on to its next choice.
GdiTextMeasurer::Face* GdiTextMeasurer::FaceForFamily(const std::wstring& family, const FontSpec& request) {
  const bool italic = request.style == FontStyle::Italic;
  if (registry_) {
    if (const RegisteredFace* r = registry_->Find(family, request.weight, request.style)) {
      // Bold or italic the face lacks is synthesised, as CSS does.
      const bool synthItalic = italic && !r->info.italic;
      // A request for 700 on a registered 400 face asks GDI for 700, which emboldens it. A
      // registered 600 face stays at 600, and a request for 500 on a 400 face stays at 400.
      const int weight = request.weight >= 600 && r->info.weight < 600 ? 700 : r->info.weight;
      return FindOrMakeFace(r->info.family, weight, r->info.italic || synthItalic, r);
    }
  }
  const std::wstring lower = Lower(family);
  const wchar_t* const* candidates = nullptr;
  static const wchar_t* const sans[] = {L"Segoe UI", L"Arial", L"Tahoma", L"Microsoft Sans Serif", nullptr};
  static const wchar_t* const serif[] = {L"Times New Roman", L"Georgia", nullptr};
  static const wchar_t* const mono[] = {L"Consolas", L"Courier New", L"Lucida Console", nullptr};
  if (lower == L"sans-serif" || lower == L"system-ui" || lower == L"ui-sans-serif")
    candidates = sans;
  else if (lower == L"serif" || lower == L"ui-serif")
    candidates = serif;
  else if (lower == L"monospace" || lower == L"ui-monospace")
    candidates = mono;
  if (candidates) {
    for (const wchar_t* const* c = candidates; *c; ++c)
      if (SystemHasFamily(dc_.Get(), *c)) return FindOrMakeFace(*c, request.weight, italic, nullptr);
    // A generic name ends here even when none of its candidates is installed; it is never looked
    // up as a literal family name.
    return nullptr;
  }
  if (SystemHasFamily(dc_.Get(), family)) return FindOrMakeFace(family, request.weight, italic, nullptr);
  return nullptr;
}

// Never returns null, which GetFont relies on when it reads the face. The last resort therefore
// skips the check that the family exists.
GdiTextMeasurer::Face* GdiTextMeasurer::FaceFor(const FontSpec& request) {
  const bool italic = request.style == FontStyle::Italic;
  for (const std::wstring& family : request.families)
    if (Face* face = FaceForFamily(family, request)) return face;
  // Nothing of the list exists: the system's user-interface font.
  static const wchar_t* const fallback[] = {L"Segoe UI", L"Tahoma", L"Arial", L"Microsoft Sans Serif"};
  for (const wchar_t* f : fallback)
    if (SystemHasFamily(dc_.Get(), f)) return FindOrMakeFace(f, request.weight, italic, nullptr);
  LOGFONTW gui{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
  return FindOrMakeFace(gui.lfFaceName, request.weight, italic, nullptr);
}

FontHandle GdiTextMeasurer::GetFont(const FontSpec& request) {
  // An equal request gets its earlier handle back, so the block caches of that Font are shared by
  // everyone who asks for it.
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i]->request == request) return FontHandle{static_cast<std::uint32_t>(i + 1)};
  auto font = std::make_unique<Font>();
  font->request = request;
  // Written as a negated comparison so that NaN fails it too. Such sizes, and infinite ones,
  // become 0, for which Advances reports zero widths.
  if (!(font->request.sizePx > 0) || !std::isfinite(font->request.sizePx)) font->request.sizePx = 0;
  font->face = FaceFor(request);
  font->resolved = ResolvedFont{font->face->family, font->face->weight, font->face->italic, font->request.sizePx,
                                font->face->registered != nullptr};
  fonts_.push_back(std::move(font));
  return FontHandle{static_cast<std::uint32_t>(fonts_.size())};
}

const GdiTextMeasurer::ResolvedFont* GdiTextMeasurer::Resolve(FontHandle font) const {
  // Handle 0 is never given out and stands for no font. Fonts are not removed before the
  // destructor, so the pointer returned stays good as more are added.
  if (font.id == 0 || font.id > fonts_.size()) return nullptr;
  return &fonts_[font.id - 1]->resolved;
}

FontMetrics GdiTextMeasurer::Metrics(FontHandle font) {
  FontMetrics m;
  if (font.id == 0 || font.id > fonts_.size()) return m;
  const Font& f = *fonts_[font.id - 1];
  // Pixels per design unit: at 16 px on a 2048-unit em, an ascent of 1854 comes to about 14.48 px.
  const float s = f.request.sizePx / static_cast<float>(f.face->unitsPerEm);
  m.ascent = f.face->ascent * s;
  m.descent = f.face->descent * s;
  m.lineGap = f.face->lineGap * s;
  m.underlineOffset = f.face->underlinePosition * s;
  // Small sizes would give a line thinner than a pixel: 150 units at 12 px on a 2048 em is 0.88,
  // raised to 1.
  m.underlineThickness = std::max(f.face->underlineSize * s, 1.0f);
  m.strikeoutOffset = f.face->strikeoutPosition * s;
  return m;
}

// One GDI call answers for 256 characters and the result is kept per face, so sizes share it.
// U+0416 is bit 0x16 of block 0x04. A face without a GDI font counts as having nothing.
bool GdiTextMeasurer::FaceHas(Face& face, char32_t c) {
  if (!face.designFont) return false;
  if (c > 0xFFFF) return FaceGlyphBeyond(face, c) != 0;
  const unsigned block = static_cast<unsigned>(c) >> 8;
  auto it = face.coverage.find(block);
  if (it == face.coverage.end()) {
    std::bitset<256> has;
    wchar_t chars[256];
    WORD indices[256];
    for (unsigned k = 0; k < 256; ++k) chars[k] = static_cast<wchar_t>(block << 8 | k);
    SelectedObject select(dc_.Get(), face.designFont.Get());
    if (GetGlyphIndicesW(dc_.Get(), chars, 256, indices, GGI_MARK_NONEXISTING_GLYPHS) == 256) {
      for (unsigned k = 0; k < 256; ++k) has[k] = indices[k] != 0xFFFF;
    } else {
      has.set();  // GDI can't tell: the face draws what it draws
    }
    it = face.coverage.emplace(block, has).first;
  }
  return it->second[c & 0xFF];
}

// Returns the glyph index in this face of a character above U+FFFF, or 0 when it has none.
std::uint32_t GdiTextMeasurer::FaceGlyphBeyond(Face& face, char32_t c) {
  if (!face.designFont) return 0;
  if (!face.beyondRead) {
    // Set before the attempt, so a face whose table is absent or can't be read isn't asked again
    // for each character.
    face.beyondRead = true;
    // GetGlyphIndicesW takes no surrogate pairs: the face's own character map tells.
    SelectedObject select(dc_.Get(), face.designFont.Get());
    // GetFontData wants the tag with its first letter in the lowest byte, hence the shifts.
    const DWORD cmap = 'c' | 'm' << 8 | 'a' << 16 | 'p' << 24;
    const DWORD size = GetFontData(dc_.Get(), cmap, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      std::vector<unsigned char> table(size);
      if (GetFontData(dc_.Get(), cmap, 0, table.data(), size) == size)
        face.beyond = ReadSupplementaryCharacters(table.data(), table.size());
    }
  }
  return GlyphOf(face.beyond, c);
}

const std::vector<std::wstring>& GdiTextMeasurer::SystemFamilies() {
  if (!systemFamiliesRead_) {
    systemFamiliesRead_ = true;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc_.Get(), &lf, NoteSystemFamily, reinterpret_cast<LPARAM>(&systemFamilies_), 0);
    // The enumeration reports a family once for each character set it supports, so duplicates are
    // dropped. The list must not change after this: SystemFace sizes its rows by it and both are
    // read with the same index.
    std::sort(systemFamilies_.begin(), systemFamilies_.end());
    systemFamilies_.erase(std::unique(systemFamilies_.begin(), systemFamilies_.end()), systemFamilies_.end());
  }
  return systemFamilies_;
}

// The order is the order of preference, because SourceOf takes the first face that has the
// character. The list is built once per Font, on the first missing character.
const std::vector<GdiTextMeasurer::Face*>& GdiTextMeasurer::Candidates(Font& f) {
  if (f.candidatesMade) return f.candidates;
  f.candidatesMade = true;
  auto add = [&](Face* face) {
    // FaceForFamily may give null. Another face of the font's own family is refused even when its
    // weight or spelling differs, and so is one without a GDI font, which could neither measure
    // nor draw.
    if (!face || face == f.face || !face->designFont || face->familyLower == f.face->familyLower) return;
    if (std::find(f.candidates.begin(), f.candidates.end(), face) == f.candidates.end()) f.candidates.push_back(face);
  };
  // The page's own list first, then the fonts Windows has for the scripts (any other font of
  // the system comes after these, in SourceOf).
  for (const std::wstring& family : f.request.families) add(FaceForFamily(family, f.request));
  static const wchar_t* const scripts[] = {
      L"Segoe UI",   L"Segoe UI Symbol", L"Microsoft YaHei", L"Yu Gothic",     L"Meiryo",
      L"Malgun Gothic", L"Microsoft JhengHei", L"SimSun",  L"Nirmala UI",    L"Leelawadee UI",
      L"Ebrima",     L"Segoe UI Emoji",  L"Arial Unicode MS", L"Tahoma"};
  const bool italic = f.request.style == FontStyle::Italic;
  for (const wchar_t* family : scripts)
    if (SystemHasFamily(dc_.Get(), family)) add(FindOrMakeFace(family, f.request.weight, italic, nullptr));
  return f.candidates;
}

GdiTextMeasurer::Face* GdiTextMeasurer::SystemFace(int weight, bool italic, std::size_t index) {
  // Made only when a search gets that far: most characters are found long before.
  auto it = std::find_if(systemFaces_.begin(), systemFaces_.end(),
                         [&](const SystemFaces& s) { return s.weight == weight && s.italic == italic; });
  if (it == systemFaces_.end()) {
    systemFaces_.push_back({weight, italic, std::vector<Face*>(SystemFamilies().size(), nullptr)});
    it = systemFaces_.end() - 1;
  }
  // A reference into the row, so the face made below is stored for the next search. FindOrMakeFace
  // doesn't touch systemFaces_, so the reference holds across the call.
  Face*& face = it->faces[index];
  if (!face) face = FindOrMakeFace(SystemFamilies()[index], weight, italic, nullptr);
  return face;
}

// Returns 0 when the font's own face is to be used, otherwise n for f.fallbacks[n - 1]. Fallback
// fonts always get 0, so fallback goes one level deep and can't loop.
std::uint8_t GdiTextMeasurer::SourceOf(Font& f, char32_t c) {
  if (f.fallback || !WantsFallback(c)) return 0;
  Face* found = nullptr;
  for (Face* face : Candidates(f)) {
    if (FaceHas(*face, c)) {
      found = face;
      break;
    }
  }
  const bool italic = f.request.style == FontStyle::Italic;
  // The costly case: a character no font has makes a face for every family and checks its
  // coverage. Callers store the answer, 0 included, so this runs once per font and character.
  for (std::size_t i = 0; !found && i < SystemFamilies().size(); ++i) {
    Face* face = SystemFace(f.request.weight, italic, i);
    if (face != f.face && face->familyLower != f.face->familyLower && FaceHas(*face, c)) found = face;
  }
  if (Face* face = found) {
    // Characters found in the same face share one fallback Font, along with its width blocks.
    for (std::size_t i = 0; i < f.fallbacks.size(); ++i)
      if (f.fallbacks[i]->face == face) return static_cast<std::uint8_t>(i + 1);
    // Once the numbers run out, characters that need yet another face keep the own face's empty
    // box.
    if (f.fallbacks.size() >= kMaxFallbacks) return 0;
    auto font = std::make_unique<Font>();
    font->request = FontSpec{{face->family}, f.request.sizePx, f.request.weight, f.request.style};
    font->face = face;
    font->fallback = true;
    font->resolved = ResolvedFont{face->family, face->weight, face->italic, f.request.sizePx, face->registered != nullptr};
    // f.fallbacks only points at the font; fallbackFonts_ owns it. Entries are only appended,
    // since stored source numbers depend on their positions.
    f.fallbacks.push_back(font.get());
    fallbackFonts_.push_back(std::move(font));
    return static_cast<std::uint8_t>(f.fallbacks.size());
  }
  return 0;
}

// The face must have a designFont, as it is selected unchecked. Advances and DrawingFont test for
// that, and fallback faces have one because Candidates and FaceHas turn away those without.
GdiTextMeasurer::Block& GdiTextMeasurer::BlockOf(Font& f, unsigned block) {
  auto it = f.blocks.find(block);
  if (it != f.blocks.end()) return it->second;
  Block b;
  const float scale = f.request.sizePx / static_cast<float>(f.face->unitsPerEm);
  {
    SelectedObject select(dc_.Get(), f.face->designFont.Get());
    INT raw[256] = {};
    const UINT first = block << 8;
    if (GetCharWidth32W(dc_.Get(), first, first + 255, raw)) {
      // Scaling happens in float and isn't rounded: 1139 units at 16 px on a 2048 em give about
      // 8.9 px.
      for (int k = 0; k < 256; ++k) b.widths[k] = static_cast<float>(raw[k]) * scale;
    }
  }
  // Controls and the zero-width marks take no room.
  if (block == 0) {
    for (int k = 0; k < 0x20; ++k) b.widths[k] = 0;
    b.widths[0x7F] = 0;
  }
  if (block == 0x20) {
    // U+200B to U+200F and U+2060. WantsFallback refuses the same characters, so ResolveMissing
    // can't overwrite these zeros with a fallback's width.
    for (int k : {0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x60}) b.widths[k] = 0;
  }
  if (block == 0xFE) b.widths[0xFF] = 0;
  // Characters the face lacks are looked up one by one when first met: a block is seldom used
  // whole, and a face that has it all costs nothing more.
  if (!f.fallback) {
    for (unsigned k = 0; k < 256; ++k) {
      const char32_t c = static_cast<char32_t>(block << 8 | k);
      if (!WantsFallback(c) || FaceHas(*f.face, c)) continue;
      // Made only for blocks with gaps. make_unique zeroes the array, so characters not marked
      // below read as source 0, the font's own face.
      if (!b.source) b.source = std::make_unique<std::array<std::uint8_t, 256>>();
      (*b.source)[k] = kUnresolved;
      ++b.unresolved;
    }
  }
  return f.blocks.emplace(block, std::move(b)).first->second;
}

// Call only for an entry that is still kUnresolved: that guarantees the source array exists and
// keeps the unresolved count right.
void GdiTextMeasurer::ResolveMissing(Font& f, Block& b, unsigned block, unsigned k) {
  const char32_t c = static_cast<char32_t>(block << 8 | k);
  const std::uint8_t source = SourceOf(f, c);
  (*b.source)[k] = source;
  --b.unresolved;
  // The fallback has the same pixel size, so its width is copied as it is. With source 0 the width
  // from the font's own face stays.
  if (source) b.widths[k] = BlockOf(*f.fallbacks[source - 1], block).widths[k];
}

const GdiTextMeasurer::Beyond& GdiTextMeasurer::BeyondOf(Font& f, char32_t c) {
  auto it = f.beyond.find(c);
  if (it != f.beyond.end()) return it->second;
  Beyond b;
  Face* face = f.face;
  b.glyph = FaceGlyphBeyond(*face, c);
  // The source is a fallback only when the own face has no glyph. The index is then read again
  // from the fallback's face, since glyph indices mean nothing outside their own face.
  if (b.glyph == 0) {
    b.source = SourceOf(f, c);
    if (b.source) {
      face = f.fallbacks[b.source - 1]->face;
      b.glyph = FaceGlyphBeyond(*face, c);
    }
  }
  // The design advance of that glyph (glyph 0, the empty box, when nobody has it).
  if (face->designFont) {
    SelectedObject select(dc_.Get(), face->designFont.Get());
    WORD glyph = static_cast<WORD>(b.glyph);
    INT width = 0;
    // GetCharWidthI takes 16-bit glyph indices, so a larger one, cut short by the cast, is not
    // measured.
    if (b.glyph <= 0xFFFF && GetCharWidthI(dc_.Get(), 0, 1, &glyph, &width))
      b.advance = static_cast<float>(width) * f.request.sizePx / static_cast<float>(face->unitsPerEm);
  }
  // Stored even when no face has the character, so the search isn't repeated.
  return f.beyond.emplace(c, b).first->second;
}

// Writes one float per UTF-16 unit, exactly length of them. An unknown handle, a zero size or a
// face without a GDI font gives zeros.
void GdiTextMeasurer::Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) {
  if (font.id == 0 || font.id > fonts_.size() || !(fonts_[font.id - 1]->request.sizePx > 0) ||
      !fonts_[font.id - 1]->face->designFont) {
    std::fill(out, out + length, 0.0f);
    return;
  }
  // The design advances scaled to the size, unhinted: glyphs are drawn at their fractional
  // pen positions (Glyph's phases), so the spacing is the face's own at every size.
  Font& f = *fonts_[font.id - 1];
  Block* last = nullptr;
  unsigned lastBlock = ~0u;
  for (std::size_t i = 0; i < length; ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. An unpaired surrogate fails the test
      // above and is measured like an ordinary unit.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out[i] = BeyondOf(f, cp).advance;
      // The whole advance sits on the first unit of the pair, so sums over the text come out
      // right.
      out[++i] = 0;
      continue;
    }
    const unsigned block = static_cast<unsigned>(c) >> 8;
    // Neighbouring characters mostly share a block, which saves a lookup for each of them.
    if (block != lastBlock) {
      last = &BlockOf(f, block);
      lastBlock = block;
    }
    const unsigned k = c & 0xFF;
    // The count is tested first because source is null in a block without gaps.
    if (last->unresolved && (*last->source)[k] == kUnresolved) ResolveMissing(f, *last, block, k);
    out[i] = last->widths[k];
  }
}

// Makes the same choice as Advances, through the same caches, so a character is drawn from the
// face it was measured with. glyphIndex is filled only above U+FFFF; for other characters it stays
// 0, which doesn't mean that the glyph is missing.
GdiTextMeasurer::Font* GdiTextMeasurer::DrawingFont(Font& f, char32_t c, std::uint32_t& glyphIndex) {
  glyphIndex = 0;
  std::uint8_t source = 0;
  if (c > 0xFFFF) {
    const Beyond& b = BeyondOf(f, c);
    glyphIndex = b.glyph;
    source = b.source;
  } else if (f.face->designFont) {
    Block& b = BlockOf(f, static_cast<unsigned>(c) >> 8);
    const unsigned k = c & 0xFF;
    if (b.source) {
      if ((*b.source)[k] == kUnresolved) ResolveMissing(f, b, static_cast<unsigned>(c) >> 8, k);
      source = (*b.source)[k];
    }
  }
  return source ? f.fallbacks[source - 1] : &f;
}

std::wstring GdiTextMeasurer::FamilyOf(FontHandle font, char32_t c) {
  if (font.id == 0 || font.id > fonts_.size()) return {};
  std::uint32_t glyph = 0;
  // Asking for the name may run the whole fallback search and fill the caches, just as measuring
  // would.
  return DrawingFont(*fonts_[font.id - 1], c, glyph)->face->family;
}

}  // namespace UiEngine
