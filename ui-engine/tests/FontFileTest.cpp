// Reading a font's own names and style from its tables, and mapping CSS families to faces.
#include "golden/TestData.h"
#include "text/FontRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

using namespace UiEngine;

namespace {

TEST(FontFileInfo, RobotoFilesGiveTheirFamiliesWeightsAndStyles) {
  struct Case {
    const wchar_t* file;
    const wchar_t* family;
    const wchar_t* subfamily;
    const wchar_t* typographic;
    int weight;
    bool bold, italic;
  };
  // Light and Medium carry a family name of their own and give Roboto as the typographic family.
  // The other three are plain Roboto and leave the typographic name empty. Weight and the bold
  // flag are separate facts: Medium is 500 and still not bold.
  const Case cases[] = {
      {L"Roboto-Regular.ttf", L"Roboto", L"Regular", L"", 400, false, false},
      {L"Roboto-Light.ttf", L"Roboto Light", L"Regular", L"Roboto", 300, false, false},
      {L"Roboto-Medium.ttf", L"Roboto Medium", L"Regular", L"Roboto", 500, false, false},
      {L"Roboto-Bold.ttf", L"Roboto", L"Bold", L"", 700, true, false},
      {L"Roboto-Italic.ttf", L"Roboto", L"Italic", L"", 400, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.file)));
    const std::vector<unsigned char> bytes = TestData::ReadFile(std::wstring(L"fonts\\") + c.file);
    ASSERT_GT(bytes.size(), 1000u);
    const std::optional<FontFileInfo> info = ReadFontFileInfo(bytes.data(), bytes.size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, c.family);
    EXPECT_EQ(info->subfamily, c.subfamily);
    EXPECT_EQ(info->typographicFamily, c.typographic);
    EXPECT_EQ(info->weight, c.weight);
    EXPECT_EQ(info->bold, c.bold);
    EXPECT_EQ(info->italic, c.italic);
  }
}

