// The GDI measurer with the pages' Roboto faces, the fixed measurer of layout tests.
#include "golden/TestData.h"
#include "paint/DibPainter.h"
#include "text/FixedTextMeasurer.h"
#include "text/GdiTextMeasurer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace UiEngine;

namespace {

// Checks text measurement from both sides: a GDI measurer against the known design units of the
// Roboto faces, and a fixed measurer against plain arithmetic. Tests ask for a font, get a handle,
// and pass that handle back for advances, metrics, glyph bitmaps or the resolved face. The
// registry of Roboto files is loaded once per suite and shared, while the measurer and its caches
// are new for each test, so one test's cached glyphs can't help another. The fallback suite
// inherits this setup and loads the registry again for itself. It compares characters Roboto lacks
// with the same characters asked from the face expected to draw them.
class RobotoMeasurer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registry_ = TestData::RobotoRegistry(); }
  static void TearDownTestSuite() { registry_.reset(); }
  // Goes through GetFont on each call, so tests may call it repeatedly instead of keeping the
  // handle: an equal request returns an equal handle.
  FontHandle Roboto(float size, int weight = 400, FontStyle style = FontStyle::Normal) {
    return fonts_.GetFont({{L"Roboto"}, size, weight, style});
  }
  float Width(FontHandle f, const std::wstring& s) { return fonts_.Advance(f, s.c_str(), s.size()); }

  static std::shared_ptr<FontRegistry> registry_;
  GdiTextMeasurer fonts_{registry_};
};
// The static member needs this definition outside the class. It stays null until SetUpTestSuite
// runs, which happens before a fixture is built, so fonts_ is constructed with a loaded registry.
std::shared_ptr<FontRegistry> RobotoMeasurer::registry_;

TEST_F(RobotoMeasurer, AdvancesAreTheFacesDesignAdvancesScaledToTheFractionalSize) {
  // Design advances of the Roboto files (2048 units per em) for H, space, i and W. Unhinted:
  // whole-pixel advances made words uneven ("Sof tware"), so glyphs are placed at these.
  struct Case {
    const char* label;
    int weight;
    FontStyle style;
    int h, space, i, w;
  };
  const Case cases[] = {
      {"regular", 400, FontStyle::Normal, 1461, 508, 498, 1817},
      {"light", 300, FontStyle::Normal, 1449, 499, 460, 1836},
      {"medium", 500, FontStyle::Normal, 1456, 510, 524, 1803},
      {"bold", 700, FontStyle::Normal, 1448, 510, 543, 1792},
      {"italic", 400, FontStyle::Italic, 1417, 503, 483, 1762},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The order must follow the characters of the text below, because adv[k] is compared with
    // design[k].
    const int design[4] = {c.h, c.space, c.i, c.w};
    const std::wstring text = L"H iW";
    // The fractional 13.33 matters most here: an implementation that rounds the size or the
    // advances to whole pixels could still come close at 16 or 18.
    for (float size : {16.0f, 13.33f, 18.0f}) {
      SCOPED_TRACE(size);
      float adv[4];
      fonts_.Advances(Roboto(size, c.weight, c.style), text.c_str(), text.size(), adv);
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Regular H at 16 should give 1461 * 16 / 2048 = 11.414. An advance rounded to 11 misses
        // by far more than the 0.01 allowed.
        EXPECT_NEAR(adv[k], design[k] * size / 2048, 0.01);
      }
    }
    // Guards the numbers above: the face must come from the registry, not from a system font that
    // happens to have similar widths.
    EXPECT_TRUE(fonts_.Resolve(Roboto(16, c.weight, c.style))->registered);
  }
}

