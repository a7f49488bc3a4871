// Pixel probes of the GDI+ painter drawing into a DIB (memory DCs work without a display).
#include "golden/TestData.h"
#include "image/Image.h"
#include "paint/GdiPlusPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace UiEngine;

namespace {

// Draws small scenes into a 120 by 80 white bitmap and checks the result by reading single pixels
// back. Most tests hand a lambda to the fixture, which builds a painter on the shared bitmap, runs
// the lambda and destroys the painter before any probe. The bitmap outlives each painter, so a
// test that paints several times must clear it in between. Flat areas are mostly compared exactly,
// while blended edges get a tolerance or are counted over a region.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Pixels are laid out as 0xAARRGGBB, so the shift picks the channel: 0xFF008000 shifted by 8 and
// masked gives 0x80, a green of 128.
int Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }
int Red(std::uint32_t p) { return Channel(p, 16); }
int Green(std::uint32_t p) { return Channel(p, 8); }
int Blue(std::uint32_t p) { return Channel(p, 0); }
int Alpha(std::uint32_t p) { return Channel(p, 24); }

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test draws on a bitmap
    // that could not be sized.
    ASSERT_TRUE(surface_.Resize(120, 80));
    surface_.Clear(kWhite);
  }
  // Draws with a fresh painter; the painter ends (and flushes) before the probes.
  template <class F>
  void Paint(F&& f) {
    GdiPlusPainter p(surface_, fonts_);
    f(p);
  }
  std::uint32_t At(int x, int y) const { return surface_.Pixel(x, y); }

  DibSurface surface_;
  GdiTextMeasurer fonts_;
};

TEST_F(PaintTest, FillRectCoversWholePixelsExactlyAndBlendsFractionalEdges) {
  Paint([](Painter& p) {
    p.FillRect({10, 10, 20, 10}, Brush::Solid(Color::Rgb(255, 0, 0)));
    // The box spans x 40.5 to 50.5, so pixel 40 is half covered and its red falls from 255 to
    // about 128, while pixel 45 is fully inside.
    p.FillRect({40.5f, 10, 10, 10}, Brush::Solid(Color::Rgb(0, 0, 255)));
  });
  // Right and bottom edges are exclusive: x 10 plus width 20 ends at 30, so 29 is the last red
  // column and 30 stays white.
  EXPECT_EQ(At(10, 10), 0xFFFF0000u);
  EXPECT_EQ(At(29, 19), 0xFFFF0000u);
  EXPECT_EQ(At(9, 10), kWhite);
  EXPECT_EQ(At(30, 10), kWhite);
  EXPECT_EQ(At(10, 20), kWhite);
  // Half of the pixel at x = 40 is blue.
  EXPECT_NEAR(Red(At(40, 12)), 128, 3);
  EXPECT_EQ(At(45, 12), 0xFF0000FFu);
}

TEST_F(PaintTest, RoundedCornerIsAntialiasedAndOutsideTheArcUntouched) {
  Paint([](Painter& p) { p.FillRoundRect({10, 10, 60, 40}, Radii::Uniform(12), Brush::Solid(Color::Rgb(0, 0, 0))); });
  EXPECT_EQ(At(10, 10), kWhite) << "the box's corner pixel lies outside the arc";
  EXPECT_EQ(At(40, 30), 0xFF000000u);
  EXPECT_EQ(At(10, 30), 0xFF000000u) << "the straight left edge is crisp";
  // Along the arc some pixels are partly covered: grey, neither white nor black.
  int partial = 0;
  for (int y = 10; y < 22; ++y)
    for (int x = 10; x < 22; ++x) {
      const int r = Red(At(x, y));
      // The margins of 20 keep nearly white and nearly black pixels out of the count, leaving only
      // real blends.
      if (r > 20 && r < 235) ++partial;
    }
  EXPECT_GE(partial, 8);
  // The pixel where the arc meets the diagonal is about half covered.
  // Arc point at 45 degrees: centre (22,22), radius 12 -> (13.5, 13.5).
  EXPECT_NEAR(Red(At(13, 13)), 128, 60);
}

