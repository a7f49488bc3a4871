// Pixel probes of the DIB painter (memory DCs work without a display).
#include "PeakMemory.h"
#include "golden/TestData.h"
#include "image/Image.h"
#include "paint/DibPainter.h"
#include "raster/Raster.h"
#include "raster/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <cwchar>

using namespace UiEngine;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

int Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }
int Red(std::uint32_t p) { return Channel(p, 16); }
int Green(std::uint32_t p) { return Channel(p, 8); }
int Blue(std::uint32_t p) { return Channel(p, 0); }
int Alpha(std::uint32_t p) { return Channel(p, 24); }

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(surface_.Resize(120, 80));
    surface_.Clear(kWhite);
  }
  // Draws with a fresh painter; the painter ends (and flushes) before the probes.
  template <class F>
  void Paint(F&& f) {
    DibPainter p(surface_, fonts_);
    f(p);
  }
  std::uint32_t At(int x, int y) const { return surface_.Pixel(x, y); }

  DibSurface surface_;
  GdiTextMeasurer fonts_;
};

TEST_F(PaintTest, FillRectCoversWholePixelsExactlyAndBlendsFractionalEdges) {
  Paint([](Painter& p) {
    p.FillRect({10, 10, 20, 10}, Brush::Solid(Color::Rgb(255, 0, 0)));
    p.FillRect({40.5f, 10, 10, 10}, Brush::Solid(Color::Rgb(0, 0, 255)));
  });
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
      if (r > 20 && r < 235) ++partial;
    }
  EXPECT_GE(partial, 8);
  // The pixel where the arc meets the diagonal is about half covered.
  // Arc point at 45 degrees: centre (22,22), radius 12 -> (13.5, 13.5).
  EXPECT_NEAR(Red(At(13, 13)), 128, 60);
}