// CSS weight matching looks to lighter faces first for a request below 400 and to heavier ones
// first above 500. So 100 finds nothing lighter and climbs to 300, 600 climbs to 700, and 900 has
// to come back down to 700.
TEST_F(RobotoMeasurer, WeightsMapToTheRegisteredFacesByCssMatching) {
  struct Case {
    const char* label;
    int weight;
    FontStyle style;
    const wchar_t* family;  // the face's own family name
    int faceWeight;
  };
  const Case cases[] = {
      {"300 is light", 300, FontStyle::Normal, L"Roboto Light", 300},
      {"100 falls to the lightest", 100, FontStyle::Normal, L"Roboto Light", 300},
      {"400 is regular", 400, FontStyle::Normal, L"Roboto", 400},
      {"500 is medium", 500, FontStyle::Normal, L"Roboto Medium", 500},
      {"600 goes up to bold", 600, FontStyle::Normal, L"Roboto", 700},
      {"900 falls back to bold", 900, FontStyle::Normal, L"Roboto", 700},
      {"italic 400", 400, FontStyle::Italic, L"Roboto", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const GdiTextMeasurer::ResolvedFont* r = fonts_.Resolve(Roboto(14, c.weight, c.style));
    ASSERT_TRUE(r);
    // The request always names Roboto, but the resolved name is that of the face file, so weights
    // 300 and 500 report a different family from the one asked for.
    EXPECT_EQ(r->family, c.family);
    EXPECT_EQ(r->weight, c.faceWeight);
    EXPECT_EQ(r->italic, c.style == FontStyle::Italic);
  }
}

TEST_F(RobotoMeasurer, MetricsComeFromTheFontAndScaleWithTheSize) {
  // At size 20 the ascent is 2146 * 20 / 2048 = 20.96 and the descent 5.42, both kept as
  // fractions.
  const FontMetrics m = fonts_.Metrics(Roboto(20));
  // Roboto: ascent 2146, descent 555 units of 2048.
  EXPECT_NEAR(m.ascent, 2146 * 20.0f / 2048, 0.05);
  EXPECT_NEAR(m.descent, 555 * 20.0f / 2048, 0.05);
  // The normal line height is ascent plus descent, about 26.38 here, with no extra line gap. The
  // tolerance is doubled because two measured values are added.
  EXPECT_NEAR(m.NormalLineHeight(), (2146 + 555) * 20.0f / 2048, 0.1);
  EXPECT_GT(m.underlineOffset, 0);
  EXPECT_GT(m.strikeoutOffset, 0);
  const FontMetrics twice = fonts_.Metrics(Roboto(40));
  EXPECT_NEAR(twice.ascent, 2 * m.ascent, 0.05);
}

// Layout may measure a line whole or in pieces and must get the same width. That holds only if no
// kerning or rounding depends on where a run is cut.
TEST_F(RobotoMeasurer, RunsMeasureTheSumOfTheirPartsAndTheCacheGivesTheSameAgain) {
  FontHandle f = Roboto(13.33f);
  const std::wstring text = L"C:\\Program Files (x86)\\Tessary\\Kaleon 12\\bin\\kaleon.exe";
  const float whole = Width(f, text);
  float parts = 0;
  // The 55 characters give seven pieces of 7 and a last one of 6, as substr stops at the end of
  // the string. The cuts fall inside words as well as between them.
  for (std::size_t i = 0; i < text.size(); i += 7) parts += Width(f, text.substr(i, 7));
  EXPECT_NEAR(whole, parts, 0.01);
  EXPECT_FLOAT_EQ(Width(f, text), whole);
  std::vector<float> per(text.size());
  fonts_.Advances(f, text.c_str(), text.size(), per.data());
  float sum = 0;
  for (float a : per) {
    EXPECT_GT(a, 0);
    sum += a;
  }
  EXPECT_NEAR(sum, whole, 0.01);
  // The tolerance is relative, a thousandth of the width, since float error grows with the length
  // of the run.
  EXPECT_NEAR(Width(Roboto(26.66f), text), 2 * whole, 0.001 * whole) << "twice the size is twice as wide";
  EXPECT_EQ(Roboto(13.33f), f) << "the same request gives the same handle";
  // Weight is part of a font's identity, so a handle must not be shared between regular and bold
  // at the same size.
  EXPECT_NE(Roboto(13.33f, 700), f);
}

TEST_F(RobotoMeasurer, GlyphsAreCachedCoverageThatFitsTheAdvanceAndTheAscent) {
  FontHandle f = Roboto(20);
  const GdiTextMeasurer::GlyphBitmap* h = fonts_.Glyph(f, L'H');
  ASSERT_NE(h, nullptr);
  // Compares addresses, not contents: a second request must return the very same bitmap object.
  EXPECT_EQ(fonts_.Glyph(f, L'H'), h) << "cached";
  float advance = 0;
  fonts_.Advances(f, L"H", 1, &advance);
  EXPECT_GT(h->width, 5);
  // left is the offset of the bitmap from the pen, so left + width is the right edge of the ink.
  // One pixel is allowed for antialiasing that spills over the advance.
  EXPECT_LE(h->left + h->width, advance + 1);
  EXPECT_LE(h->top, fonts_.Metrics(f).ascent + 1);
  // top counts upwards from the baseline to the first row. At size 20 the capital height is about
  // 0.71 * 20 = 14.2 pixels.
  EXPECT_NEAR(h->top, 14, 2) << "Roboto's capitals are about 0.71 em tall";
  int solid = 0;
  // Coverage is one byte per pixel, with 255 as full. Counting from 250 up tells solid stems from
  // a glyph that is only grey edges.
  for (std::uint8_t c : h->coverage) solid += c >= 250;
  EXPECT_GT(solid, 20) << "stems are fully covered";
  const GdiTextMeasurer::GlyphBitmap* space = fonts_.Glyph(f, L' ');
  ASSERT_NE(space, nullptr);
  // A blank glyph is a valid result with no pixels. Null is kept for a handle that names no font,
  // so callers can tell the two apart.
  EXPECT_TRUE(space->coverage.empty());
  EXPECT_EQ(fonts_.Glyph(FontHandle{}, L'H'), nullptr);
}

// Pens land on fractional positions because advances are not rounded. Drawing each glyph from the
// nearest of a few shifted bitmaps keeps the spacing even, provided the shifts are true and don't
// make the glyph lighter or darker.
TEST_F(RobotoMeasurer, GlyphPhasesShiftTheInkByTheirFractionOfAPixel) {
  // The ink's horizontal centre of mass, per phase: each phase is a quarter pixel to the
  // right of the one before (within what whole pixels can show of an edge), and every phase
  // keeps the glyph's total ink.
  FontHandle f = Roboto(18, 500);
  for (wchar_t c : {L'I', L'o', L'W'}) {
    SCOPED_TRACE(static_cast<int>(c));
    double centre[GdiTextMeasurer::kGlyphPhases], ink[GdiTextMeasurer::kGlyphPhases];
    for (int phase = 0; phase < GdiTextMeasurer::kGlyphPhases; ++phase) {
      const GdiTextMeasurer::GlyphBitmap* g = fonts_.Glyph(f, c, phase);
      ASSERT_NE(g, nullptr);
      ASSERT_GT(g->width, 0);
      EXPECT_EQ(fonts_.Glyph(f, c, phase), g) << "cached per phase";
      double sum = 0, moment = 0;
      for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
          // Rows are stored top to bottom without padding, so the row stride is the width itself.
          const double v = g->coverage[static_cast<std::size_t>(y) * g->width + x];
          sum += v;
          // Adding 0.5 takes the centre of the pixel. left has to be included because a shifted
          // bitmap may start at another column, and the centres would then not be comparable.
          moment += v * (g->left + x + 0.5);
        }
      ink[phase] = sum;
      centre[phase] = moment / sum;
    }
    for (int phase = 1; phase < GdiTextMeasurer::kGlyphPhases; ++phase) {
      SCOPED_TRACE(phase);
      // Phase 0 is the reference, so phase 3 of 4 should lie 0.75 pixel to its right. Measuring
      // from phase 0 keeps errors from adding up from one phase to the next.
      EXPECT_NEAR(centre[phase] - centre[0], phase / static_cast<double>(GdiTextMeasurer::kGlyphPhases), 0.08);
      EXPECT_NEAR(ink[phase], ink[0], ink[0] * 0.01);
    }
  }
}

