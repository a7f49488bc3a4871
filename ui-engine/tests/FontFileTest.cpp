// Reading a font's own names and style from its tables, and mapping CSS families to faces.
#include "golden/TestData.h"
#include "text/FontRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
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
  const char* tag;
  std::vector<unsigned char> data;
};
std::vector<unsigned char> MakeFont(const std::vector<Table>& tables, std::uint32_t version = 0x00010000) {
  std::vector<unsigned char> out;
  auto u16 = [&](unsigned v) { out.push_back(v >> 8 & 0xFF); out.push_back(v & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
  u32(version);
  u16(static_cast<unsigned>(tables.size()));
  u16(0); u16(0); u16(0);
  std::size_t offset = 12 + 16 * tables.size();
  for (const Table& t : tables) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t.tag[i]));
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
  u16(out, static_cast<unsigned>(6 + 12 * names.size()));
  for (const auto& n : names) {
    u16(out, 3); u16(out, 1); u16(out, 0x409); u16(out, n.first);
    u16(out, static_cast<unsigned>(n.second.size() * 2));
    u16(out, static_cast<unsigned>(strings.size()));
    for (char16_t c : n.second) u16(strings, c);
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

TEST(FontFileInfo, BrokenOrForeignBytesGiveNothing) {
  const std::vector<unsigned char> good = MakeFont({{"name", NameTable({{1, u"Tiny"}, {2, u"Regular"}})}});
  ASSERT_TRUE(ReadFontFileInfo(good.data(), good.size()));
  EXPECT_EQ(ReadFontFileInfo(good.data(), good.size())->family, L"Tiny");
  EXPECT_EQ(ReadFontFileInfo(good.data(), good.size())->weight, 400) << "no OS/2 table: normal weight";

  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> badOffset = good;
  badOffset[12 + 8] = 0x7F;  // the name table's offset far beyond the end
  std::vector<unsigned char> hugeCount = good;
  hugeCount[4] = 0xFF;  // 65 thousand table records in a tiny file
  hugeCount[5] = 0xFF;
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
  // Every truncation of a real font is read safely, whatever it yields.
  const std::vector<unsigned char> roboto = TestData::ReadFile(L"fonts\\Roboto-Regular.ttf");
  for (std::size_t n = 0; n < 4096 && n < roboto.size(); n += 3) ReadFontFileInfo(roboto.data(), n);
  std::mt19937 random(7);
  std::vector<unsigned char> mutated = roboto;
  for (int round = 0; round < 300; ++round) {
    mutated = roboto;
    for (int k = 0; k < 8; ++k) mutated[random() % 2048] = static_cast<unsigned char>(random());
    ReadFontFileInfo(mutated.data(), mutated.size());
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
