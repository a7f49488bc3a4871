/*
 * Reads names, weight and style out of raw font bytes, registers those bytes with GDI and GDI+,
 * and answers CSS family lookups from a flat list of aliases. Registration parses the bytes first,
 * then keeps one entry per distinct byte sequence, and adds aliases that point at the face inside
 * that entry. Lookups scan the aliases alone and score them by weight. The character map functions
 * are separate: one extracts sorted groups from a 'cmap' table, the other searches them.
 */
#include "text/FontRegistry.h"

#include "gdi/GdiHandles.h"
#include "gdi/GdiPlus.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace UiEngine {
namespace {

// Big-endian access to font bytes. U16, U32 and At check no bounds, so a caller has to prove the
// range with Has first.
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  // Subtracting instead of adding keeps a huge count from wrapping round: with 100 bytes, offset
  // 90 and count 20, the test is 20 <= 10 and fails.
  bool Has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
  std::uint16_t U16(std::size_t o) const { return static_cast<std::uint16_t>(data_[o] << 8 | data_[o + 1]); }
  std::uint32_t U32(std::size_t o) const {
    return static_cast<std::uint32_t>(data_[o]) << 24 | static_cast<std::uint32_t>(data_[o + 1]) << 16 |
           static_cast<std::uint32_t>(data_[o + 2]) << 8 | data_[o + 3];
  }
  const unsigned char* At(std::size_t o) const { return data_ + o; }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

struct Table {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Needs the 12-byte file header to be present. The first record with the tag decides: if its table
// runs past the end of the file, the result is false even when a later record has the same tag. On
// success the whole table can be read without further checks against the file size.
bool FindTable(const Reader& r, std::uint32_t tag, Table& out) {
  const std::uint16_t count = r.U16(4);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + static_cast<std::size_t>(i) * 16;
    if (!r.Has(rec, 16)) return false;
    if (r.U32(rec) != tag) continue;
    out.offset = r.U32(rec + 8);
    out.length = r.U32(rec + 12);
    return r.Has(out.offset, out.length);
  }
  return false;
}

// The array of five admits four characters and the terminator. Tag("OTTO") gives 0x4F54544F, the
// same value U32 reads from those bytes in a file.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
}

// The best string of a name id: Windows Unicode English (US) first, then any Windows
// Unicode, then Unicode platform, then Mac Roman.
std::wstring ReadName(const Reader& r, const Table& name, std::uint16_t nameId) {
  if (name.length < 6) return {};
  const std::uint16_t count = r.U16(name.offset + 2);
  // String offsets count from the table's string storage, not from the start of the file.
  const std::size_t strings = name.offset + r.U16(name.offset + 4);
  int bestRank = 0;
  std::wstring best;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = name.offset + 6 + static_cast<std::size_t>(i) * 12;
    if (rec + 12 > name.offset + name.length) break;
    const std::uint16_t platform = r.U16(rec), encoding = r.U16(rec + 2), language = r.U16(rec + 4);
    if (r.U16(rec + 6) != nameId) continue;
    const std::size_t length = r.U16(rec + 8), offset = strings + r.U16(rec + 10);
    // A string outside the file or outside the name table is skipped, so one bad record doesn't
    // hide a good one.
    if (!r.Has(offset, length) || offset + length > name.offset + name.length) continue;
    int rank = 0;
    bool utf16 = true;
    if (platform == 3 && (encoding == 1 || encoding == 10))
      rank = language == 0x409 ? 4 : 3;
    else if (platform == 0)
      rank = 2;
    else if (platform == 1 && encoding == 0) {
      rank = 1;
      utf16 = false;
    }
    // Records of equal rank keep the first one found. An unknown platform has rank 0 and is
    // dropped here.
    if (rank <= bestRank) continue;
    std::wstring s;
    if (utf16) {
      for (std::size_t k = 0; k + 1 < length; k += 2) s.push_back(static_cast<wchar_t>(r.U16(offset + k)));
    } else {
      for (std::size_t k = 0; k < length; ++k) s.push_back(static_cast<wchar_t>(*r.At(offset + k)));
    }
    // Names with control characters are no names to look a face up by.
    if (s.empty() || std::any_of(s.begin(), s.end(), [](wchar_t c) { return c < 0x20; })) continue;
    // The rank rises only after the string proved usable, so an empty or control-character name
    // leaves a lower-ranked one in place.
    bestRank = rank;
    best = std::move(s);
  }
  return best;
}

std::wstring Lower(std::wstring_view s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

}  // namespace