TEST_F(RobotoMeasurer, CharactersBeyondTheFirstBlockAndSurrogatePairsAreMeasured) {
  FontHandle f = Roboto(16);
  // Four UTF-16 units for three characters: the emoji takes two, so adv needs a slot for each unit
  // and not for each character.
  const std::wstring text = L"\u00E9\u2026\U0001F600";  // e acute, ellipsis, an emoji as a surrogate pair
  float adv[4];
  fonts_.Advances(f, text.c_str(), text.size(), adv);
  EXPECT_GT(adv[0], 0);
  EXPECT_GT(adv[1], 0);
  EXPECT_GE(adv[2], 0);
  EXPECT_EQ(adv[3], 0) << "the second unit of a pair takes no room of its own";
}

// Roboto has Latin, Greek and Cyrillic only. Under Wine here the system's fonts are the host's
// DejaVu faces (and no CJK font at all).
class FallbackFaces : public RobotoMeasurer {
 protected:
  // Compares placement as well as pixels: the same shape at another left or top would be drawn in
  // the wrong place.
  static bool SameGlyph(const GdiTextMeasurer::GlyphBitmap& a, const GdiTextMeasurer::GlyphBitmap& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.coverage == b.coverage;
  }
  static char32_t CodePoint(const std::wstring& s) {
    // Joins a surrogate pair into one code point. For U+1F600 the units are D83D and DE00: 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600. The string must hold exactly one character, since any two
    // units are taken as a pair.
    return s.size() == 2 ? 0x10000 + ((static_cast<char32_t>(s[0]) - 0xD800) << 10) + (s[1] - 0xDC00) : s[0];
  }
};