TEST_F(PaintTest, PerCornerRadiiRoundOnlyTheirCorners) {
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
    int startX, startY, endX, endY;  // pixels at the gradient's two ends
  };
  const Case cases[] = {
      {"to right (90deg)", 90, 10, 30, 109, 30},
      {"to bottom (180deg)", 180, 60, 10, 60, 69},
      {"to left (270deg)", 270, 109, 30, 10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    surface_.Clear(kWhite);
    LinearGradient g{c.angle, {{0, Color::Rgb(255, 0, 0)}, {1, Color::Rgb(0, 0, 255)}}};
    Paint([&](Painter& p) { p.FillRect({10, 10, 100, 60}, Brush::Gradient(g)); });
    const std::uint32_t start = At(c.startX, c.startY), end = At(c.endX, c.endY);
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
  EXPECT_GT(Green(At(60, 30)), 240);
  EXPECT_LT(Green(At(10, 30)), 10);
}

TEST_F(PaintTest, ClipRectAndTranslateLimitDrawingUntilRestore) {
  Paint([](Painter& p) {
    p.Save();
    p.Translate(20, 10);
    p.ClipRect({0, 0, 30, 30});  // device 20..50 x 10..40
    p.FillRect({-20, -10, 120, 80}, Brush::Solid(Color::Rgb(0, 128, 0)));
    RectF bounds = p.ClipBounds();
    EXPECT_FLOAT_EQ(bounds.x, 0);
    EXPECT_FLOAT_EQ(bounds.width, 30);
    p.Restore();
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
    p.ClipRect({10, 20, 100, 40});
    p.Translate(10, 20 - 35);
    for (int row = 0; row < 10; ++row)
      p.FillRect({0, row * 10.0f, 100, 9}, Brush::Solid(row % 2 ? Color::Rgb(0, 0, 255) : Color::Rgb(255, 0, 0)));
    p.Restore();
  });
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
  EXPECT_EQ(At(40, 20), At(20, 20));
  EXPECT_EQ(At(80, 20), kWhite);
}

TEST_F(PaintTest, BordersTakeEachSidesWidthAndColour) {
  Borders b;
  b.top = {4, Color::Rgb(255, 0, 0), BorderStyle::Solid};
  b.right = {2, Color::Rgb(0, 255, 0), BorderStyle::Solid};
  b.bottom = {6, Color::Rgb(0, 0, 255), BorderStyle::Solid};
  b.left = {0, Color::Rgb(0, 0, 0), BorderStyle::None};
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

// Dashed and dotted borders of a box far taller than the view show their dashes in view, at
// the pattern's period: dashing the whole edge first stopped at the limit on dashes long before
// the view (and took seconds for every paint of such a box).
TEST_F(PaintTest, DashedAndDottedBordersOfAHugeBoxShowTheirDashesInView) {
  for (BorderStyle style : {BorderStyle::Dashed, BorderStyle::Dotted}) {
    SCOPED_TRACE(style == BorderStyle::Dashed ? "dashed" : "dotted");
    surface_.Clear(kWhite);
    Borders b;
    b.left = {4, Color::Rgb(0, 0, 0), style};
    Paint([&](Painter& p) { p.DrawBorders({10, -1e7f, 60, 2e7f}, Radii{}, b); });
    int inked = 0, runs = 0;
    bool previous = false;
    for (int y = 0; y < 80; ++y) {
      const bool ink = Red(At(12, y)) < 128;
      inked += ink;
      runs += ink && !previous;
      previous = ink;
    }
    // Dashes of 12 px every 20 px, dots of 4 px every 8 px.
    EXPECT_GE(runs, style == BorderStyle::Dashed ? 3 : 9);
    EXPECT_GT(inked, 80 / 4);
    EXPECT_LT(inked, 80 * 3 / 4);
    EXPECT_EQ(At(20, 40), kWhite) << "inside the border";
  }
}

// Dashes are made only where they can show; those that are made are the ones a stroke dashed
// whole has there.
TEST(StrokeDashes, OnlyTheDashesReachingIntoTheVisibleRectangleAreMadeAndTheyAreTheSame) {
  const PixelRect clip{0, 0, 120, 80};
  const RectF visible{0, 0, 120, 80};
  for (LineCap cap : {LineCap::Butt, LineCap::Round, LineCap::Square}) {
    SCOPED_TRACE(static_cast<int>(cap));
    StrokeStyle st;
    st.width = 6;
    st.cap = cap;
    st.dashes = {9, 5, 2, 5};
    st.dashOffset = 3;
    Path line;  // across the view and far beyond it, with a corner inside
    line.MoveTo({-4000, 30});
    line.LineTo({60, 30});
    line.LineTo({60, 5000});
    line.LineTo({-3000, -2000});
    const Path all = StrokeToPath(line, st), shown = StrokeToPath(line, st, &visible);
    EXPECT_LT(shown.Contours().size(), all.Contours().size() / 20);
    const Coverage a = Rasterize(all, FillRule::NonZero, clip), b = Rasterize(shown, FillRule::NonZero, clip);
    auto at = [](const Coverage& c, int x, int y) {
      return x >= c.box.x && x < c.box.Right() && y >= c.box.y && y < c.box.Bottom() ? c.At(x, y) : 0.0f;
    };
    int differing = 0;
    float inked = 0;
    for (int y = 0; y < clip.height; ++y)
      for (int x = 0; x < clip.width; ++x) {
        differing += std::fabs(at(a, x, y) - at(b, x, y)) > 1e-6f;
        inked += at(a, x, y);
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 300) << "the dashes in view are drawn";
  }
  // A line of 2e7 px dashed every 5 px: a handful of dashes in view, not the limit's 100,000.
  Path tall;
  tall.MoveTo({50, -1e7f});
  tall.LineTo({50, 1e7f});
  StrokeStyle st;
  st.width = 4;
  st.dashes = {3, 2};
  EXPECT_LT(StrokeToPath(tall, st, &visible).Contours().size(), 40u);
}

// The outline of dashes far finer than a pixel is bounded by what it costs to fill, wide
// strokes and round caps included: the limit once counted only switches, so a 96 px line 50 px
// wide with round caps made 100,000 discs (17 s a paint).
TEST(StrokeDashes, DashesFarFinerThanAPixelCostBoundedOutlineAtAnyWidth) {
  const RectF visible{0, 0, 96, 72};
  for (float width : {0.01f, 1.0f, 10.0f, 50.0f})
    for (LineCap cap : {LineCap::Butt, LineCap::Round, LineCap::Square}) {
      SCOPED_TRACE(std::to_string(width) + " px, cap " + std::to_string(static_cast<int>(cap)));
      StrokeStyle st;
      st.width = width;
      st.cap = cap;
      st.dashes = {0.0001f};
      Path line;
      line.MoveTo({0, 36});
      line.LineTo({96, 36});
      // The rasterizer's work: a step per edge and per row an edge crosses.
      const Path outline = StrokeToPath(line, st, &visible);
      double work = 0;
      for (const Path::Contour& c : outline.Contours())
        for (std::size_t i = 0; i < c.points.size(); ++i)
          work += 1 + std::fabs(c.points[(i + 1) % c.points.size()].y - c.points[i].y);
      EXPECT_LT(work, 1e6);
    }
}

TEST_F(PaintTest, BoxShadowIsBlurredAroundTheOffsetBox) {
  Paint([](Painter& p) {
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

// A shadow's bitmap was the whole shape plus twice the blur: 8 GB for a blur of 20,000 px,
// a wrapped size (and writes past it) for 1e9 px or a box of 65,534 x 65,537.
TEST_F(PaintTest, ShadowsOfAnySizeAreMadeOnlyForWhatTheClipShows) {
  const Color black = Color::Rgb(0, 0, 0);
  struct Case {
    const char* label;
    RectF box;
    BoxShadow shadow;
    int minRed, maxRed;  // over the whole surface
  };
  const Case cases[] = {
      {"blur of 20,000 px on a small box", {50, 30, 20, 20}, {0, 0, 20000, 0, black}, 250, 255},
      {"blur of 1e9 px", {50, 30, 20, 20}, {0, 0, 1e9f, 0, black}, 250, 255},
      {"box of 65,534 x 65,537", {-30000, -30000, 65534, 65537}, {0, 0, 4, 0, black}, 0, 0},
      {"box of 4,000 x 4,000 blurred", {-2000, -2000, 4000, 4000}, {5, 5, 30, 0, black}, 0, 0},
      {"spread of 1e9 px", {50, 30, 20, 20}, {0, 0, 0, 1e9f, black}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    surface_.Clear(kWhite);
    const double peak = PeakMemory::NewPeakMb([&] { Paint([&](Painter& p) { p.DrawBoxShadow(c.box, {}, c.shadow); }); });
    EXPECT_LT(peak, 16) << "MB taken by the shadow";
    int lo = 255, hi = 0;
    for (int y = 0; y < surface_.Height(); ++y)
      for (int x = 0; x < surface_.Width(); ++x) {
        lo = std::min(lo, Red(At(x, y)));
        hi = std::max(hi, Red(At(x, y)));
      }
    EXPECT_GE(lo, c.minRed);
    EXPECT_LE(hi, c.maxRed);
  }
  // A shape reaching far beyond int's range keeps its edges.
  surface_.Clear(kWhite);
  Paint([&](Painter& p) { p.DrawBoxShadow({10, 10, 50, 3e9f}, {}, {0, 0, 0, 0, black}); });
  EXPECT_EQ(At(10, 79), 0xFF000000u);
  EXPECT_EQ(At(59, 10), 0xFF000000u);
  EXPECT_EQ(At(9, 40), kWhite);
  EXPECT_EQ(At(60, 40), kWhite);
}

// A shadow too large to be made whole is made around each clip, as far as its blur carries:
// drawn in four parts it is the shadow drawn at once.
TEST_F(PaintTest, ALargeShadowDrawnInPartsIsTheShadowDrawnWhole) {
  const RectF box{20.5f, 15, 1500, 1000};
  const BoxShadow shadow{6, -4, 24, 3, Color::Argb(200, 20, 40, 90)};
  for (const Radii& radii : {Radii{}, Radii::Uniform(30)}) {
    SCOPED_TRACE(radii.IsZero() ? "square" : "rounded");
    surface_.Clear(kWhite);
    Paint([&](Painter& p) { p.DrawBoxShadow(box, radii, shadow); });
    const std::vector<std::uint32_t> whole(surface_.Pixels(), surface_.Pixels() + 120 * 80);
    surface_.Clear(kWhite);
    for (const RectF part : {RectF{0, 0, 60, 40}, RectF{60, 0, 60, 40}, RectF{0, 40, 60, 40}, RectF{60, 40, 60, 40}}) {
      Paint([&](Painter& p) {
        p.ClipRect(part);
        p.DrawBoxShadow(box, radii, shadow);
      });
    }
    int differing = 0;
    for (int i = 0; i < 120 * 80; ++i)
      if (surface_.Pixels()[i] != whole[i]) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_LT(Red(whole[40 * 120 + 60]), 100) << "inside the shadow";
    EXPECT_GT(Red(whole[2 * 120 + 2]), 200) << "beyond its blurred corner";
  }
}

TEST_F(PaintTest, TextOfAPageFontLandsInItsBoxInItsColour) {
  auto registry = TestData::RobotoRegistry();
  GdiTextMeasurer fonts(registry);
  FontHandle font = fonts.GetFont({{L"Roboto"}, 20, 400, FontStyle::Normal});
  const std::wstring text = L"HHHH";
  const float width = fonts.Advance(font, text.c_str(), text.size());
  const FontMetrics m = fonts.Metrics(font);
  {
    DibPainter p(surface_, fonts);
    p.DrawTextRun(font, text.c_str(), text.size(), {10, 40}, Color::Rgb(255, 0, 0), TextDecoration::None, 0);
  }
  int red = 0, partial = 0, outside = 0;
  for (int y = 0; y < surface_.Height(); ++y)
    for (int x = 0; x < surface_.Width(); ++x) {
      const std::uint32_t px = At(x, y);
      if (px == kWhite) continue;
      const bool inBox = x >= 9 && x <= 10 + width + 1 && y >= 40 - m.ascent - 1 && y <= 40 + 1;
      if (!inBox) ++outside;
      if (Red(px) > 240 && Green(px) < 20 && Blue(px) < 20) ++red;
      else if (Red(px) > 240 && Green(px) == Blue(px)) ++partial;  // red blended with white
    }
  EXPECT_EQ(outside, 0) << "capitals stay between the baseline and the ascent";
  EXPECT_GT(red, 60) << "solid stems in the text colour";
  EXPECT_GT(partial, 4) << "antialiased edges";
  EXPECT_EQ(Alpha(At(12, 30)), 255);
}

// Text beyond the size glyph bitmaps are made for is drawn from its outline, in the memory of
// the clip: an H of 100,000 px shows its stem and its counter where the H of 100 px has them,
// scaled; a 10,000 px glyph took 270 MB as a bitmap, and GDI made no 100,000 px one at all.
// Just over the cap, the outline draws what the bitmap just under it draws.
TEST_F(PaintTest, TextFarLargerThanAGlyphBitmapDrawsFromItsOutlineInTheMemoryOfTheClip) {
  GdiTextMeasurer fonts(TestData::RobotoRegistry());
  auto draw = [&](float size, PointF origin, const wchar_t* text) {
    surface_.Clear(kWhite);
    const FontHandle font = fonts.GetFont({{L"Roboto"}, size, 400, FontStyle::Normal});
    DibPainter p(surface_, fonts);
    p.DrawTextRun(font, text, std::wcslen(text), origin, Color::Rgb(0, 0, 0), TextDecoration::None, 0);
  };
  auto inkedRuns = [&](int y) {  // [start, end) of the dark runs of a row
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < surface_.Width(); ++x)
      if (Red(At(x, y)) < 128) {
        if (runs.empty() || runs.back().second != x) runs.push_back({x, x});
        runs.back().second = x + 1;
      }
    return runs;
  };
  // The H at 100 px: its crossbar at 0.37 em above the baseline, its stems and the counter
  // between them at 0.6 em.
  draw(100, {10, 75}, L"H");
  const auto low = inkedRuns(75 - 37), high = inkedRuns(75 - 60);
  ASSERT_EQ(low.size(), 1u) << "the crossbar joins the stems";
  ASSERT_EQ(high.size(), 2u) << "two stems";
  const float stemEm = ((high[0].first + high[0].second) / 2.0f - 10) / 100;
  const float counterEm = ((high[0].second + high[1].first) / 2.0f - 10) / 100;
  const float huge = 100000;
  draw(huge, {60 - stemEm * huge, 40 + 0.6f * huge}, L"H");
  int dark = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) dark += At(x, y) == 0xFF000000u;
  EXPECT_EQ(dark, 120 * 80) << "inside the stem";
  draw(huge, {60 - counterEm * huge, 40 + 0.6f * huge}, L"H");
  EXPECT_EQ(At(60, 40), kWhite) << "inside the counter";
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(119, 79), kWhite);

  const double peak = PeakMemory::NewPeakMb([&] { draw(10000, {-2000, 8000}, L"Wb"); });
  EXPECT_LT(peak, 16) << "MB taken by 10,000 px glyphs";

  auto ink = [&] {
    double sum = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) sum += 255 - Red(At(x, y));
    return sum;
  };
  const float cap = GdiTextMeasurer::kMaxBitmapGlyphPx;
  draw(cap, {2, 0.75f * cap}, L"b");
  const double bitmap = ink();
  draw(cap + 0.25f, {2, 0.75f * cap}, L"b");
  EXPECT_GT(bitmap, 0);
  EXPECT_NEAR(ink() / bitmap, 1, 0.02) << "the outline just over the cap draws as the bitmap just under it";
}

TEST_F(PaintTest, DrawImageScalesIntoTheDestination) {
  const char svg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                     "<rect width='10' height='10' fill='#00f'/></svg>";
  std::shared_ptr<Image> image = DecodeImage(svg, sizeof svg - 1);
  ASSERT_TRUE(image);
  Paint([&](Painter& p) { p.DrawImage(*image, {20, 20, 40, 40}, 1); });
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
    p.ClipRect({10, 10, 0, 0});
    p.FillRect({0, 0, 120, 80}, Brush::Solid(Color::Rgb(0, 0, 0)));
    p.PushOpacity(0.5f);  // left open: closed when the painter ends
    p.Restore();
  });
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(60, 40), kWhite);
}