std::optional<FontFileInfo> ReadFontFileInfo(const void* data, std::size_t size) {
  if (!data || size < 12) return std::nullopt;
  Reader r(static_cast<const unsigned char*>(data), size);
  const std::uint32_t version = r.U32(0);
  if (version != 0x00010000u && version != Tag("OTTO") && version != Tag("true")) return std::nullopt;
  // The table directory must fit in the file.
  if (!r.Has(12, static_cast<std::size_t>(r.U16(4)) * 16)) return std::nullopt;
  Table name;
  if (!FindTable(r, Tag("name"), name)) return std::nullopt;
  FontFileInfo info;
  info.family = ReadName(r, name, 1);
  info.subfamily = ReadName(r, name, 2);
  info.fullName = ReadName(r, name, 4);
  info.typographicFamily = ReadName(r, name, 16);
  // The family name is what GDI fonts are later created by, so a font without one can't be
  // selected.
  if (info.family.empty()) return std::nullopt;
  Table os2, head;
  // The selection bits sit at offset 62, so 64 bytes are needed. A shorter OS/2 table falls back
  // to 'head', which has style bits but no weight: bold then stands for 700.
  if (FindTable(r, Tag("OS/2"), os2) && os2.length >= 64) {
    const std::uint16_t weight = r.U16(os2.offset + 4);
    if (weight >= 1 && weight <= 1000) info.weight = weight;
    const std::uint16_t selection = r.U16(os2.offset + 62);
    info.italic = (selection & 1) != 0;
    info.bold = (selection & 0x20) != 0;
  } else if (FindTable(r, Tag("head"), head) && head.length >= 46) {
    const std::uint16_t macStyle = r.U16(head.offset + 44);
    info.bold = (macStyle & 1) != 0;
    info.italic = (macStyle & 2) != 0;
    if (info.bold) info.weight = 700;
  }
  return info;
}

// Takes the table's bytes alone, so offsets count from its start. Only groups reaching beyond
// 0xFFFF are kept; one that straddles the limit is kept whole.
std::vector<CharacterGroup> ReadSupplementaryCharacters(const void* cmapTable, std::size_t size) {
  std::vector<CharacterGroup> groups;
  if (!cmapTable || size < 4) return groups;
  Reader r(static_cast<const unsigned char*>(cmapTable), size);
  const std::uint16_t count = r.U16(2);
  // Windows UCS-4 first, then the Unicode platform's full repertoire.
  std::size_t best = 0;
  int bestRank = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 4 + static_cast<std::size_t>(i) * 8;
    if (!r.Has(rec, 8)) break;
    const std::uint16_t platform = r.U16(rec), encoding = r.U16(rec + 2);
    const std::size_t offset = r.U32(rec + 4);
    if (!r.Has(offset, 16) || r.U16(offset) != 12) continue;
    const int rank = platform == 3 && encoding == 10 ? 3 : platform == 0 && (encoding == 4 || encoding == 6) ? 2 : 0;
    if (rank > bestRank) {
      best = offset;
      bestRank = rank;
    }
  }
  if (bestRank == 0) return groups;
  const std::size_t length = r.U32(best + 4);
  const std::uint32_t n = r.U32(best + 12);
  // The length is tested against 16 before the subtraction, which would otherwise wrap. Dividing
  // bounds the group count without a multiplication that could overflow: a length of 40 leaves
  // room for (40 - 16) / 12 = 2 groups.
  if (!r.Has(best, length) || length < 16 || n > (length - 16) / 12) return groups;
  groups.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t g = best + 16 + static_cast<std::size_t>(i) * 12;
    const CharacterGroup group{r.U32(g), r.U32(g + 4), r.U32(g + 8)};
    // Groups must rise and stay within Unicode; a table that breaks that is not trusted at all.
    if (group.first > group.last || group.last > 0x10FFFF || (!groups.empty() && group.first <= groups.back().last))
      return {};
    if (group.last > 0xFFFF) groups.push_back(group);
  }
  return groups;
}

// Depends on groups being sorted and disjoint. The search finds the first group starting after c
// and steps back one. With a group 0x1F600..0x1F64F at glyph 500, 0x1F602 gives 500 + 2 = 502; a
// character in a gap fails the test against last and gives 0.
std::uint32_t GlyphOf(const std::vector<CharacterGroup>& groups, char32_t c) {
  auto it = std::upper_bound(groups.begin(), groups.end(), c,
                             [](char32_t v, const CharacterGroup& g) { return v < g.first; });
  if (it == groups.begin()) return 0;
  --it;
  return c <= it->last ? it->glyph + (c - it->first) : 0;
}

// Members are destroyed in reverse order, so the family goes before its collection, and the bytes
// go after everything that was made from them.
struct FontRegistry::Entry {
  std::vector<unsigned char> bytes;  // GDI+ reads a memory font in place: kept while registered
  UniqueFontMemResource gdiFont;
  std::unique_ptr<Gdiplus::PrivateFontCollection> collection;
  std::unique_ptr<Gdiplus::FontFamily> family;
  RegisteredFace face;
};