// The search order is the requested families first, then the system's fonts, and last the empty
// box of the first face. Advance, glyph and FamilyOf must agree on the chosen face, or text would
// be drawn from one font and spaced by another.
TEST_F(FallbackFaces, CharactersRobotoLacksTakeTheAdvanceAndTheGlyphOfTheFirstFaceThatHasThem) {
  struct Case {
    const char* label;
    std::vector<std::wstring> families;
    int weight;
    std::wstring text;        // one character
    const wchar_t* drawnBy;   // the face expected to draw it; null: Roboto's empty box
    FontStyle style = FontStyle::Normal;
  };
  const Case cases[] = {
      {"Hebrew alef from the system's font", {L"Roboto"}, 400, L"\u05D0", L"DejaVu Sans"},
      {"Arabic beh from the system's font", {L"Roboto"}, 400, L"\u0628", L"DejaVu Sans"},
      {"Hebrew alef in bold from the bold system face", {L"Roboto"}, 700, L"\u05D0", L"DejaVu Sans"},
      {"Hebrew bet in italic from the oblique system face", {L"Roboto"}, 400, L"\u05D1", L"DejaVu Sans",
       FontStyle::Italic},
      {"Armenian from the page's next family first", {L"Roboto", L"DejaVu Serif"}, 400, L"\u0531", L"DejaVu Serif"},
      {"Hebrew past a next family that lacks it", {L"Roboto", L"DejaVu Serif"}, 400, L"\u05D0", L"DejaVu Sans"},
      {"an emoji beyond the BMP from the system's font", {L"Roboto"}, 400, L"\U0001F600", L"DejaVu Sans"},
      {"a double-struck capital beyond the BMP from the next family", {L"Roboto", L"DejaVu Serif"}, 400,
       L"\U0001D538", L"DejaVu Serif"},
      {"a CJK ideograph no font here has", {L"Roboto"}, 400, L"\u4E2D", nullptr},
      {"an unassigned character", {L"Roboto"}, 400, L"\u0378", nullptr},
      {"beyond the BMP where no font has it", {L"Roboto"}, 400, L"\U00020000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (float size : {13.33f, 20.0f}) {
      SCOPED_TRACE(size);
      const FontHandle f = fonts_.GetFont({c.families, size, c.weight, c.style});
      const char32_t cp = CodePoint(c.text);
      // The reference: the face itself asked for by name, or another character Roboto lacks.
      const FontHandle reference = c.drawnBy ? fonts_.GetFont({{c.drawnBy}, size, c.weight, c.style})
                                             : Roboto(size, c.weight, c.style);
      // Where no font has the character, the reference is U+0379, which Roboto lacks too. Both
      // must then come out as the same empty box.
      const std::wstring referenceText = c.drawnBy ? c.text : L"\u0379";
      EXPECT_EQ(fonts_.FamilyOf(f, cp), c.drawnBy ? c.drawnBy : fonts_.Resolve(f)->family);

      // Filled with -1 so that a slot the measurer forgets to write fails the checks, in
      // particular the zero expected for the second unit of a pair.
      float adv[2] = {-1, -1}, expected[2] = {-1, -1};
      fonts_.Advances(f, c.text.c_str(), c.text.size(), adv);
      fonts_.Advances(reference, referenceText.c_str(), referenceText.size(), expected);
      EXPECT_GT(adv[0], 0);
      EXPECT_FLOAT_EQ(adv[0], expected[0]) << "the drawing face's design advance at the size";
      if (c.text.size() == 2) EXPECT_EQ(adv[1], 0) << "the second unit of a pair takes no room";
      float box = 0;
      fonts_.Advances(Roboto(size, c.weight, c.style), L"\u0379", 1, &box);
      // Without this the test could pass for the wrong reason: if the reference face lacked the
      // character as well, both sides would show a box and still agree.
      if (c.drawnBy) EXPECT_NE(adv[0], box) << "not the empty box's advance";

      const char32_t referenceCp = c.drawnBy ? cp : 0x0379;
      for (int phase = 0; phase < GdiTextMeasurer::kGlyphPhases; ++phase) {
        SCOPED_TRACE(phase);
        const GdiTextMeasurer::GlyphBitmap* g = fonts_.Glyph(f, cp, phase);
        const GdiTextMeasurer::GlyphBitmap* want = fonts_.Glyph(reference, referenceCp, phase);
        const GdiTextMeasurer::GlyphBitmap* empty = fonts_.Glyph(Roboto(size, c.weight, c.style), 0x0379, phase);
        ASSERT_TRUE(g && want && empty);
        EXPECT_GT(g->width * g->height, 0) << "ink to draw";
        EXPECT_TRUE(SameGlyph(*g, *want)) << "the drawing face's own glyph";
        if (c.drawnBy) EXPECT_FALSE(SameGlyph(*g, *empty)) << "not the empty box";
      }
    }
  }
}

