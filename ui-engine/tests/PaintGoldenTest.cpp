// Whole drawings compared with their expected images, and the comparison itself.
#include "golden/GoldenImage.h"
#include "golden/TestData.h"
#include "paint/DibPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace UiEngine;

namespace {

// Draws two fixed scenes through a DibPainter into memory surfaces and compares the pixels with
// stored images, then turns the comparison on itself with pictures that must pass or fail. The
// drawing tests share one Roboto registry, loaded before the first of them and released after the
// last, while the text measurer is built anew for each test. The harness tests need no fixture:
// they hand raw pixels to the comparison, and skip themselves while expected images are being
// made.
class PaintGolden : public ::testing::Test {
 protected:
  // GoogleTest runs this once before it constructs the first fixture object, so the initializer of
  // fonts_ finds the registry filled in.
  static void SetUpTestSuite() { registry_ = TestData::RobotoRegistry(); }
  static void TearDownTestSuite() { registry_.reset(); }
  void Text(Painter& p, const std::wstring& s, float x, float y, float size, int weight, Color c,
            FontStyle style = FontStyle::Normal, TextDecoration d = TextDecoration::None, float spacing = 0) {
    FontHandle f = fonts_.GetFont({{L"Roboto"}, size, weight, style});
    p.DrawTextRun(f, s.c_str(), s.size(), {x, y}, c, d, spacing);
  }

