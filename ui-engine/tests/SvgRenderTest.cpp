// SVG pictures drawn into a DIB: fills (arcs, even-odd holes), strokes, scaling, robustness.
#include "PeakMemory.h"
#include "golden/GoldenImage.h"
#include "image/Image.h"
#include "image/Svg.h"
#include "paint/DibPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace UiEngine;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

class SvgRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(surface_.Resize(100, 100));
    surface_.Clear(kWhite);
  }
  void Draw(const std::string& svg, RectF dest = {0, 0, 100, 100}) {
    std::shared_ptr<Image> image = DecodeImage(svg.data(), svg.size(), L"image/svg+xml");
    ASSERT_TRUE(image) << svg;
    DibPainter p(surface_, fonts_);
    p.DrawImage(*image, dest, 1);
  }
  std::uint32_t At(int x, int y) const { return surface_.Pixel(x, y); }
  int Red(int x, int y) const { return (At(x, y) >> 16) & 0xFF; }

  DibSurface surface_;
  GdiTextMeasurer fonts_;
};

std::string Svg(const std::string& body, const char* viewBox = "0 0 100 100") {
  return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='") + viewBox + "'>" + body + "</svg>";
}

TEST_F(SvgRender, PathWithArcsFillsTheHalfDiscAndNothingBeyond) {
  // A half disc of radius 40 above the chord from (10,60) to (90,60).
  Draw(Svg("<path d='M10 60 A40 40 0 0 1 90 60 Z' fill='#000'/>"));
  EXPECT_EQ(At(50, 40), 0xFF000000u);
  EXPECT_EQ(At(50, 22), 0xFF000000u);  // near the top of the arc (y = 20)
  EXPECT_EQ(At(50, 17), kWhite);
  EXPECT_EQ(At(50, 62), kWhite) << "below the chord";
  EXPECT_EQ(At(15, 25), kWhite) << "outside the arc at the corner";
  int partial = 0;
  for (int x = 10; x < 90; ++x)
    for (int y = 18; y < 60; ++y)
      if (Red(x, y) > 20 && Red(x, y) < 235) ++partial;
  EXPECT_GT(partial, 40) << "the curved edge is antialiased";
}

TEST_F(SvgRender, FillRuleDecidesWhetherANestedContourIsAHole) {
  // Two squares wound the same way: even-odd leaves the inner one empty, non-zero fills it.
  const std::string squares = "M10 10 H90 V90 H10 Z M30 30 H70 V70 H30 Z";
  Draw(Svg("<path d='" + squares + "' fill='black' fill-rule='evenodd'/>"));
  EXPECT_EQ(At(20, 20), 0xFF000000u);
  EXPECT_EQ(At(50, 50), kWhite);
  surface_.Clear(kWhite);
  Draw(Svg("<path d='" + squares + "' fill='black'/>"));
  EXPECT_EQ(At(50, 50), 0xFF000000u);
  // The same hole with non-zero when the inner square runs the other way.
  surface_.Clear(kWhite);
  Draw(Svg("<path d='M10 10 H90 V90 H10 Z M30 30 V70 H70 V30 Z' fill='black'/>"));
  EXPECT_EQ(At(50, 50), kWhite);
  EXPECT_EQ(At(20, 50), 0xFF000000u);
}

TEST_F(SvgRender, StrokesFollowWidthCapsAndOpacity) {
  Draw(Svg("<line x1='20' y1='50' x2='80' y2='50' stroke='#f00' stroke-width='10'/>"
           "<line x1='20' y1='80' x2='80' y2='80' stroke='#00f' stroke-width='10' stroke-linecap='round'/>"
           "<rect x='10' y='5' width='80' height='20' fill='none' stroke='#000' stroke-width='2' opacity='0.5'/>"));
  EXPECT_EQ(At(50, 46), 0xFFFF0000u);
  EXPECT_EQ(At(50, 54), 0xFFFF0000u);
  EXPECT_EQ(At(50, 44), kWhite);
  EXPECT_EQ(At(18, 50), kWhite) << "butt caps end at the end points";
  EXPECT_EQ(At(17, 80), 0xFF0000FFu) << "round caps reach past them";
  EXPECT_NEAR(Red(50, 5), 128, 4) << "half-opaque black outline";
  EXPECT_EQ(At(50, 15), kWhite) << "no fill";
}