TEST_F(PaintTest, PerCornerRadiiRoundOnlyTheirCorners) {
  // Only two corners are set; the square probes below rely on the other two defaulting to no
  // rounding.
  Radii r;
  r.topLeft = {10, 10};
  r.bottomRight = {10, 10};
  Paint([&](Painter& p) { p.FillRoundRect({10, 10, 60, 40}, r, Brush::Solid(Color::Rgb(0, 0, 0))); });
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(69, 10), 0xFF000000u) << "top-right stays square";
  EXPECT_EQ(At(10, 49), 0xFF000000u) << "bottom-left stays square";
  EXPECT_EQ(At(69, 49), kWhite);
}

TEST_F(PaintTest, GradientRunsFromFirstToLastStopAlongTheAngle) {
  struct Case {
    const char* label;
    float angle;
    // The first and last pixels inside the box, which covers x 10 to 109 and y 10 to 69.
    int startX, startY, endX, endY;  // pixels at the gradient's two ends
  };
  const Case cases[] = {
      {"to right (90deg)", 90, 10, 30, 109, 30},
      {"to bottom (180deg)", 180, 60, 10, 60, 69},
      {"to left (270deg)", 270, 109, 30, 10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case paints the same box, so without clearing, a fill that drew nothing would leave the
    // previous gradient to be probed.
    surface_.Clear(kWhite);
    LinearGradient g{c.angle, {{0, Color::Rgb(255, 0, 0)}, {1, Color::Rgb(0, 0, 255)}}};
    Paint([&](Painter& p) { p.FillRect({10, 10, 100, 60}, Brush::Gradient(g)); });
    const std::uint32_t start = At(c.startX, c.startY), end = At(c.endX, c.endY);
    // A pixel centre lies half a pixel inside the box, 0.5 of 100 along the gradient, so the end
    // colours are almost but not exactly pure.
    EXPECT_GT(Red(start), 240);
    EXPECT_LT(Blue(start), 15);
    EXPECT_GT(Blue(end), 240);
    EXPECT_LT(Red(end), 15);
    EXPECT_EQ(At(9, 30), kWhite) << "nothing outside the box";
  }
  // A middle stop is reached half way.
  surface_.Clear(kWhite);
  LinearGradient three{90, {{0, Color::Rgb(0, 0, 0)}, {0.5f, Color::Rgb(0, 255, 0)}, {1, Color::Rgb(0, 0, 0)}}};
  Paint([&](Painter& p) { p.FillRect({10, 10, 100, 60}, Brush::Gradient(three)); });
  // The centre of pixel 60 is at (60.5 - 10) / 100 = 0.505, just past the middle stop, where green
  // is still about 252.
  EXPECT_GT(Green(At(60, 30)), 240);
  EXPECT_LT(Green(At(10, 30)), 10);
}

TEST_F(PaintTest, ClipRectAndTranslateLimitDrawingUntilRestore) {
  Paint([](Painter& p) {
    p.Save();
    p.Translate(20, 10);
    p.ClipRect({0, 0, 30, 30});  // device 20..50 x 10..40
    // With the translation this covers the whole bitmap, so every edge probed below comes from the
    // clip.
    p.FillRect({-20, -10, 120, 80}, Brush::Solid(Color::Rgb(0, 128, 0)));
    RectF bounds = p.ClipBounds();
    // The bounds come back in translated coordinates: x is 0, not the device position 20.
    EXPECT_FLOAT_EQ(bounds.x, 0);
    EXPECT_FLOAT_EQ(bounds.width, 30);
    p.Restore();
    // If the translation survived Restore, this box would start at x 120, just off the bitmap, and
    // the probe at (105, 65) would find white.
    p.FillRect({100, 60, 10, 10}, Brush::Solid(Color::Rgb(255, 0, 0)));
  });
  EXPECT_EQ(At(20, 10), 0xFF008000u);
  EXPECT_EQ(At(49, 39), 0xFF008000u);
  EXPECT_EQ(At(19, 10), kWhite);
  EXPECT_EQ(At(50, 39), kWhite);
  EXPECT_EQ(At(20, 40), kWhite);
  EXPECT_EQ(At(105, 65), 0xFFFF0000u) << "after Restore the clip and translation are gone";
}

TEST_F(PaintTest, RoundedClipCutsContentWithAntialiasedCorners) {
  Paint([](Painter& p) {
    p.Save();
    p.ClipRoundRect({10, 10, 60, 40}, Radii::Uniform(15));
    // The fill is far larger than the clip, so the soft corner pixels counted below can only come
    // from the clip's own edge.
    p.FillRect({0, 0, 120, 80}, Brush::Solid(Color::Rgb(0, 0, 0)));
    p.Restore();
  });
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(40, 30), 0xFF000000u);
  EXPECT_EQ(At(5, 30), kWhite);
  int partial = 0;
  for (int y = 10; y < 25; ++y)
    for (int x = 10; x < 25; ++x)
      if (Red(At(x, y)) > 20 && Red(At(x, y)) < 235) ++partial;
  EXPECT_GE(partial, 8);
}