  static std::shared_ptr<FontRegistry> registry_;
  GdiTextMeasurer fonts_{registry_};
};
std::shared_ptr<FontRegistry> PaintGolden::registry_;

TEST_F(PaintGolden, RobotoTextInSizesWeightsAndDecorations) {
  DibSurface surface(360, 200);
  surface.Clear(0xFFFFFFFF);
  {
    // The inner block ends the painter's life before the surface is compared.
    DibPainter p(surface, fonts_);
    const Color ink = Color::Rgb(0x33, 0x33, 0x33);
    Text(p, L"Tessary Software Removal Tool", 10, 28, 22, 500, ink);
    Text(p, L"Select Tessary Software Version:", 10, 52, 14, 400, ink);
    Text(p, L"Light 300: Searching in registry...", 10, 74, 13, 300, ink);
    Text(p, L"Bold 700: No references found.", 10, 94, 13, 700, Color::Rgb(0xE8, 0x6A, 0x10));
    Text(p, L"Italic: C:\\Program Files (x86)\\Tessary", 10, 114, 13, 400, ink, FontStyle::Italic);
    Text(p, L"Underlined link", 10, 134, 13, 400, Color::Rgb(0x1A, 0x5F, 0xB4), FontStyle::Normal,
         TextDecoration::Underline);
    Text(p, L"Struck through", 150, 134, 13, 400, ink, FontStyle::Normal, TextDecoration::LineThrough);
    p.FillRoundRect({10, 148, 150, 40}, Radii::Uniform(6), Brush::Solid(Color::Rgb(0x1E, 0x88, 0xE5)));
    Text(p, L"FIND REFERENCES", 30, 173, 13, 500, Color::Rgb(255, 255, 255), FontStyle::Normal,
         TextDecoration::None, 0.5f);
    Text(p, L"small 11px text", 180, 173, 11, 400, ink);
  }
  EXPECT_TRUE(Golden::MatchesExpected("text-roboto", surface));
}

TEST_F(PaintGolden, BoxesWithBordersRadiiGradientsShadowsAndClips) {
  DibSurface surface(320, 200);
  surface.Clear(0xFFF4F6F8);
  {
    DibPainter p(surface, fonts_);
    // A card with a shadow and a one-pixel border.
    p.DrawBoxShadow({16, 16, 130, 80}, Radii::Uniform(8), {0, 4, 12, 0, Color::Argb(70, 0, 0, 0)});
    // The opaque card goes over its shadow and the border over the card, all on one rectangle;
    // filling last would bury the border.
    p.FillRoundRect({16, 16, 130, 80}, Radii::Uniform(8), Brush::Solid(Color::Rgb(255, 255, 255)));
    Borders thin;
    thin.top = thin.right = thin.bottom = thin.left = {1, Color::Rgb(0xD0, 0xD4, 0xDA), BorderStyle::Solid};
    p.DrawBorders({16, 16, 130, 80}, Radii::Uniform(8), thin);
    // A gradient button and a disabled one at half opacity.
    LinearGradient g{180, {{0, Color::Rgb(0x42, 0xA5, 0xF5)}, {1, Color::Rgb(0x15, 0x65, 0xC0)}}};
    p.FillRoundRect({170, 20, 130, 34}, Radii::Uniform(17), Brush::Gradient(g));
    // The second button repeats the first one's size, radius and gradient 44 px lower, so the
    // opacity in force until the pop is what sets them apart.
    p.PushOpacity(0.45f);
    p.FillRoundRect({170, 64, 130, 34}, Radii::Uniform(17), Brush::Gradient(g));
    p.PopOpacity();
    // Sides of their own and elliptic corners.
    Borders sides;
    sides.top = {4, Color::Rgb(0xE5, 0x39, 0x35), BorderStyle::Solid};
    sides.right = {2, Color::Rgb(0x43, 0xA0, 0x47), BorderStyle::Solid};
    sides.bottom = {4, Color::Rgb(0x1E, 0x88, 0xE5), BorderStyle::Solid};
    sides.left = {2, Color::Rgb(0x33, 0x33, 0x33), BorderStyle::Dashed};
    // Two corners have unequal radii of 20 and 10, one is round and one is square, so the sides of
    // different widths meet in different ways.
    Radii elliptic{{20, 10}, {6, 6}, {20, 10}, {0, 0}};
    p.DrawBorders({16, 114, 130, 70}, elliptic, sides);
    // A scrolled list clipped by a rounded box.
    p.Save();
    p.ClipRoundRect({170, 112, 130, 72}, Radii::Uniform(10));
    // Row 0 now starts at y = 103, 9 px above the clip's top at 112, so just its last 3 px show,
    // as in a list scrolled by 9.
    p.Translate(170, 112 - 9);
    // Eight rows of 12 px reach from 103 to 199 and so fill the clip, which ends at 184: row 6
    // (175 to 187) is cut and row 7 falls wholly outside.
    for (int row = 0; row < 8; ++row)
      p.FillRect({0, row * 12.0f, 130, 12},
                 Brush::Solid(row % 2 ? Color::Rgb(0xE3, 0xF2, 0xFD) : Color::Rgb(0xBB, 0xDE, 0xFB)));
    // Drops the clip and the translation together; the dotted border below is given in surface
    // coordinates and would otherwise be moved and cut.
    p.Restore();
    Borders dotted;
    dotted.top = dotted.right = dotted.bottom = dotted.left = {2, Color::Rgb(0x75, 0x75, 0x75), BorderStyle::Dotted};
    p.DrawBorders({170, 112, 130, 72}, Radii::Uniform(10), dotted);
  }
  EXPECT_TRUE(Golden::MatchesExpected("boxes", surface));
}

TEST(GoldenHarness, AMismatchFailsNamingTheDrawnAndTheDifferenceImages) {
  // The SVG test's expected image against a different drawing of the same size.
  DibSurface surface(160, 120);
  surface.Clear(0xFFFFFFFF);
  GdiTextMeasurer fonts;
  {
    DibPainter p(surface, fonts);
    p.FillRect({0, 0, 40, 40}, Brush::Solid(Color::Rgb(255, 0, 0)));
  }
  if (Golden::UpdateRequested()) GTEST_SKIP() << "comparisons pass while expected images are made";
  // GDI may still hold drawing calls in its batch, and the comparison reads the surface's memory
  // directly.
  GdiFlush();
  ::testing::AssertionResult result =
      Golden::MatchesExpectedAs("svg-shapes", "harness-mismatch", surface.Pixels(), surface.Width(), surface.Height());
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("pixels differ"), std::string::npos) << message;
  EXPECT_NE(message.find("/actual/harness-mismatch.png"), std::string::npos) << message;
  EXPECT_NE(message.find("/actual/harness-mismatch.diff.png"), std::string::npos) << message;
  UiEngine::PixelImage diff;
  ASSERT_TRUE(UiEngine::LoadPng(L"C:\\ui-engine-golden\\actual\\harness-mismatch.diff.png", diff));
  EXPECT_EQ(diff.At(10, 10), 0xFFFF0000u) << "a differing pixel is red";
  // A different size fails, and so does a missing expected image.
  EXPECT_FALSE(Golden::MatchesExpectedAs("svg-shapes", "harness-mismatch", surface.Pixels(), 100, 50));
  EXPECT_FALSE(Golden::MatchesExpected("no-such-expected-image", surface));
  DeleteFileW(L"C:\\ui-engine-golden\\actual\\harness-mismatch.diff.png");
}