// Geometry reaching beyond int's range (3e9 px) still covers the pixels it reaches in view.
TEST_F(PaintTest, ShapesReachingBeyondIntRangeCoverThePixelsInView) {
  const Color red = Color::Rgb(255, 0, 0);
  const float reach = 3e9f;
  Borders ring;
  ring.top = ring.right = ring.bottom = ring.left = {3, red, BorderStyle::Solid};
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' preserveAspectRatio='none'>"
                          "<rect width='10' height='10' fill='#f00'/></svg>";
  const std::shared_ptr<Image> picture = DecodeImage(svg.data(), svg.size());
  ASSERT_TRUE(picture);
  struct Probe {
    int x, y;
    bool red;
  };
  struct Case {
    const char* label;
    DibPainter::Fills fills;
    std::function<void(Painter&)> draw;
    std::vector<Probe> probes;
  };
  const auto direct = DibPainter::Fills::Direct;
  const Case cases[] = {
      {"rectangle down to y = 3e9", direct, [&](Painter& p) { p.FillRect({10, 10, 50, reach}, Brush::Solid(red)); },
       {{20, 10, true}, {20, 79, true}, {59, 40, true}, {20, 9, false}, {60, 40, false}}},
      {"rectangle from y = -3e9", direct, [&](Painter& p) { p.FillRect({10, -reach, 50, 2 * reach}, Brush::Solid(red)); },
       {{20, 0, true}, {20, 79, true}, {9, 40, false}}},
      {"rectangle right to x = 3e9", direct, [&](Painter& p) { p.FillRect({10, 10, reach, 50}, Brush::Solid(red)); },
       {{10, 30, true}, {119, 30, true}, {9, 30, false}, {30, 60, false}}},
      {"scan converted rectangle down to y = 3e9", DibPainter::Fills::ScanConverted,
       [&](Painter& p) { p.FillRect({10, 10, 50, reach}, Brush::Solid(red)); },
       {{20, 10, true}, {20, 79, true}, {20, 9, false}, {60, 40, false}}},
      {"rounded rectangle down to y = 3e9", direct,
       [&](Painter& p) { p.FillRoundRect({10, 10, 50, reach}, Radii::Uniform(8), Brush::Solid(red)); },
       {{35, 10, true}, {10, 79, true}, {59, 79, true}, {10, 10, false}, {60, 40, false}}},
      {"borders of a box down to y = 3e9", direct, [&](Painter& p) { p.DrawBorders({10, 10, 50, reach}, Radii{}, ring); },
       {{11, 50, true}, {58, 79, true}, {30, 11, true}, {30, 50, false}, {9, 50, false}}},
      {"clip down to y = 3e9", direct,
       [&](Painter& p) {
         p.ClipRect({0, 20, 120, reach});
         p.FillRect({0, 0, 120, 80}, Brush::Solid(red));
       },
       {{5, 20, true}, {115, 79, true}, {5, 19, false}}},
      {"clip from x = -3e9", direct,
       [&](Painter& p) {
         p.ClipRect({-reach, 0, 2 * reach, 40});
         p.FillRect({0, 0, 120, 80}, Brush::Solid(red));
       },
       {{0, 10, true}, {119, 39, true}, {60, 40, false}}},
      {"picture stretched down to y = 3e9", direct, [&](Painter& p) { p.DrawImage(*picture, {10, 10, 50, reach}, 1); },
       {{10, 10, true}, {59, 79, true}, {9, 40, false}, {60, 40, false}, {30, 9, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    surface_.Clear(kWhite);
    {
      DibPainter p(surface_, fonts_, c.fills);
      c.draw(p);
    }
    for (const Probe& probe : c.probes) {
      SCOPED_TRACE(::testing::Message() << "at " << probe.x << "," << probe.y);
      EXPECT_EQ(At(probe.x, probe.y), probe.red ? 0xFFFF0000u : kWhite);
    }
  }
}


// Pieces needed beyond int's range are capped, not cast: a curve bending by 1e20 px takes the
// most segments, and a round cap of a 1e10 px wide line the most points.
TEST(PathFlattening, CurvesAndRoundCapsOfAnySizeTakeTheMostPieces) {
  Path curve;
  curve.MoveTo({0, 0});
  curve.CubicTo({1e20f, 0}, {-1e20f, 100}, {0, 100});
  ASSERT_EQ(curve.Contours().size(), 1u);
  EXPECT_EQ(curve.Contours()[0].points.size(), 201u);
  Path dot;
  dot.MoveTo({50, 50});
  dot.LineTo({50, 50});
  StrokeStyle round;
  round.width = 1e10f;
  round.cap = LineCap::Round;
  const Path cap = StrokeToPath(dot, round);
  ASSERT_EQ(cap.Contours().size(), 1u);
  EXPECT_EQ(cap.Contours()[0].points.size(), 96u);
}

// A shape wholly beyond int's range (right of or below the view by 1e28 px) covers nothing of
// any clip: its bounds were cast to int unclamped on that side, and the wrapped box asked for
// billions of coverage cells (std::length_error) under a clip off the origin.
TEST(ScanConversion, ShapesWhollyBeyondIntRangeCoverNothing) {
  struct Case {
    const char* label;
    std::vector<PointF> points;
  };
  const Case cases[] = {
      {"right of the view", {{1e28f, 16}, {1.0009e28f, -4}, {1e28f, 2e33f}, {1e28f, -73}}},
      {"below the view", {{16, 1e28f}, {-4, 1.0009e28f}, {2e33f, 1e28f}, {-73, 1e28f}}},
      {"right of and below the view", {{1e30f, 1e30f}, {3e38f, 1e30f}, {1e30f, 3e38f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Path path;
    path.AddPolygon(c.points.data(), c.points.size());
    for (const PixelRect& clip : {PixelRect{6, 14, 21, 42}, PixelRect{0, 0, 120, 80}}) {
      const Coverage cov = Rasterize(path, FillRule::NonZero, clip);
      EXPECT_TRUE(cov.box.IsEmpty());
      EXPECT_TRUE(cov.values.empty());
    }
  }
}

// A rounded clip's mask keeps only its corner rows: every row must still be what filling the
// rectangle in white over the whole bounds gives.
TEST(RoundRectMask, EveryRowIsTheRectangleFilledInWhite) {
  struct Case {
    const char* label;
    PixelRect bounds;
    RectF rect;
    Radii radii;
  };
  const Case cases[] = {
      {"rounded, bounds around it", {0, 0, 90, 70}, {10, 10, 60, 40}, Radii::Uniform(12)},
      {"fractional edges", {3, 2, 80, 70}, {10.3f, 9.6f, 55.5f, 41.25f}, Radii::Uniform(8.5f)},
      {"corners of their own", {0, 0, 100, 80}, {5, 5, 80, 60}, Radii{{20, 10}, {0, 0}, {6, 6}, {3, 15}}},
      {"square, fractional", {0, 0, 60, 40}, {4.5f, 3.25f, 40.5f, 20.75f}, Radii{}},
      {"bounds a part of it, across a corner", {14, 20, 40, 45}, {10, 10, 60, 50}, Radii::Uniform(10)},
      {"bounds across its bottom corners", {0, 40, 90, 30}, {10, 10, 60, 40}, Radii::Uniform(12)},
      {"too short for a middle", {0, 0, 40, 30}, {5, 5, 30, 14}, Radii::Uniform(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::uint32_t> white(static_cast<std::size_t>(c.bounds.width) * c.bounds.height, 0);
    const PixelBuffer buffer{white.data(), c.bounds.width, c.bounds.height, c.bounds.width};
    FillRoundRect(buffer, {c.rect.x - c.bounds.x, c.rect.y - c.bounds.y, c.rect.width, c.rect.height}, c.radii,
                  PixelRect{0, 0, c.bounds.width, c.bounds.height}, PaintSource::Solid(Color::Rgb(255, 255, 255)));
    const RoundRectMask mask(c.bounds, c.rect, c.radii);
    int differing = 0, partial = 0;
    for (int y = 0; y < c.bounds.height; ++y)
      for (int x = 0; x < c.bounds.width; ++x) {
        const int expected = static_cast<int>(white[static_cast<std::size_t>(y) * c.bounds.width + x] >> 24);
        const int got = mask.Row(c.bounds.y + y)[x];
        if (got != expected) ++differing;
        if (got > 0 && got < 255) ++partial;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(partial, 0) << "the case has antialiased edges";
  }
}

// The direct fills of rectangles, box middles and border sides against the scan converter,
// pixel for pixel, over a background of varying colour (so every blend shows).
TEST(DibPainterFills, DirectFillsGiveTheScanConvertersPixels) {
  const Color red = Color::Rgb(0xE5, 0x39, 0x35), green = Color::Rgb(0x43, 0xA0, 0x47);
  const Color blue = Color::Rgb(0x1E, 0x88, 0xE5), ink = Color::Rgb(0x1F, 0x2A, 0x37);
  const Color glass = Color::Argb(0x80, 0x2F, 0x6B, 0xD8);
  auto all = [](float w, Color c) {
    Borders b;
    b.top = b.right = b.bottom = b.left = {w, c, BorderStyle::Solid};
    return b;
  };
  Borders own;
  own.top = {4, red, BorderStyle::Solid};
  own.right = {2, green, BorderStyle::Solid};
  own.bottom = {6, blue, BorderStyle::Solid};
  own.left = {3, ink, BorderStyle::Solid};
  Borders partial = own;
  partial.left = {0, ink, BorderStyle::None};
  partial.top = {2, Color::Argb(0, 0, 0, 0), BorderStyle::Solid};  // takes room, shows nothing
  struct Case {
    const char* label;
    std::function<void(Painter&)> draw;
  };
  const Case cases[] = {
      {"rectangle with fractional edges", [&](Painter& p) { p.FillRect({10.25f, 8.5f, 40.5f, 20.75f}, Brush::Solid(red)); }},
      {"translucent rectangle",
       [&](Painter& p) {
         p.FillRect({5.3f, 6.7f, 70.2f, 30.1f}, Brush::Solid(glass));
         p.FillRect({40, 20, 50, 40}, Brush::Solid(glass));
       }},
      {"clip edges at fractional coordinates",
       [&](Painter& p) {
         p.Save();
         p.ClipRect({12.3f, 9.7f, 50.4f, 30.6f});
         p.FillRect({0, 0, 120, 80}, Brush::Solid(blue));
         p.DrawBorders({14, 8.5f, 60, 40}, Radii{}, own);
         p.Restore();
       }},
      {"translated origin",
       [&](Painter& p) {
         p.Translate(7.5f, -3.25f);
         p.FillRect({10, 10, 30, 20}, Brush::Solid(green));
         p.Translate(0.5f, 0);
         p.DrawBorders({20, 15, 60, 40}, Radii::Uniform(6), all(2, ink));
       }},
      {"opacity layer pushed",
       [&](Painter& p) {
         p.PushOpacity(0.6f);
         p.FillRect({10.5f, 10, 50, 40}, Brush::Solid(red));
         p.FillRect({30, 20.5f, 50, 40}, Brush::Solid(glass));
         p.DrawBorders({20, 12, 70, 50}, Radii::Uniform(8), own);
         p.PopOpacity();
       }},
      {"fill partly outside the surface",
       [&](Painter& p) {
         p.FillRect({-15.5f, -10, 60, 40}, Brush::Solid(red));
         p.FillRect({100.25f, 60, 50, 50}, Brush::Solid(glass));
         p.DrawBorders({-20, 50, 60, 50}, Radii::Uniform(10), all(3, blue));
         p.DrawBorders({90, -10, 50, 40}, Radii{}, own);
       }},
      {"square border of one colour", [&](Painter& p) { p.DrawBorders({10, 10, 80, 50}, Radii{}, all(1, ink)); }},
      {"rounded translucent border", [&](Painter& p) { p.DrawBorders({10, 10, 80, 50}, Radii::Uniform(8), all(1.5f, glass)); }},
      {"sides of their own", [&](Painter& p) { p.DrawBorders({10, 10, 80, 50}, Radii{}, own); }},
      {"rounded sides of their own",
       [&](Painter& p) { p.DrawBorders({10, 10, 90, 60}, Radii{{20, 10}, {6, 6}, {20, 10}, {0, 0}}, own); }},
      {"missing and transparent sides", [&](Painter& p) { p.DrawBorders({10, 10, 80, 50}, Radii::Uniform(5), partial); }},
      {"border at fractional rows", [&](Painter& p) { p.DrawBorders({10, 10.5f, 80, 40.25f}, Radii::Uniform(7), own); }},
      {"border at fractional columns", [&](Painter& p) { p.DrawBorders({10.5f, 10, 80, 40}, Radii{}, all(1, ink)); }},
      {"rounded box with fractional edges",
       [&](Painter& p) { p.FillRoundRect({10.5f, 10.25f, 60, 40.5f}, Radii::Uniform(12), Brush::Solid(glass)); }},
      {"inside a rounded clip",
       [&](Painter& p) {
         p.Save();
         p.ClipRoundRect({8, 6, 100, 60}, Radii::Uniform(10));
         p.FillRect({0, 0, 120, 30}, Brush::Solid(green));
         p.DrawBorders({4, 20, 110, 30}, Radii{}, own);
         p.Restore();
       }},
  };
  GdiTextMeasurer fonts;
  auto paint = [&](DibSurface& s, const Case& c, DibPainter::Fills path) {
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        s.Pixels()[y * s.Width() + x] = 0xFF000000u | (x * 2u) << 16 | (y * 3u) << 8 | ((x + y) & 0xFFu);
    const std::vector<std::uint32_t> before(s.Pixels(), s.Pixels() + s.Width() * s.Height());
    {
      DibPainter p(s, fonts, path);
      c.draw(p);
    }
    return before;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DibSurface direct(120, 80), scanned(120, 80);
    const std::vector<std::uint32_t> background = paint(direct, c, DibPainter::Fills::Direct);
    paint(scanned, c, DibPainter::Fills::ScanConverted);
    int differing = 0, drawn = 0;
    std::string first;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        if (direct.Pixel(x, y) != background[y * 120 + x]) ++drawn;
        if (direct.Pixel(x, y) == scanned.Pixel(x, y)) continue;
        if (differing++ == 0) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "(%d, %d): %08X direct, %08X scan converted", x, y, direct.Pixel(x, y),
                        scanned.Pixel(x, y));
          first = buf;
        }
      }
    EXPECT_EQ(differing, 0) << "first at " << first;
    EXPECT_GT(drawn, 0) << "the case draws something";
  }
}

}  // namespace
