// Random and damaged font files loaded as a page's faces: Roboto's files with tables of random
// bytes, a table directory that lies, cut short, or damaged anywhere; each
// registered, measured and drawn at sizes from a fraction of a pixel to far beyond the view
// (past 128 px glyphs come from outlines), in the scripts the pages use. Each variant ends in
// time and within its memory, its metrics and advances are finite, and a sound face
// registered beside it still draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FuzzImages.h"
#include "FuzzSupport.h"
#include "golden/TestData.h"
#include "paint/DibPainter.h"
#include "paint/DibSurface.h"
#include "text/FontRegistry.h"
#include "text/GdiTextMeasurer.h"

namespace {

using namespace UiEngine;

std::uint32_t Be32At(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<unsigned char>(s[at + 1]) << 16 | static_cast<unsigned char>(s[at + 2]) << 8 |
         static_cast<unsigned char>(s[at + 3]);
}
void SetBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
}

struct TableRecord {
  std::size_t record;  // where its entry in the directory is
  std::uint32_t offset, length;
};

std::vector<TableRecord> Directory(const std::string& font) {
  std::vector<TableRecord> out;
  const std::size_t n = static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]);
  for (std::size_t i = 0; i < n && 12 + 16 * (i + 1) <= font.size(); ++i) {
    const std::size_t at = 12 + 16 * i;
    out.push_back({at, Be32At(font, at + 8), Be32At(font, at + 12)});
  }
  return out;
}

std::string Damaged(std::string font, std::mt19937& r, int edits) {
  const std::vector<TableRecord> tables = Directory(font);
  for (int k = 0; k < edits; ++k) {
    const TableRecord& t = tables[r() % tables.size()];
    const bool inside = t.offset < font.size() && t.length > 0 && t.length <= font.size() - t.offset;
    // No damage of a few bytes inside a table: Wine 8's own font code (win32u) reads a null
    // pointer measuring such files (two damaged Roboto files in turn, in GetCharWidthW).
    switch (r() % 4) {
      case 0:  // a table of random bytes
        if (inside)
          for (std::uint32_t i = 0; i < t.length; ++i) font[t.offset + i] = static_cast<char>(r());
        break;
      case 1: {  // a directory entry that lies about where its table is or how long
        static const std::uint32_t lies[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF0};
        const std::uint32_t v = r() % 2 ? lies[r() % 5] : static_cast<std::uint32_t>(r() % (font.size() + 64));
        SetBe32(font, t.record + (r() % 2 ? 8 : 12), v);
        break;
      }
      case 2:  // cut short
        font.resize(r() % font.size());
        return font;
      default:
        font = FuzzImages::Damage(font, r, 1);
        break;
    }
  }
  return font;
}

struct Source {
  const wchar_t* file;
  int weight;
  FontStyle style;
};

// What the faces are made from: Roboto's files whose own families are not the sound face's.
const Source kSources[] = {{L"Roboto-Regular.ttf", 400, FontStyle::Normal},
                           {L"Roboto-Bold.ttf", 700, FontStyle::Normal},
                           {L"Roboto-Medium.ttf", 500, FontStyle::Normal},
                           {L"Roboto-Italic.ttf", 400, FontStyle::Italic}};

const std::string& SourceBytes(std::size_t i) {
  static std::vector<std::string> bytes = [] {
    std::vector<std::string> out;
    for (const Source& s : kSources) {
      const std::vector<unsigned char> b = TestData::ReadFile(std::wstring(L"fonts\\") + s.file);
      out.emplace_back(b.begin(), b.end());
    }
    return out;
  }();
  return bytes[i];
}

bool Finite(const FontMetrics& m) {
  for (float v : {m.ascent, m.descent, m.lineGap, m.underlineOffset, m.underlineThickness, m.strikeoutOffset})
    if (!std::isfinite(v)) return false;
  return true;
}

int InkedPixels(const DibSurface& s) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += (s.Pixel(x, y) & 0xFF) < 128;
  return n;
}

TEST(FuzzFont, DamagedFontFilesRegisterMeasureAndDrawAndASoundFaceStillDraws) {
  const int count = 240;
  const std::vector<unsigned char> light = TestData::ReadFile(L"fonts\\Roboto-Light.ttf");
  ASSERT_FALSE(light.empty());
  DibSurface surface(96, 72);
  Fuzz::Run("fonts", 6000, count, {3, 64}, [&](std::mt19937& r, Fuzz::Variant& v) {
    const std::size_t which = r() % (sizeof(kSources) / sizeof(kSources[0]));
    const Source& source = kSources[which];
    // More damage as the variants go on.
    const int edits = 1 + static_cast<int>(Fuzz::Growing(r, v.index(), count, 1, 40));
    const std::string font = Damaged(SourceBytes(which), r, edits);
    v.Input("font.ttf", font);
    auto registry = std::make_shared<FontRegistry>();
    ASSERT_TRUE(registry->AddFontFace(L"Sound Face", 300, FontStyle::Normal, light.data(), light.size()));
    registry->AddFontFace(L"Fuzz Face", source.weight, source.style, font.data(), font.size());
    GdiTextMeasurer measurer(registry);
    static const float sizes[] = {1e-30f, 0.01f, 0.5f, 1, 7, 13, 40, 128, 129, 300, 2000, 1e5f};
    static const wchar_t* const texts[] = {L"Tessary Kaleon 12", L"Wb", L"caf\u00e9 \u4e2d\u6587 \u0639\u0631\u0628\u064a",
                                           L"\U0001F600\U00010348 a\u0301\u200b\ufeff", L"C:\\Program Files (x86)\\x.dll",
                                           L"\t\n \u00a0"};
    surface.Clear(0xFFFFFFFF);
    {
      DibPainter painter(surface, measurer);
      for (int i = 0; i < 4; ++i) {
        FontSpec spec;
        spec.families = {L"Fuzz Face"};
        spec.sizePx = sizes[r() % (sizeof(sizes) / sizeof(sizes[0]))];
        spec.weight = source.weight;
        spec.style = source.style;
        const FontHandle f = measurer.GetFont(spec);
        EXPECT_TRUE(Finite(measurer.Metrics(f))) << "at " << spec.sizePx << " px";
        const std::wstring text = texts[r() % (sizeof(texts) / sizeof(texts[0]))];
        std::vector<float> advances(text.size());
        measurer.Advances(f, text.data(), text.size(), advances.data());
        for (float a : advances) EXPECT_TRUE(std::isfinite(a)) << "an advance at " << spec.sizePx << " px";
        const TextDecoration decoration = r() % 3 ? TextDecoration::None : TextDecoration::Underline;
        painter.DrawTextRun(f, text.data(), text.size(), {static_cast<float>(r() % 120) - 20, static_cast<float>(r() % 100)},
                            Color::Argb(255, 0, 0, 0), decoration, r() % 4 ? 0.0f : static_cast<float>(r() % 40) - 20);
      }
    }
    // The sound face beside it.
    surface.Clear(0xFFFFFFFF);
    {
      DibPainter painter(surface, measurer);
      FontSpec spec;
      spec.families = {L"Sound Face"};
      spec.sizePx = 30;
      spec.weight = 300;
      painter.DrawTextRun(measurer.GetFont(spec), L"Wb", 2, {4, 40}, Color::Argb(255, 0, 0, 0), TextDecoration::None, 0);
    }
    EXPECT_GT(InkedPixels(surface), 60) << "the sound face's text";
  });
}

}  // namespace