// The comparison at its tolerance: one level off in every channel passes; two levels in one
// channel of one pixel, a lost line of an edge, a shift by a pixel or a drift of every colour
// fail.
TEST(GoldenHarness, TheComparisonAllowsOneLevelAndNoPixelBeyond) {
  if (Golden::UpdateRequested()) GTEST_SKIP() << "comparisons pass while expected images are made";
  UiEngine::PixelImage expected;
  ASSERT_TRUE(UiEngine::LoadPng(std::wstring(Golden::ExpectedDir()) + L"svg-shapes.png", expected));
  const int w = expected.width, h = expected.height;
  ASSERT_EQ(expected.At(0, 0) >> 24, 255u) << "an opaque picture: the PNG round trip keeps it as it is";
  // Moves each colour channel by exactly the given number of levels, downwards where upwards would
  // pass 255, and leaves alpha alone. With 2 levels, 100 becomes 102 and 254 becomes 252; clamping
  // to 255 would have moved it by one level, which the tolerance allows.
  auto offBy = [](std::uint32_t p, int levels) {
    std::uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int c = static_cast<int>((p >> shift) & 0xFF);
      out |= static_cast<std::uint32_t>(c + levels <= 255 ? c + levels : c - levels) << shift;
    }
    return out;
  };
  // The first run of 50 pixels whose row differs from the one above: an edge one pixel high.
  int edgeX = -1, edgeY = -1;
  // Starts at row 1 because each row is compared with the one above. A run that starts at x = 20
  // reaches 50 at x = 69, which gives edgeX = 69 - 49 = 20; setting edgeY also ends the outer
  // loop.
  for (int y = 1; y < h && edgeY < 0; ++y)
    for (int x = 0, run = 0; x < w; ++x) {
      run = expected.At(x, y) != expected.At(x, y - 1) ? run + 1 : 0;
      if (run == 50) {
        edgeX = x - 49;
        edgeY = y;
        break;
      }
    }
  // Without an edge both coordinates would still be -1, and the case below would index outside the
  // pixels.
  ASSERT_GE(edgeY, 0);
  struct Case {
    const char* label;
    std::function<void(std::vector<std::uint32_t>&)> change;
    bool matches;
  };
  const Case cases[] = {
      {"unchanged", [](std::vector<std::uint32_t>&) {}, true},
      {"every channel one level off", [&](std::vector<std::uint32_t>& px) { for (auto& p : px) p = offBy(p, 1); }, true},
      {"one channel of one pixel two levels off",
       [&](std::vector<std::uint32_t>& px) {
         std::uint32_t& p = px[50 * w + 80];
         const std::uint32_t blue = p & 0xFF;
         // Going down from 2 or more and up from less keeps the change inside the blue byte: 200
         // becomes 198, 1 becomes 3, and green is not touched by a borrow.
         p = (p & ~0xFFu) | (blue >= 2 ? blue - 2 : blue + 2);
       },
       false},
      {"an edge's line of 50 pixels lost",
       [&](std::vector<std::uint32_t>& px) {
         // Copies the row above over the edge; the scan has shown that the two rows differ in all
         // 50 columns.
         for (int x = edgeX; x < edgeX + 50; ++x) px[edgeY * w + x] = px[(edgeY - 1) * w + x];
       },
       false},
      {"shifted right by a pixel",
       [&](std::vector<std::uint32_t>& px) {
         // Each row is walked from the right so that a pixel is read before it is overwritten;
         // from the left, column 0 would be smeared over the whole row.
         for (int y = 0; y < h; ++y)
           for (int x = w - 1; x > 0; --x) px[y * w + x] = px[y * w + x - 1];
       },
       false},
      {"every colour two levels off", [&](std::vector<std::uint32_t>& px) { for (auto& p : px) p = offBy(p, 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh copy for each case, so that one case's change does not carry over into the next.
    std::vector<std::uint32_t> pixels = expected.pixels;
    c.change(pixels);
    EXPECT_EQ(static_cast<bool>(Golden::MatchesExpectedAs("svg-shapes", "harness-tolerance", pixels.data(), w, h)),
              c.matches);
  }
  DeleteFileW(L"C:\\ui-engine-golden\\actual\\harness-tolerance.diff.png");
}

// Test programs run at once and may compare under the same name: each comparison judges its
// own drawing, not one another comparison just wrote.
TEST(GoldenHarness, ComparisonsUnderOneNameAtOnceEachJudgeTheirOwnDrawing) {
  if (Golden::UpdateRequested()) GTEST_SKIP() << "comparisons pass while expected images are made";
  UiEngine::PixelImage expected;
  ASSERT_TRUE(UiEngine::LoadPng(std::wstring(Golden::ExpectedDir()) + L"svg-shapes.png", expected));
  // Taller, so that it fails by its size and writes no difference image.
  DibSurface other(expected.width, expected.height + 8);
  other.Clear(0xFFFF0000);
  // GDI batches belong to a thread, so the flush has to happen here, on the thread that cleared
  // the surface, before the writer reads its pixels.
  GdiFlush();
  constexpr int kRounds = 25;
  // The results are dropped because these comparisons are meant to fail; they are here to run
  // alongside the loop below. The thread borrows the surface by reference, so the surface must
  // outlive it.
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) Golden::MatchesExpected("svg-shapes", other.Pixels(), other.Width(), other.Height());
  });
  int failed = 0;
  std::string firstFailure;
  for (int i = 0; i < kRounds; ++i) {
    ::testing::AssertionResult r =
        Golden::MatchesExpected("svg-shapes", expected.pixels.data(), expected.width, expected.height);
    // Counts every failure but keeps the first message: the increment runs only for a failed
    // result, and the old count is 0 just once.
    if (!r && failed++ == 0) firstFailure = r.message();
  }
  // Must be reached on every path once the thread has started, since destroying a joinable
  // std::thread ends the program; an ASSERT placed before it could return too early.
  writer.join();
  EXPECT_EQ(failed, 0) << "the expected image's own pixels failed; first: " << firstFailure;
}

}  // namespace