TEST_F(SvgRender, ViewBoxIsScaledIntoTheDestinationKeepingItsAspect) {
  // A 10x10 art box drawn into 100x50: scaled by 5, centred horizontally.
  Draw(Svg("<rect width='10' height='10' fill='#0f0'/>", "0 0 10 10"), {0, 0, 100, 50});
  EXPECT_EQ(At(24, 25), kWhite);
  EXPECT_EQ(At(26, 25), 0xFF00FF00u);
  EXPECT_EQ(At(74, 49), 0xFF00FF00u);
  EXPECT_EQ(At(76, 25), kWhite);
  EXPECT_EQ(At(50, 51), kWhite);
  // preserveAspectRatio none stretches.
  surface_.Clear(kWhite);
  Draw("<svg viewBox='0 0 10 10' preserveAspectRatio='none'><rect width='10' height='10' fill='#0f0'/></svg>",
       {0, 0, 100, 50});
  EXPECT_EQ(At(1, 25), 0xFF00FF00u);
  EXPECT_EQ(At(98, 48), 0xFF00FF00u);
}

TEST_F(SvgRender, TransformsOfGroupsAndShapesCompose) {
  Draw(Svg("<g transform='translate(50 50)'><rect x='-10' y='-10' width='20' height='20' fill='#000' "
           "transform='rotate(45)'/></g>"));
  // A diamond around (50,50): its tips lie on the axes about 14 away.
  EXPECT_EQ(At(50, 50), 0xFF000000u);
  EXPECT_EQ(At(50, 37), 0xFF000000u);
  EXPECT_EQ(At(40, 40), kWhite) << "the square's corner area is empty once rotated";
}

// Pictures damaged after an intact first shape: whatever the rest becomes, that shape is read
// as it was and draws, the points read stay in proportion to the bytes (an arc, the densest,
// gives a dozen points for about as many bytes), and the whole draws.
TEST_F(SvgRender, MutatedPicturesKeepTheirIntactPartAndStayBounded) {
  const std::string intact =
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'><rect x='80' y='80' width='20' height='20' fill='#f00'/>";
  const std::string rest =
      "<g fill='#abc' transform='translate(5,5) scale(0.9)'>"
      "<path d='M10 10 h20 v20 h-20z m5 5 a5 5 0 1 0 10 0 a5 5 0 1 0 -10 0 C 1 2 3 4 5 6 S 7 8 9 10 Q 1 1 2 2 T 3 3'/>"
      "<rect x='40' y='10' width='30' height='20' rx='4' stroke='red' stroke-width='3' stroke-dasharray='2 1'/>"
      "<circle cx='70' cy='70' r='15' fill-rule='evenodd' opacity='.5'/>"
      "<polyline points='1,2 3,4 5,6 70,80' stroke='blue' stroke-linejoin='round'/>"
      "</g></svg>";
  const std::unique_ptr<Svg::Document> original = Svg::Parse(intact + rest);
  ASSERT_TRUE(original);
  ASSERT_EQ(original->shapes.size(), 5u);
  const Svg::Shape square = original->shapes[0];
  auto check = [&](const std::string& s) {
    const std::unique_ptr<Svg::Document> doc = Svg::Parse(s);
    ASSERT_TRUE(doc);
    ASSERT_FALSE(doc->shapes.empty());
    const Svg::Shape& first = doc->shapes[0];
    EXPECT_EQ(first.fillColor, square.fillColor);
    EXPECT_TRUE(first.path.ops == square.path.ops);
    ASSERT_EQ(first.path.points.size(), square.path.points.size());
    for (std::size_t k = 0; k < first.path.points.size(); ++k) {
      EXPECT_EQ(first.path.points[k].x, square.path.points[k].x);
      EXPECT_EQ(first.path.points[k].y, square.path.points[k].y);
    }
    std::size_t points = 0;
    for (const Svg::Shape& shape : doc->shapes) points += shape.path.points.size();
    EXPECT_LE(points, 2 * s.size()) << "points read";
    EXPECT_LE(doc->shapes.size(), static_cast<std::size_t>(std::count(s.begin(), s.end(), '<')));
    // The whole draws; the square alone draws as it did.
    surface_.Clear(kWhite);
    Draw(s);
    Svg::Document alone = *doc;
    alone.shapes.resize(1);
    surface_.Clear(kWhite);
    Svg::Render(alone, {{surface_.Pixels(), 100, 100, 100}, {0, 0, 100, 100}}, {0, 0, 100, 100}, 1);
    EXPECT_EQ(At(90, 90), 0xFFFF0000u);
    EXPECT_EQ(At(79, 79), kWhite);
  };
  std::mt19937 random(12345);
  const std::string alphabet = "<>/='\"-.e0123456789 MLHVCSQTAZmlhvcsqtaz,#()";
  for (int round = 0; round < 400; ++round) {
    std::string s = rest;
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < edits; ++k) {
      const std::size_t at = s.empty() ? 0 : random() % s.size();
      switch (s.empty() ? 2 : random() % 3) {
        case 0: s[at] = alphabet[random() % alphabet.size()]; break;
        case 1: s.erase(at, 1 + random() % 8); break;
        default: s.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
    }
    SCOPED_TRACE(s);
    check(intact + s);
  }
  // Cut anywhere after the square.
  for (std::size_t n = 0; n <= rest.size(); ++n) {
    SCOPED_TRACE(n);
    check(intact + rest.substr(0, n));
  }
}