// The fallback lookup must leave the main face's cached advances alone. The same Latin run is
// measured before and after a mixed run on one handle, and must match exactly.
TEST_F(FallbackFaces, LatinRunsMeasureTheSameBesideFallbackCharacters) {
  // Roboto's design advances, whether or not the run or the font met other scripts before.
  const std::wstring latin = L"C:\\Users\\Admin\\AppData\\Local\\Tessary";
  FontHandle f = Roboto(13.33f);
  std::vector<float> before(latin.size()), after(latin.size());
  fonts_.Advances(f, latin.c_str(), latin.size(), before.data());
  const std::wstring mixed = L"C:\\Users\\\u05D0\u05D1\u4E2D\U0001F600\\Tessary";
  std::vector<float> adv(mixed.size());
  fonts_.Advances(f, mixed.c_str(), mixed.size(), adv.data());
  fonts_.Advances(f, latin.c_str(), latin.size(), after.data());
  EXPECT_EQ(before, after);
  // Both strings begin with the same four characters, so these slots can be compared directly
  // although the runs differ later.
  for (std::size_t i : {0u, 1u, 2u, 3u}) EXPECT_FLOAT_EQ(adv[i], before[i]);
  float h = 0;
  fonts_.Advances(f, L"H", 1, &h);
  EXPECT_NEAR(h, 1461 * 13.33f / 2048, 0.01) << "Roboto's own H";
  EXPECT_EQ(fonts_.FamilyOf(f, L'H'), L"Roboto");
  // Shares the registry but starts with empty caches, so it shows what the run measures when no
  // fallback has ever taken place.
  GdiTextMeasurer fresh(registry_);
  FontHandle g = fresh.GetFont({{L"Roboto"}, 13.33f, 400, FontStyle::Normal});
  std::vector<float> untouched(latin.size());
  fresh.Advances(g, latin.c_str(), latin.size(), untouched.data());
  EXPECT_EQ(untouched, before) << "a measurer that never met another script";
}

TEST_F(FallbackFaces, ThePainterDrawsAFallbackRunAsEachCharacterOfItsOwnFaceOnTheSameBaseline) {
  // A path with a Hebrew folder and an emoji, drawn in one run with Roboto, against the same
  // characters drawn one by one from the faces that have them at the measured pen positions.
  const std::wstring text = L"a\u05D0\u05D1\U0001F600b";
  const FontHandle f = Roboto(16);
  const FontHandle dejavu = fonts_.GetFont({{L"DejaVu Sans"}, 16, 400, FontStyle::Normal});
  std::vector<float> adv(text.size());
  fonts_.Advances(f, text.c_str(), text.size(), adv.data());
  DibSurface run(120, 30), pieces(120, 30);
  run.Clear(0xFFFFFFFF);
  pieces.Clear(0xFFFFFFFF);
  // The fractional x makes the glyphs use shifted bitmaps. From a whole-pixel start, an error in
  // choosing the phase would be easier to miss.
  const PointF origin{4.25f, 20};
  {
    DibPainter p(run, fonts_);
    p.DrawTextRun(f, text.c_str(), text.size(), origin, Color::Rgb(0, 0, 0), TextDecoration::None, 0);
  }
  {
    DibPainter p(pieces, fonts_);
    float x = origin.x;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A high surrogate starts a pair, and both units must go to the painter in one call. Split,
      // neither half names a character.
      const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF;
      const bool latin = text[i] < 0x80;
      p.DrawTextRun(latin ? f : dejavu, text.c_str() + i, pair ? 2 : 1, {x, origin.y}, Color::Rgb(0, 0, 0),
                    TextDecoration::None, 0);
      x += adv[i];
      // Steps over the low surrogate so that the loop doesn't draw it alone. Its advance is added
      // too, which keeps x equal to the sum of all measured units.
      if (pair) x += adv[++i];
    }
  }
  int differing = 0, inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      differing += run.Pixel(x, y) != pieces.Pixel(x, y);
      inked += run.Pixel(x, y) != 0xFFFFFFFF;
    }
  EXPECT_EQ(differing, 0);
  // Two blank surfaces would also show no difference, so the run must have left a fair amount of
  // ink.
  EXPECT_GT(inked, 100);
}