TEST_F(PaintTest, ClippedOutContentOfAScrolledListIsNotDrawn) {
  // A list box at y 20..60 scrolled by 35: rows above and below its box stay invisible.
  Paint([](Painter& p) {
    p.Save();
    // Clipping before translating pins the clip to device y 20 to 60; the scroll offset then moves
    // only the rows.
    p.ClipRect({10, 20, 100, 40});
    p.Translate(10, 20 - 35);
    for (int row = 0; row < 10; ++row)
      p.FillRect({0, row * 10.0f, 100, 9}, Brush::Solid(row % 2 ? Color::Rgb(0, 0, 255) : Color::Rgb(255, 0, 0)));
    p.Restore();
  });
  // Without the clip both probes would be coloured: y 19 lies in row 3 and y 60 in row 7, which
  // starts at 55.
  EXPECT_EQ(At(50, 19), kWhite);
  EXPECT_EQ(At(50, 60), kWhite);
  // Row 3 (y 30..39 before scrolling) shows at 15..24 -> visible part 20..24, blue.
  EXPECT_EQ(At(50, 20), 0xFF0000FFu);
  EXPECT_EQ(At(50, 26), 0xFFFF0000u);  // row 4 at 25..34
}

TEST_F(PaintTest, OpacityLayerComposesOverlappingShapesOnce) {
  Paint([](Painter& p) {
    p.PushOpacity(0.5f);
    p.FillRect({10, 10, 40, 40}, Brush::Solid(Color::Rgb(0, 0, 0)));
    p.FillRect({30, 10, 40, 40}, Brush::Solid(Color::Rgb(0, 0, 0)));
    p.PopOpacity();
  });
  // Where the two overlap the result is the same as where one is: the group is faded.
  EXPECT_NEAR(Red(At(20, 20)), 128, 2);
  // Fading each shape separately would darken the overlap to about 64 instead of 128.
  EXPECT_EQ(At(40, 20), At(20, 20));
  EXPECT_EQ(At(80, 20), kWhite);
}

TEST_F(PaintTest, BordersTakeEachSidesWidthAndColour) {
  Borders b;
  b.top = {4, Color::Rgb(255, 0, 0), BorderStyle::Solid};
  b.right = {2, Color::Rgb(0, 255, 0), BorderStyle::Solid};
  b.bottom = {6, Color::Rgb(0, 0, 255), BorderStyle::Solid};
  b.left = {0, Color::Rgb(0, 0, 0), BorderStyle::None};
  // Borders lie inside the box, which ends at x 90 and y 60: top takes y 10 to 13, right x 88 to
  // 89, bottom y 54 to 59. The probes sit on both sides of these limits.
  Paint([&](Painter& p) { p.DrawBorders({10, 10, 80, 50}, Radii{}, b); });
  EXPECT_EQ(At(50, 10), 0xFFFF0000u);
  EXPECT_EQ(At(50, 13), 0xFFFF0000u);
  EXPECT_EQ(At(50, 14), kWhite);
  EXPECT_EQ(At(89, 35), 0xFF00FF00u);
  EXPECT_EQ(At(87, 35), kWhite);
  EXPECT_EQ(At(50, 54), 0xFF0000FFu);
  EXPECT_EQ(At(50, 53), kWhite);
  EXPECT_EQ(At(10, 35), kWhite) << "no left border";
}

TEST_F(PaintTest, UniformRoundedBorderIsARingWithTheInsideLeftAlone) {
  Paint([](Painter& p) {
    Borders b;
    b.top = b.right = b.bottom = b.left = {3, Color::Rgb(0, 0, 0), BorderStyle::Solid};
    p.DrawBorders({10, 10, 80, 50}, Radii::Uniform(10), b);
  });
  EXPECT_EQ(At(50, 11), 0xFF000000u);
  EXPECT_EQ(At(50, 35), kWhite);
  EXPECT_EQ(At(10, 10), kWhite);
}