TEST_F(SvgRender, HugeAndDegenerateGeometryIsDrawnSafely) {
  struct Probe {
    int x, y;
    bool black;
  };
  struct Case {
    const char* body;
    int minBlack, maxBlack;  // pixels darker than mid grey
    std::vector<Probe> probes;
    bool onDiagonal = false;  // nothing drawn more than 2 px off the line y = x
  };
  const Case cases[] = {
      // Everything below the diagonal y = x.
      {"<path d='M-1e30 -1e30 L1e30 1e30 L-1e30 1e30 Z'/>", 4850, 5050, {{10, 90, true}, {90, 10, false}, {60, 40, false}}},
      // A zero-length piece shows its round cap.
      {"<path d='M0 0 L0 0 L0 0 Z' stroke='black' stroke-width='5' stroke-linecap='round'/>", 1, 25,
       {{0, 0, true}, {6, 6, false}}},
      {"<circle cx='50' cy='50' r='1e9' stroke='black' stroke-width='1e9'/>", 10000, 10000, {}},
      // Radii too small for the ends grow until they fit: an ellipse far wider than the canvas,
      // whose half right of the chord fills the canvas's upper triangle.
      {"<path d='M0 0 A1e-30 1e30 90 1 1 100 100'/>", 4850, 5050, {{90, 10, true}, {10, 90, false}}},
      // Dashes far finer than a pixel: what is drawn stays on the line.
      {"<path d='M0 0 L100 100' stroke='black' stroke-dasharray='0.00001 0.00001'/>", 0, 300, {{80, 20, false}}, true},
      // A negative dash length draws the line solid.
      {"<path d='M0 0 L100 100' stroke='black' stroke-dasharray='-1 2'/>", 90, 300,
       {{50, 50, true}, {10, 10, true}, {50, 60, false}}, true},
      {"<rect width='50' height='50' transform='scale(0)'/>", 0, 0, {}},
      {"<rect width='50' height='50' transform='matrix(1e30 0 0 1e30 0 0)'/>", 10000, 10000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    surface_.Clear(kWhite);
    Draw(Svg(c.body));
    int black = 0, offLine = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        if (Red(x, y) < 128) ++black;
        if (At(x, y) != kWhite && std::abs(x - y) > 2) ++offLine;
      }
    EXPECT_GE(black, c.minBlack);
    EXPECT_LE(black, c.maxBlack);
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(::testing::Message() << "at " << p.x << "," << p.y);
      if (p.black) {
        EXPECT_LT(Red(p.x, p.y), 128);
      } else {
        EXPECT_EQ(At(p.x, p.y), kWhite);
      }
    }
    if (c.onDiagonal) {
      EXPECT_EQ(offLine, 0);
    }
  }
}

// Dashes far finer than a pixel are bounded for the whole path, not per contour: 200 lines
// with a dash of 0.001 once made 20 million pieces.
TEST_F(SvgRender, DashesOfManyContoursAreBoundedTogether) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "M0 " + std::to_string(10 + i % 80) + ".5 H100 ";
  const std::string svg = Svg("<path d='" + lines + "' stroke='black' stroke-dasharray='0.001 0.001'/>");
  const double peak = PeakMemory::NewPeakMb([&] { Draw(svg); });
  EXPECT_LT(peak, 64) << "MB taken by the dashes";
  int onLines = 0, elsewhere = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (At(x, y) == kWhite) continue;
      if (y >= 10 && y < 90) ++onLines;
      else ++elsewhere;
    }
  EXPECT_GT(onLines, 0) << "the first dashes are drawn";
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(SvgRender, ShapesMatchTheirExpectedImage) {
  surface_.Resize(160, 120);
  surface_.Clear(kWhite);
  Draw(Svg("<rect x='4' y='4' width='72' height='52' rx='10' fill='#2a6fdb'/>"
           "<circle cx='118' cy='30' r='24' fill='none' stroke='#e8562a' stroke-width='5'/>"
           "<ellipse cx='40' cy='90' rx='34' ry='20' fill='#3cb371' fill-opacity='0.7'/>"
           "<path d='M92 70 l20 40 l20 -40 z M100 60 a12 12 0 0 1 24 0' fill='#444' stroke='#000' "
           "stroke-width='2' stroke-linejoin='round'/>"
           "<polyline points='4,116 40,100 76,116' fill='none' stroke='#800080' stroke-width='3' "
           "stroke-linecap='round' stroke-dasharray='6 4'/>",
           "0 0 160 120"),
       {0, 0, 160, 120});
  EXPECT_TRUE(Golden::MatchesExpected("svg-shapes", surface_));
}

}  // namespace