FontRegistry::FontRegistry() = default;

FontRegistry::~FontRegistry() {
  // Families refer to their collections.
  for (auto& e : entries_) e->family.reset();
}

// The generation changes only when an alias is really added, so repeating a registration doesn't
// make callers discard what they derived from Find. An empty family is ignored, which covers fonts
// without a typographic family and rules without a name.
void FontRegistry::AddAlias(std::wstring_view family, int weight, FontStyle style, const RegisteredFace* face) {
  if (family.empty()) return;
  std::wstring lower = Lower(family);
  for (const Alias& a : aliases_)
    if (a.family == lower && a.weight == weight && a.style == style && a.face == face) return;
  aliases_.push_back({std::move(lower), weight, style, face});
  ++generation_;
}

bool FontRegistry::AddFontFace(std::wstring_view cssFamily, int weight, FontStyle style, const void* data,
                               std::size_t size) {
  std::optional<FontFileInfo> info = ReadFontFileInfo(data, size);
  if (!info) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  Entry* entry = nullptr;
  // Known bytes skip both GDI and GDI+ registration and merely gain the new CSS alias.
  for (auto& e : entries_)
    if (e->bytes.size() == size && std::memcmp(e->bytes.data(), bytes, size) == 0) entry = e.get();
  if (!entry) {
    auto e = std::make_unique<Entry>();
    e->bytes.assign(bytes, bytes + size);
    DWORD installed = 0;
    e->gdiFont.Reset(AddFontMemResourceEx(e->bytes.data(), static_cast<DWORD>(size), nullptr, &installed));
    // GDI must accept the font, because measuring depends on it. A GDI+ failure below is tolerated
    // and leaves gdiplusFamily null.
    if (!e->gdiFont) return false;
    if (EnsureGdiPlus()) {
      e->collection = std::make_unique<Gdiplus::PrivateFontCollection>();
      if (e->collection->AddMemoryFont(e->bytes.data(), static_cast<INT>(size)) == Gdiplus::Ok &&
          e->collection->GetFamilyCount() > 0) {
        e->family = std::make_unique<Gdiplus::FontFamily>();
        INT found = 0;
        if (e->collection->GetFamilies(1, e->family.get(), &found) != Gdiplus::Ok || found != 1) e->family.reset();
      }
    }
    e->face.info = *info;
    e->face.gdiplusFamily = e->family.get();
    entry = e.get();
    entries_.push_back(std::move(e));
    // Aliases keep this pointer. It stays valid as entries_ grows, because the vector moves the
    // owning pointers and not the entries.
    const RegisteredFace* face = &entry->face;
    const FontStyle own = info->italic ? FontStyle::Italic : FontStyle::Normal;
    AddAlias(info->family, info->weight, own, face);
    AddAlias(info->typographicFamily, info->weight, own, face);
  }
  AddAlias(cssFamily, weight, style, &entry->face);
  return true;
}

// The result belongs to the registry and lives as long as it does. Where no face has the wanted
// style, faces of the other styles compete by weight.
const RegisteredFace* FontRegistry::Find(std::wstring_view cssFamily, int weight, FontStyle style) const {
  const std::wstring family = Lower(cssFamily);
  // CSS font matching: the wanted style if any face has it, then the weight order.
  bool styleExists = false;
  for (const Alias& a : aliases_)
    if (a.family == family && a.style == style) styleExists = true;
  const Alias* best = nullptr;
  long bestScore = 0;
  for (const Alias& a : aliases_) {
    if (a.family != family) continue;
    if (styleExists && a.style != style) continue;
    long score;  // lower is better
    const int w = a.weight;
    // Offsets of 1000 and 2000 put the fallback directions in order. For 400, a 500 face scores
    // 100, a 300 face 1100 and a 700 face 2700. For 300, a 200 face scores 100 and a 400 face
    // 1400. For 700, a 900 face scores 200 and a 600 face 1100.
    if (w == weight)
      score = 0;
    else if (weight >= 400 && weight <= 500)
      score = (w > weight && w <= 500) ? w - weight : (w < weight ? 1000 + (weight - w) : 2000 + w);
    else if (weight < 400)
      score = w < weight ? weight - w : 1000 + w;
    else
      score = w > weight ? w - weight : 1000 + (weight - w);
    // Equal scores keep the alias added first.
    if (!best || score < bestScore) {
      best = &a;
      bestScore = score;
    }
  }
  return best ? best->face : nullptr;
}

}  // namespace UiEngine