// A minimal font file: the offset table with the given table records and data.
struct Table {
  // Must have at least four characters, because MakeFont copies exactly four.
  const char* tag;
  std::vector<unsigned char> data;
};
std::vector<unsigned char> MakeFont(const std::vector<Table>& tables, std::uint32_t version = 0x00010000) {
  std::vector<unsigned char> out;
  // Font files store numbers with the high byte first, whatever the machine's own order.
  auto u16 = [&](unsigned v) { out.push_back(v >> 8 & 0xFF); out.push_back(v & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
  u32(version);
  u16(static_cast<unsigned>(tables.size()));
  u16(0); u16(0); u16(0);
  // Table data starts after the 12-byte header and one 16-byte record per table. With a single
  // table that is 12 + 16 = 28. Each further table begins where the one before it ends, without
  // padding.
  std::size_t offset = 12 + 16 * tables.size();
  for (const Table& t : tables) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t.tag[i]));
    // The checksum stays zero, as do the three search fields in the header. The reader accepts
    // both, as the good font below shows.
    u32(0);
    u32(static_cast<std::uint32_t>(offset));
    u32(static_cast<std::uint32_t>(t.data.size()));
    offset += t.data.size();
  }
  for (const Table& t : tables) out.insert(out.end(), t.data.begin(), t.data.end());
  return out;
}
// A 'name' table with one Windows English record per (id, text).
std::vector<unsigned char> NameTable(const std::vector<std::pair<int, std::u16string>>& names) {
  std::vector<unsigned char> out, strings;
  auto u16 = [](std::vector<unsigned char>& v, unsigned x) { v.push_back(x >> 8 & 0xFF); v.push_back(x & 0xFF); };
  u16(out, 0);
  u16(out, static_cast<unsigned>(names.size()));
  // Where the strings begin: a 6-byte header plus 12 bytes per record, so 30 for two names. The
  // offsets in the records count from this point.
  u16(out, static_cast<unsigned>(6 + 12 * names.size()));
  for (const auto& n : names) {
    u16(out, 3); u16(out, 1); u16(out, 0x409); u16(out, n.first);
    // Lengths and offsets are in bytes, two for each UTF-16 unit. Tiny takes 8 bytes, so Regular,
    // coming next, has offset 8.
    u16(out, static_cast<unsigned>(n.second.size() * 2));
    u16(out, static_cast<unsigned>(strings.size()));
    for (char16_t c : n.second) u16(strings, c);
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

TEST(FontFileInfo, BrokenOrForeignBytesGiveNothing) {
  const std::vector<unsigned char> good = MakeFont({{"name", NameTable({{1, u"Tiny"}, {2, u"Regular"}})}});
  // The intact font has to be read first. Otherwise the refusals below could come from a mistake
  // in MakeFont rather than from the damage.
  ASSERT_TRUE(ReadFontFileInfo(good.data(), good.size()));
  EXPECT_EQ(ReadFontFileInfo(good.data(), good.size())->family, L"Tiny");
  EXPECT_EQ(ReadFontFileInfo(good.data(), good.size())->weight, 400) << "no OS/2 table: normal weight";

  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> badOffset = good;
  // The first record starts at 12 and its offset field at byte 8 of it. Changing the high byte
  // turns 28 into 0x7F00001C.
  badOffset[12 + 8] = 0x7F;  // the name table's offset far beyond the end
  std::vector<unsigned char> hugeCount = good;
  // Bytes 4 and 5 hold the table count. 65535 records of 16 bytes would need over a million bytes,
  // so the reader must compare the count with the size before it walks the records.
  hugeCount[4] = 0xFF;  // 65 thousand table records in a tiny file
  hugeCount[5] = 0xFF;
  // The text row is 13 bytes long, one more than the font header, so it must be refused for its
  // content and not for its length.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"too short", {0, 1, 0, 0}},
      {"text", std::vector<unsigned char>{'<', 's', 'v', 'g', '>', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
      {"collection", MakeFont({{"name", NameTable({{1, u"Tiny"}})}}, 0x74746366)},
      {"no name table", MakeFont({{"head", std::vector<unsigned char>(54, 0)}})},
      {"name without family", MakeFont({{"name", NameTable({{2, u"Regular"}})}})},
      {"family with a control character", MakeFont({{"name", NameTable({{1, u"Ti\x01ny"}})}})},
      {"name table offset out of range", badOffset},
      {"more records than bytes", hugeCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(ReadFontFileInfo(c.bytes.data(), c.bytes.size()));
  }
}

// A real font cut short or damaged: cut before its name table it gives nothing; damaged
// elsewhere than in its table directory (the first 220 bytes of this file) it still gives its
// names; whatever it gives is a name without control characters, no longer than a name record
// holds, and a weight CSS knows.
TEST(FontFileInfo, DamagedFontsGiveBoundedNamesAndTheirIntactNameTableStillReads) {
  const std::vector<unsigned char> roboto = TestData::ReadFile(L"fonts\\Roboto-Regular.ttf");
  ASSERT_GT(roboto.size(), 226000u) << "its name table lies at 225,236";
  constexpr std::size_t kDirectoryEnd = 12 + 13 * 16;
  auto bounded = [](const FontFileInfo& info) {
    for (const std::wstring* name : {&info.family, &info.subfamily, &info.typographicFamily, &info.fullName}) {
      // A name record gives its length in 16 bits, so it holds at most 65535 bytes, which is 32767
      // whole UTF-16 units.
      EXPECT_LE(name->size(), 32767u);
      EXPECT_TRUE(std::none_of(name->begin(), name->end(), [](wchar_t c) { return c < 0x20; }));
    }
    EXPECT_FALSE(info.family.empty());
    EXPECT_GE(info.weight, 1);
    EXPECT_LE(info.weight, 1000);
  };
  // All these cuts lie far before the name table. From 220 bytes on the directory itself is
  // complete, so the refusal then rests on the check that a table lies within the data.
  for (std::size_t n = 0; n < 4096; n += 3) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ReadFontFileInfo(roboto.data(), n));
  }
  // The fixed seed gives the same sequence of damage in each run, so a failing round can be
  // repeated from its number.
  std::mt19937 random(7);
  int intactRounds = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<unsigned char> mutated = roboto;
    bool directoryTouched = false;
    for (int k = 0; k < 8; ++k) {
      const std::size_t at = random() % 2048;
      mutated[at] = static_cast<unsigned char>(random());
      // Counts a hit on the directory even if the random byte equals the old one. That only leaves
      // a round out of the strict checks and cannot wrongly put one in.
      directoryTouched = directoryTouched || at < kDirectoryEnd;
    }
    SCOPED_TRACE(round);
    const std::optional<FontFileInfo> info = ReadFontFileInfo(mutated.data(), mutated.size());
    // Holds for rounds with a damaged directory too: there the reader may give nothing, but what
    // it does give must stay within bounds.
    if (info) bounded(*info);
    if (directoryTouched) continue;
    ++intactRounds;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, L"Roboto");
    EXPECT_EQ(info->subfamily, L"Regular");
  }
  // Guards against a loop that skips nearly all its rounds. Eight writes into 2048 bytes miss the
  // first 220 with a chance of about 0.4, so around 120 of 300 rounds are expected.
  EXPECT_GT(intactRounds, 50);
}