TEST(TextMeasurerFallback, MissingFamiliesFallThroughTheListThenToASystemFont) {
  auto registry = TestData::RobotoRegistry();
  GdiTextMeasurer fonts(registry);
  // An unknown name is skipped rather than ending the search, so the registered face second in the
  // list wins over a system font.
  FontHandle listed = fonts.GetFont({{L"No Such Family", L"Roboto"}, 16, 400, FontStyle::Normal});
  EXPECT_EQ(fonts.Resolve(listed)->family, L"Roboto");
  EXPECT_TRUE(fonts.Resolve(listed)->registered);

  FontHandle missing = fonts.GetFont({{L"No Such Family"}, 16, 400, FontStyle::Normal});
  ASSERT_TRUE(missing);
  const GdiTextMeasurer::ResolvedFont* r = fonts.Resolve(missing);
  // With nothing in the list found, a system font stands in. The handle stays valid and must serve
  // every use: advances, metrics, glyphs and the GDI+ font.
  EXPECT_FALSE(r->registered);
  EXPECT_FALSE(r->family.empty());
  EXPECT_GT(fonts.Advance(missing, L"Hello", 5), 10);
  EXPECT_GT(fonts.Metrics(missing).ascent, 8);
  const GdiTextMeasurer::GlyphBitmap* glyph = fonts.Glyph(missing, L'H');
  ASSERT_NE(glyph, nullptr);
  EXPECT_GT(glyph->width * glyph->height, 0) << "the fallback has glyphs to draw";
  EXPECT_NE(fonts.GdiplusFont(missing), nullptr);

  FontHandle generic = fonts.GetFont({{L"sans-serif"}, 16, 400, FontStyle::Normal});
  EXPECT_GT(fonts.Advance(generic, L"Hello", 5), 10);
  EXPECT_FALSE(fonts.Resolve(generic)->registered);
}

TEST(TextMeasurerFallback, WithoutARegistryOnlySystemFontsAreUsed) {
  GdiTextMeasurer fonts;
  FontHandle f = fonts.GetFont({{L"Roboto"}, 16, 400, FontStyle::Normal});
  ASSERT_TRUE(f);
  // The same request that finds a registered face elsewhere is served by the system here, because
  // registered faces are known only through the registry.
  EXPECT_FALSE(fonts.Resolve(f)->registered);
  EXPECT_GT(fonts.Advance(f, L"abc", 3), 0);
  // Unknown handles measure nothing rather than failing.
  float adv[2] = {5, 5};
  fonts.Advances(FontHandle{}, L"ab", 2, adv);
  // The slots start at 5, so zero proves that the call wrote them instead of returning early and
  // leaving old values.
  EXPECT_EQ(adv[0], 0);
  EXPECT_EQ(fonts.Metrics(FontHandle{99}).ascent, 0);
}

TEST(TextMeasurerFixed, EveryCharacterIsHalfAnEmAndLinesAreOneEm) {
  FixedTextMeasurer fixed;
  FontHandle f = fixed.GetFont({{L"Anything"}, 20, 700, FontStyle::Italic});
  // Five characters, the space included, at half of 20 give 50. Weight and style don't change it,
  // which lets layout tests work out widths by hand.
  EXPECT_FLOAT_EQ(fixed.Advance(f, L"abc d", 5), 50);
  const FontMetrics m = fixed.Metrics(f);
  // The em is split 0.8 above the baseline and 0.2 below: 16 + 4 = 20.
  EXPECT_FLOAT_EQ(m.ascent, 16);
  EXPECT_FLOAT_EQ(m.descent, 4);
  EXPECT_FLOAT_EQ(m.NormalLineHeight(), 20);
  EXPECT_EQ(fixed.GetFont({{L"Anything"}, 20, 700, FontStyle::Italic}), f);
  EXPECT_EQ(fixed.Spec(f).weight, 700);
  FontHandle g = fixed.GetFont({{L"Anything"}, 10, 400, FontStyle::Normal});
  EXPECT_NE(g, f);
  EXPECT_FLOAT_EQ(fixed.Advance(g, L"\U0001F600", 2), 5) << "a surrogate pair is one character";
}

}  // namespace