TEST_F(PaintTest, BoxShadowIsBlurredAroundTheOffsetBox) {
  Paint([](Painter& p) {
    // The offset of 6 moves the box from y 20..50 to 26..56, so the probe at y 56 sits on its
    // lower edge, with 64 and 75 lying 8 and 19 pixels beyond.
    p.DrawBoxShadow({30, 20, 40, 30}, Radii::Uniform(4), {0, 6, 10, 0, Color::Argb(255, 0, 0, 0)});
  });
  // Inside the shifted box it is dark, at its edge about half, and it fades with distance.
  const int inside = Red(At(50, 40)), edge = Red(At(50, 56)), outside = Red(At(50, 64)), distant = Red(At(50, 75));
  EXPECT_LT(inside, 40);
  EXPECT_GT(edge, inside);
  EXPECT_GT(outside, edge);
  EXPECT_GE(distant, 250);
  EXPECT_NEAR(edge, 128, 45);
}

TEST_F(PaintTest, TextOfAPageFontLandsInItsBoxInItsColour) {
  auto registry = TestData::RobotoRegistry();
  GdiTextMeasurer fonts(registry);
  FontHandle font = fonts.GetFont({{L"Roboto"}, 20, 400, FontStyle::Normal});
  const std::wstring text = L"HHHH";
  const float width = fonts.Advance(font, text.c_str(), text.size());
  const FontMetrics m = fonts.Metrics(font);
  {
    // Built by hand because the font handle came from the local measurer, not the fixture's; the
    // braces end the painter before the pixels are read.
    GdiPlusPainter p(surface_, fonts);
    p.DrawTextRun(font, text.c_str(), text.size(), {10, 40}, Color::Rgb(255, 0, 0), TextDecoration::None, 0);
  }
  int red = 0, partial = 0, outside = 0;
  for (int y = 0; y < surface_.Height(); ++y)
    for (int x = 0; x < surface_.Width(); ++x) {
      const std::uint32_t px = At(x, y);
      if (px == kWhite) continue;
      // The run starts at x 10 with its baseline at y 40; one pixel of slack on each side allows
      // for antialiasing.
      const bool inBox = x >= 9 && x <= 10 + width + 1 && y >= 40 - m.ascent - 1 && y <= 40 + 1;
      if (!inBox) ++outside;
      // Red over white keeps red at 255 and lowers green and blue equally, so half coverage gives
      // about (255, 128, 128). Coloured fringes would fail the equality and not be counted.
      if (Red(px) > 240 && Green(px) < 20 && Blue(px) < 20) ++red;
      else if (Red(px) > 240 && Green(px) == Blue(px)) ++partial;  // red blended with white
    }
  EXPECT_EQ(outside, 0) << "capitals stay between the baseline and the ascent";
  EXPECT_GT(red, 60) << "solid stems in the text colour";
  EXPECT_GT(partial, 4) << "antialiased edges";
  EXPECT_EQ(Alpha(At(12, 30)), 255);
}

TEST_F(PaintTest, DrawImageScalesIntoTheDestination) {
  const char svg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                     "<rect width='10' height='10' fill='#00f'/></svg>";
  // The size leaves out the literal's terminating zero, so the decoder sees only the markup.
  std::shared_ptr<Image> image = DecodeImage(svg, sizeof svg - 1);
  ASSERT_TRUE(image);
  Paint([&](Painter& p) { p.DrawImage(*image, {20, 20, 40, 40}, 1); });
  // The corner pixels must be pure blue, so enlarging 10 pixels to 40 may not blend the image's
  // edge with what surrounds it.
  EXPECT_EQ(At(20, 20), 0xFF0000FFu);
  EXPECT_EQ(At(59, 59), 0xFF0000FFu);
  EXPECT_EQ(At(60, 60), kWhite);
  EXPECT_EQ(At(19, 40), kWhite);
}

TEST_F(PaintTest, NothingIsDrawnThroughAnEmptyClipOrUnbalancedCalls) {
  Paint([](Painter& p) {
    p.Restore();  // nothing saved: ignored
    p.PopOpacity();
    p.Save();
    // A clip of zero size must hide everything, not count as having no clip.
    p.ClipRect({10, 10, 0, 0});
    p.FillRect({0, 0, 120, 80}, Brush::Solid(Color::Rgb(0, 0, 0)));
    p.PushOpacity(0.5f);  // left open: closed when the painter ends
    p.Restore();
  });
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(60, 40), kWhite);
}

}  // namespace