// A 'cmap' table of the given subtables: (platform, encoding, format, groups); format 12
// subtables get their groups, others a stub of that format.
struct Subtable {
  unsigned platform, encoding, format;
  std::vector<CharacterGroup> groups;
};
std::vector<unsigned char> CmapTable(const std::vector<Subtable>& subtables) {
  std::vector<unsigned char> out;
  auto u16 = [&](unsigned v) { out.push_back(v >> 8 & 0xFF); out.push_back(v & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
  u16(0);
  u16(static_cast<unsigned>(subtables.size()));
  // Subtables follow a 4-byte header and one 8-byte record each, so a single subtable starts at
  // 12.
  std::size_t offset = 4 + 8 * subtables.size();
  std::vector<std::size_t> offsets;
  for (const Subtable& t : subtables) {
    u16(t.platform);
    u16(t.encoding);
    u32(static_cast<std::uint32_t>(offset));
    offsets.push_back(offset);
    // Must agree with the bytes the second loop writes, or the later offsets would be wrong: 16
    // for the fixed fields, plus 12 for each group of a format 12 subtable.
    offset += t.format == 12 ? 16 + 12 * t.groups.size() : 16;
  }
  for (const Subtable& t : subtables) {
    u16(t.format);
    u16(0);
    u32(static_cast<std::uint32_t>(t.format == 12 ? 16 + 12 * t.groups.size() : 16));
    u32(0);
    u32(static_cast<std::uint32_t>(t.format == 12 ? t.groups.size() : 0));
    for (const CharacterGroup& g : t.groups) {
      u32(g.first);
      u32(g.last);
      u32(g.glyph);
    }
  }
  return out;
}

TEST(FontCharacterMap, CharactersBeyondTheBmpMapToTheirGlyphsThroughTheFormat12Groups) {
  // The second group starts inside the BMP and runs past its end, so its glyphs must still be
  // counted from its own start: 0x10003 - 0xFF00 = 259, and 40 + 259 = 299.
  const std::vector<CharacterGroup> groups = {
      {0x41, 0x5A, 10}, {0xFF00, 0x10005, 40}, {0x1F600, 0x1F64F, 100}, {0x20000, 0x20000, 300}};
  struct Case {
    const char* label;
    std::vector<Subtable> subtables;
    std::vector<std::pair<char32_t, std::uint32_t>> glyphs;  // character, expected glyph
  };
  const std::vector<Subtable> windows = {{3, 1, 4, {}}, {3, 10, 12, groups}};
  // Glyph 0 means the character has none. In the overlap row 0x1F600 lies in the first group only
  // and still gets 0, so one bad pair costs the subtable all its groups. In the row with both
  // platforms, the Windows subtable wins although it comes second.
  const std::vector<Case> cases = {
      {"Windows UCS-4",
       windows,
       {{0x1F600, 100}, {0x1F601, 101}, {0x1F64F, 179}, {0x1F650, 0}, {0x20000, 300}, {0x20001, 0},
        {0x10003, 299}, {0x10006, 0}, {0x10FFFF, 0}}},
      {"Unicode full repertoire", {{0, 4, 12, groups}}, {{0x1F610, 116}}},
      {"Windows before the Unicode platform",
       {{0, 4, 12, {{0x1F600, 0x1F600, 7}}}, {3, 10, 12, groups}},
       {{0x1F600, 100}}},
      {"BMP only", {{3, 1, 4, {}}}, {{0x1F600, 0}}},
      {"a format 12 subtable of the symbol encoding", {{3, 0, 12, groups}}, {{0x1F600, 0}}},
      {"groups that overlap", {{3, 10, 12, {{0x1F600, 0x1F610, 1}, {0x1F605, 0x1F620, 50}}}}, {{0x1F600, 0}}},
      {"a group beyond Unicode", {{3, 10, 12, {{0x1F600, 0x110000, 1}}}}, {{0x1F600, 0}}},
      {"a group ending before it starts", {{3, 10, 12, {{0x1F610, 0x1F600, 1}}}}, {{0x1F600, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<unsigned char> table = CmapTable(c.subtables);
    const std::vector<CharacterGroup> read = ReadSupplementaryCharacters(table.data(), table.size());
    for (const auto& [character, glyph] : c.glyphs) {
      SCOPED_TRACE(static_cast<unsigned>(character));
      EXPECT_EQ(GlyphOf(read, character), glyph);
    }
  }
}

TEST(FontCharacterMap, TruncatedOrLyingTablesGiveNoGroupsAndAreReadSafely) {
  const std::vector<unsigned char> table = CmapTable({{3, 10, 12, {{0x1F600, 0x1F64F, 100}, {0x20000, 0x2A6DF, 500}}}});
  ASSERT_EQ(ReadSupplementaryCharacters(table.data(), table.size()).size(), 2u);
  EXPECT_TRUE(ReadSupplementaryCharacters(nullptr, 0).empty());
  for (std::size_t n = 0; n < table.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(ReadSupplementaryCharacters(table.data(), n).empty()) << "the subtable does not fit";
  }
  std::vector<unsigned char> moreGroups = table;
  // The subtable starts at 12 and its group count fills bytes 12 to 15 of it, so this is the low
  // byte of the count.
  moreGroups[4 + 8 + 15] = 200;  // 200 groups said, 2 there
  EXPECT_TRUE(ReadSupplementaryCharacters(moreGroups.data(), moreGroups.size()).empty());
  std::vector<unsigned char> farOffset = table;
  farOffset[4 + 4] = 0x7F;  // the subtable far beyond the end
  EXPECT_TRUE(ReadSupplementaryCharacters(farOffset.data(), farOffset.size()).empty());
  std::mt19937 random(11);
  for (int round = 0; round < 500; ++round) {
    std::vector<unsigned char> mutated = table;
    for (int k = 0; k < 4; ++k) mutated[random() % mutated.size()] = static_cast<unsigned char>(random());
    // Random damage may leave a readable table, so the result need not be empty. Whatever groups
    // come back must run forwards and stay within Unicode.
    for (const CharacterGroup& g : ReadSupplementaryCharacters(mutated.data(), mutated.size())) {
      EXPECT_LE(g.first, g.last);
      EXPECT_LE(g.last, 0x10FFFFu);
    }
  }
}

TEST(FontRegistry, CssFamiliesFindFacesByRuleNameAndByTheFontsOwnNames) {
  auto registry = std::make_shared<FontRegistry>();
  const std::vector<unsigned char> light = TestData::ReadFile(L"fonts\\Roboto-Light.ttf");
  const std::vector<unsigned char> bold = TestData::ReadFile(L"fonts\\Roboto-Bold.ttf");
  ASSERT_TRUE(registry->AddFontFace(L"Body Font", 300, FontStyle::Normal, light.data(), light.size()));
  ASSERT_TRUE(registry->AddFontFace(L"Body Font", 700, FontStyle::Normal, bold.data(), bold.size()));
  const unsigned generation = registry->Generation();
  // The same bytes again under another name: no second registration, one more alias.
  ASSERT_TRUE(registry->AddFontFace(L"Heading", 700, FontStyle::Normal, bold.data(), bold.size()));
  // The alias changes what Find returns for Heading, so the generation has to move although no new
  // font data came in.
  EXPECT_GT(registry->Generation(), generation);
  const char junk[] = "not a font at all, just some bytes";
  EXPECT_FALSE(registry->AddFontFace(L"Broken", 400, FontStyle::Normal, junk, sizeof junk));

  struct Case {
    const char* label;
    const wchar_t* family;
    int weight;
    FontStyle style;
    const wchar_t* face;  // expected face family, null for none
    int faceWeight;
  };
  // Body Font has only the weights 300 and 700, so 400 goes down to 300 and 600 goes up to 700.
  // Asking for Roboto at 300 finds the light file through its typographic family, though its own
  // family name is Roboto Light. Heading has a single face, so 400 gets the 700.
  const Case cases[] = {
      {"rule name, light", L"Body Font", 300, FontStyle::Normal, L"Roboto Light", 300},
      {"rule name is case-insensitive", L"body font", 700, FontStyle::Normal, L"Roboto", 700},
      {"400 prefers lighter before heavier", L"Body Font", 400, FontStyle::Normal, L"Roboto Light", 300},
      {"600 prefers heavier", L"Body Font", 600, FontStyle::Normal, L"Roboto", 700},
      {"italic falls back to the upright faces", L"Body Font", 700, FontStyle::Italic, L"Roboto", 700},
      {"the file's own family", L"Roboto Light", 400, FontStyle::Normal, L"Roboto Light", 300},
      {"the file's typographic family", L"Roboto", 300, FontStyle::Normal, L"Roboto Light", 300},
      {"second rule name", L"Heading", 400, FontStyle::Normal, L"Roboto", 700},
      {"unknown family", L"Arial", 400, FontStyle::Normal, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RegisteredFace* face = registry->Find(c.family, c.weight, c.style);
    // With no face expected there is nothing further to compare, and the checks below would read
    // through a null pointer.
    if (!c.face) {
      EXPECT_EQ(face, nullptr);
      continue;
    }
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->info.family, c.face);
    EXPECT_EQ(face->info.weight, c.faceWeight);
    EXPECT_NE(face->gdiplusFamily, nullptr) << "GDI+ has the face too";
  }
}

}  // namespace
