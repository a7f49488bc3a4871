// The SVG subset's grammar: path data, colours, transforms, the document and its elements.
#include "image/Svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace UiEngine;
using namespace UiEngine::Svg;

namespace {

// A compact picture of parsed path data: M x y, L x y, C (end only) x y, Z.
std::string Describe(const PathData& d) {
  std::string out;
  // Index of the next unread point. It has to advance by what each op owns, one for a move or
  // line, three for a cubic and none for a close, or all later ops print the wrong points.
  std::size_t k = 0;
  auto num = [](float v) {
    char buf[32];
    // Rounding to thousandths hides float noise, so the expected texts can be written by hand.
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000);
    return std::string(buf);
  };
  for (PathData::Op op : d.ops) {
    if (!out.empty()) out += ' ';
    switch (op) {
      case PathData::Op::Move: out += "M" + num(d.points[k].x) + "," + num(d.points[k].y); k += 1; break;
      case PathData::Op::Line: out += "L" + num(d.points[k].x) + "," + num(d.points[k].y); k += 1; break;
      // The two control points are skipped; a wrong control does not show in this text and has to
      // be tested on the points themselves.
      case PathData::Op::Cubic: out += "C" + num(d.points[k + 2].x) + "," + num(d.points[k + 2].y); k += 3; break;
      case PathData::Op::Close: out += "Z"; break;
    }
  }
  return out;
}

// The controls of S and T mirror those of the segment before when it was of their kind, and
// start at the pen otherwise; a quadratic is the cubic of the same curve.
TEST(SvgPathData, SmoothAndQuadraticCurvesHaveTheirControlPoints) {
  struct Case {
    const char* label;
    const char* d;
    std::vector<PointF> last;  // the last cubic: control, control, end
  };
  // A mirrored control is twice the pen minus the old control: after C with second control (2,1)
  // and end (3,0), S starts with (4,-1). A quadratic's controls lie two thirds of the way from
  // each end to its own control: Q3 3 6 0 from the origin gives (2,2) and (4,2). T then mirrors
  // (3,3) about (6,0) to (9,-3), which gives (8,-2) and (10,-2).
  const Case cases[] = {
      {"S mirrors a cubic's second control", "M0 0 C1 1 2 1 3 0 S5 -1 6 0", {{4, -1}, {5, -1}, {6, 0}}},
      {"S after a line starts at the pen", "M0 0 L3 0 S5 -1 6 0", {{3, 0}, {5, -1}, {6, 0}}},
      {"relative s", "M10 10 c1 1 2 1 3 0 s2 -1 3 0", {{14, 9}, {15, 9}, {16, 10}}},
      {"Q as a cubic", "M0 0 Q3 3 6 0", {{2, 2}, {4, 2}, {6, 0}}},
      {"T mirrors a quadratic's control", "M0 0 Q3 3 6 0 T12 0", {{8, -2}, {10, -2}, {12, 0}}},
      {"T after a cubic starts at the pen", "M0 0 C1 1 2 1 3 0 T9 0", {{3, 0}, {5, 0}, {9, 0}}},
      {"relative t", "M1 1 q3 3 6 0 t6 0", {{9, -1}, {11, -1}, {13, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PathData d;
    ASSERT_TRUE(ParsePathData(c.d, d));
    // back() on an empty vector is undefined, so this comes before the check of the last op.
    ASSERT_FALSE(d.ops.empty());
    ASSERT_EQ(d.ops.back(), PathData::Op::Cubic);
    ASSERT_GE(d.points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // Since the last op is a cubic, the last three points are its two controls and its end.
      const PointF got = d.points[d.points.size() - 3 + i];
      EXPECT_NEAR(got.x, c.last[i].x, 1e-4) << "point " << i;
      EXPECT_NEAR(got.y, c.last[i].y, 1e-4) << "point " << i;
    }
  }
}

// Each row checks both the result and what was kept: on an error the commands completed before it
// stay in the path, and nothing after it is read.
TEST(SvgPathData, GrammarCases) {
  struct Case {
    const char* label;
    const char* d;
    const char* expected;
    bool ok;
  };
  // Numbers end where the next character cannot continue them, so in "1.5.5" the second dot starts
  // 0.5. Arc flags are single digits: "011 1" reads as flags 0 and 1, then the point (1,1), and
  // "0010 0" as flags 0 and 0, then (10,0). After z the pen is back at the subpath's start, so m1
  // 1 from (10,10) goes to (11,11).
  const Case cases[] = {
      {"absolute lines", "M10 20 L30 40", "M10,20 L30,40", true},
      {"relative lines", "m10 20 l5 5 l-10 0", "M10,20 L15,25 L5,25", true},
      {"implicit lines after move", "M0 0 10 0 10 10", "M0,0 L10,0 L10,10", true},
      {"implicit relative lines after m", "m1 1 2 0 0 2", "M1,1 L3,1 L3,3", true},
      {"implicit repeated L", "M0 0 L1 1 2 2 3 3", "M0,0 L1,1 L2,2 L3,3", true},
      {"horizontal and vertical", "M1 1 H5 V7 h-2 v-3", "M1,1 L5,1 L5,7 L3,7 L3,4", true},
      {"commas and no spaces", "M1,2L3,4", "M1,2 L3,4", true},
      {"signs separate numbers", "M1-2L-3-4", "M1,-2 L-3,-4", true},
      {"1.5.5 is two numbers", "M1.5.5L2 2", "M1.5,0.5 L2,2", true},
      {"exponents", "M-1e-2 1E1 L2e+1 .5e1", "M-0.01,10 L20,5", true},
      {"an e without digits ends the number", "M1e L2 2", "", false},
      {"cubic and smooth cubic", "M0 0 C1 1 2 1 3 0 S5 -1 6 0", "M0,0 C3,0 C6,0", true},
      {"relative cubic", "M10 10 c1 1 2 1 3 0", "M10,10 C13,10", true},
      {"quadratic and smooth quadratic", "M0 0 Q1 1 2 0 T4 0", "M0,0 C2,0 C4,0", true},
      {"relative quadratic", "M1 1 q1 1 2 0 t2 0", "M1,1 C3,1 C5,1", true},
      {"close returns to the start for relative moves", "M10 10 l5 0 z m1 1 l1 0", "M10,10 L15,10 Z M11,11 L12,11",
       true},
      {"arc to a quarter", "M0 0 A10 10 0 0 1 10 10", "M0,0 C10,10", true},
      {"arc flags packed", "M0 0 a1 1 0 011 1", "M0,0 C1,1", true},
      {"arc flags packed before the end point", "M0 0 a1 1 0 0010 0", "M0,0 C5,5 C10,0", true},
      {"arc with zero radius is a line", "M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0", true},
      {"arc to its own start is nothing", "M3 3 A5 5 0 0 1 3 3", "M3,3", true},
      {"a bad flag stops the path", "M0 0 L1 1 A1 1 0 2 1 5 5", "M0,0 L1,1", false},
      {"unknown command stops the path", "M0 0 L1 1 X 5 5 L2 2", "M0,0 L1,1", false},
      {"missing coordinate stops the path", "M0 0 L1", "M0,0", false},
      {"numbers without a command", "10 10 L5 5", "", false},
      {"must begin with a move", "L10 10", "", false},
      {"numbers after close without a command", "M0 0 L1 0 Z 5 5", "M0,0 L1,0 Z", false},
      {"empty", "", "", true},
      {"only spaces", "  \n\t ", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PathData d;
    EXPECT_EQ(ParsePathData(c.d, d), c.ok);
    // Compared for failing rows as well: "M0 0 L1" returns false but leaves M0,0, since the
    // incomplete line adds nothing.
    EXPECT_EQ(Describe(d), c.expected);
  }
}

TEST(SvgPathData, ArcsEndExactlyAtTheirEndPointAndBulgeToTheSweepSide) {
  struct Case {
    const char* label;
    const char* d;
    // For the large arc the centre is sqrt(20² - 10²) = 17.32 above the chord, and adding the
    // radius gives 37.32. Screen y grows downwards, so over the top is negative.
    float midY;  // the y of the point furthest from the chord y = 0
    int segments;
  };
  const Case cases[] = {
      // Sweep 1 turns the way angles grow, clockwise on screen: from the left end upwards.
      {"sweep 1 goes over the top", "M0 0 A10 10 0 0 1 20 0", -10, 2},
      {"sweep 0 goes under", "M0 0 A10 10 0 0 0 20 0", +10, 2},
      {"radii too small are scaled up to a half circle", "M0 0 A1 1 0 0 1 20 0", -10, 2},
      {"large arc of a bigger circle", "M0 0 A20 20 0 1 1 20 0", -37.32f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PathData d;
    ASSERT_TRUE(ParsePathData(c.d, d));
    // One move plus the cubics of the arc: a half circle takes two, the 300 degree arc four.
    ASSERT_EQ(d.ops.size(), 1u + c.segments);
    EXPECT_FLOAT_EQ(d.points.back().x, 20);
    // Comparing with 0 this way leaves practically no slack, so the end must be the point given in
    // the path and not one worked out through sines and cosines.
    EXPECT_FLOAT_EQ(d.points.back().y, 0);
    // The furthest point from the chord is the middle of the arc.
    float extreme = 0;
    // The list holds control points too, and these need not lie on the curve, so the comparison
    // below is a loose one.
    for (const PointF& p : d.points)
      if (std::fabs(p.y) > std::fabs(extreme)) extreme = p.y;
    EXPECT_NEAR(extreme, c.midY, std::fabs(c.midY) * 0.35f);
    EXPECT_GT(extreme * c.midY, 0);
  }
}

TEST(SvgColor, Forms) {
  struct Case {
    const char* text;
    bool ok;
    // "none" is a successful parse that yields no colour, unlike transparent, which is a colour
    // with alpha 0.
    bool none;
    std::uint32_t argb;
  };
  // 50% and an alpha of 0.5 are both 127.5 of 255 and round up to 0x80. This parser is given no
  // current colour, so currentColor is opaque black, and it refuses hsl(), which the style parser
  // accepts. A missing closing bracket fails the whole text.
  const Case cases[] = {
      {"#f00", true, false, 0xFFFF0000}, {"#ff8000", true, false, 0xFFFF8000}, {"#FF8000", true, false, 0xFFFF8000},
      {"#0f08", true, false, 0x8800FF00}, {"#11223344", true, false, 0x44112233},
      {"rgb(1, 2, 3)", true, false, 0xFF010203}, {"rgb(100%,0%,50%)", true, false, 0xFFFF0080},
      {"rgba(0,0,255,0.5)", true, false, 0x800000FF}, {"RGB(1 2 3)", true, false, 0xFF010203},
      {"red", true, false, 0xFFFF0000}, {"White", true, false, 0xFFFFFFFF}, {"orange", true, false, 0xFFFFA500},
      {"none", true, true, 0}, {"transparent", true, false, 0}, {"currentColor", true, false, 0xFF000000},
      {" #abc ", true, false, 0xFFAABBCC}, {"#ab", false, false, 0}, {"#ggg", false, false, 0},
      {"rgb(1,2)", false, false, 0}, {"rgb(1,2,3", false, false, 0}, {"hsl(0,0%,0%)", false, false, 0},
      {"notacolour", false, false, 0}, {"", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Color color;
    // Reset for each row, so that a "none" row cannot leak into the next.
    bool none = false;
    EXPECT_EQ(ParseColor(c.text, color, none), c.ok);
    // After a failure the outputs are not looked at; just the return value counts.
    if (!c.ok) continue;
    EXPECT_EQ(none, c.none);
    if (!c.none) {
      EXPECT_EQ(color.argb, c.argb);
    }
  }
}

TEST(SvgTransform, Lists) {
  struct Case {
    const char* text;
    bool ok;
    PointF in, out;
  };
  // In "translate(10 0) scale(2)" the point (1,1) is first scaled to (2,2), then moved to (12,2);
  // the other order would give (22,2). rotate(180 5 5) turns about (5,5), which takes the origin
  // to (10,10). skewX(45) adds y * tan 45° to x. Too many arguments fail just as an unknown name
  // does.
  const Case cases[] = {
      {"translate(10,20)", true, {1, 1}, {11, 21}},
      {"translate(10)", true, {1, 1}, {11, 1}},
      {"scale(2)", true, {1, 3}, {2, 6}},
      {"scale(2 3)", true, {1, 1}, {2, 3}},
      {"rotate(90)", true, {1, 0}, {0, 1}},
      {"rotate(180 5 5)", true, {0, 0}, {10, 10}},
      {"matrix(1 0 0 1 5 6)", true, {0, 0}, {5, 6}},
      {"translate(10 0) scale(2)", true, {1, 1}, {12, 2}},  // the right-most applies first
      {"translate(10,0),scale(2)", true, {1, 1}, {12, 2}},
      {"skewX(45)", true, {0, 1}, {1, 1}},
      {"translate(1", false, {0, 0}, {0, 0}},
      {"spin(3)", false, {0, 0}, {0, 0}},
      {"scale(1,2,3)", false, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh matrix for each row, so no result builds on the one before.
    Affine a;
    EXPECT_EQ(ParseTransform(c.text, a), c.ok);
    if (!c.ok) continue;
    const PointF p = a.Apply(c.in.x, c.in.y);
    EXPECT_NEAR(p.x, c.out.x, 1e-4);
    EXPECT_NEAR(p.y, c.out.y, 1e-4);
  }
}

TEST(SvgDocument, SizeComesFromWidthHeightOrTheViewBox) {
  struct Case {
    const char* label;
    const char* xml;
    float width, height;
  };
  // Units are at 96 per inch: 12pt is 12 * 96 / 72 = 16. A missing side follows the viewBox's
  // ratio: 20 * 30 / 40 = 15. Sizes that do not fit a float count as absent, so 9e44 gives 0, and
  // so does the derived height 1e30 / 1e-30 = 1e60, while the width beside it stays.
  const Case cases[] = {
      {"both", "<svg width='24' height='16' viewBox='0 0 48 32'/>", 24, 16},
      {"units", "<svg width='12pt' height='1in'/>", 16, 96},
      {"viewBox only", "<svg viewBox='0 0 40 30'></svg>", 40, 30},
      {"width and viewBox", "<svg width='20' viewBox='0 0 40 30'/>", 20, 15},
      {"percentages use the viewBox", "<svg width='100%' height='100%' viewBox='0,0,8,4'/>", 8, 4},
      {"nothing", "<svg/>", 0, 0},
      {"bad viewBox is ignored", "<svg viewBox='0 0 -5 10'/>", 0, 0},
      {"viewBox beyond float is ignored", "<svg viewBox='5 153 1 1e308'/>", 0, 0},
      {"viewBox too small for float is ignored", "<svg viewBox='0 0 1e-50 1'/>", 0, 0},
      {"width beyond float is no width", "<svg width='9e44' height='5'/>", 0, 5},
      {"height from the viewBox beyond float is no height", "<svg width='1e30' viewBox='0 0 1e-30 1'/>", 1e30f, 0},
      {"prolog, doctype and comment before the root",
       "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'b'>]><!-- art --><svg width='5' height='6'/>", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<Document> doc = Parse(c.xml);
    // A picture without any size is still a document, of 0 by 0; null is for input without an svg
    // root.
    ASSERT_TRUE(doc);
    EXPECT_FLOAT_EQ(doc->width, c.width);
    EXPECT_FLOAT_EQ(doc->height, c.height);
  }
  EXPECT_FALSE(Parse("<html><svg/></html>")) << "the root must be svg";
  EXPECT_FALSE(Parse("no markup at all"));
  EXPECT_FALSE(Parse(""));
}

TEST(SvgDocument, ElementsBecomeShapesAndUnsupportedOnesAreSkippedWithTheirContent) {
  // Shapes are expected in document order, which is what the indexes below rely on. The defs,
  // title, text and foreignObject elements give none, and neither do the rect of zero width and
  // the circle with a negative radius.
  const char* xml = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
    <defs><rect width="5" height="5"/></defs>
    <title>Logo</title>
    <g fill="red" transform="translate(10 0)" opacity="0.5">
      <rect x="1" y="2" width="10" height="20" rx="3"/>
      <circle cx="5" cy="5" r="4" fill="#00f" stroke="black" stroke-width="2"/>
      <text x="0" y="0">ignored</text>
      <g style="fill: none; stroke: #0f0; stroke-linecap: round">
        <line x1="0" y1="0" x2="10" y2="10"/>
      </g>
    </g>
    <ellipse cx="50" cy="50" rx="10" ry="5" fill-rule="evenodd" fill-opacity="0.5"/>
    <polyline points="0,0 10,0 10,10" fill="none" stroke="red"/>
    <polygon points="0 0 10 0 10 10 5"/>
    <foreignObject><rect width="50" height="50"/></foreignObject>
    <path d="M0 0 L10 10"/>
    <rect width="0" height="10"/>
    <circle r="-3"/>
  </svg>)svg";
  std::unique_ptr<Document> doc = Parse(xml);
  ASSERT_TRUE(doc);
  // Rect, circle, line, ellipse, polyline, polygon and path. The count is asserted because the
  // references below index up to 6.
  ASSERT_EQ(doc->shapes.size(), 7u);
  const Shape& rect = doc->shapes[0];
  EXPECT_TRUE(rect.fill);
  EXPECT_EQ(rect.fillColor.argb, 0xFFFF0000u) << "fill inherited from the group";
  EXPECT_FLOAT_EQ(rect.opacity, 0.5f);
  // The group's translate reaches the shape through its matrix, where e is the x offset; the path
  // keeps its own coordinates.
  EXPECT_NEAR(rect.transform.e, 10, 1e-6);
  EXPECT_EQ(rect.path.ops.size(), 10u) << "a rounded rect: move, 4 lines, 4 corners, close";
  const Shape& circle = doc->shapes[1];
  // The circle's own fill wins over the red of its group.
  EXPECT_EQ(circle.fillColor.argb, 0xFF0000FFu);
  EXPECT_TRUE(circle.stroke);
  EXPECT_FLOAT_EQ(circle.strokeWidth, 2);
  const Shape& line = doc->shapes[2];
  // Paint comes from the inner group's style attribute here, which overrides the outer group's
  // fill in turn.
  EXPECT_FALSE(line.fill);
  EXPECT_TRUE(line.stroke);
  EXPECT_EQ(line.strokeColor.argb, 0xFF00FF00u);
  EXPECT_EQ(line.cap, LineCap::Round);
  const Shape& ellipse = doc->shapes[3];
  EXPECT_EQ(ellipse.fillRule, FillRule::EvenOdd);
  // fill-opacity goes into the colour's alpha, 0.5 * 255 rounded to 128, whereas opacity is kept
  // in a field of its own.
  EXPECT_EQ(ellipse.fillColor.A(), 128);
  EXPECT_FLOAT_EQ(ellipse.opacity, 1) << "the group's opacity stays in the group";
  EXPECT_FALSE(doc->shapes[4].fill);
  EXPECT_EQ(doc->shapes[5].path.ops.back(), PathData::Op::Close) << "polygon is closed; the odd number dropped";
  // A move and a line without a close: an open path is kept as it was written.
  EXPECT_EQ(doc->shapes[6].path.ops.size(), 2u);
}

// Paint servers are not drawn: a fill or stroke by url() takes the colour after it, or none
// (a shape with neither is no shape).
TEST(SvgDocument, FillAndStrokeByReferenceTakeTheirFallback) {
  struct Case {
    const char* label;
    const char* attributes;
    // The colours in a row matter just where the flag before them is true.
    bool fill;
    std::uint32_t fillColor;
    bool stroke;
    std::uint32_t strokeColor;
  } cases[] = {
      {"fill with a fallback", "fill='url(#g) #0f0'", true, 0xFF00FF00u, false, 0},
      {"fill without one", "fill='url(#g)' stroke='red'", false, 0, true, 0xFFFF0000u},
      {"fill falling back to none", "fill='url(#g) none' stroke='red'", false, 0, true, 0xFFFF0000u},
      {"stroke with a fallback", "stroke='url(#g) #00f'", true, 0xFF000000u, true, 0xFF0000FFu},
      {"stroke without one", "stroke='red' style='stroke: url(#g)'", true, 0xFF000000u, false, 0},
      {"neither a colour nor a reference", "fill='bogus' stroke='bogus'", true, 0xFF000000u, false, 0},
  };
  // A style declaration beats the attribute, so "stroke: url(#g)" without a fallback removes the
  // red stroke. An unreadable value is ignored instead, which leaves the defaults: black fill and
  // no stroke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<Document> doc =
        Parse(std::string("<svg viewBox='0 0 10 10'><rect width='5' height='5' ") + c.attributes + "/></svg>");
    ASSERT_TRUE(doc);
    // Each row paints with at least one of fill and stroke, so its rect must survive as a shape.
    ASSERT_EQ(doc->shapes.size(), 1u);
    const Shape& s = doc->shapes[0];
    EXPECT_EQ(s.fill, c.fill);
    if (c.fill) EXPECT_EQ(s.fillColor.argb, c.fillColor);
    EXPECT_EQ(s.stroke, c.stroke);
    if (c.stroke) EXPECT_EQ(s.strokeColor.argb, c.strokeColor);
  }
}

TEST(SvgDocument, MalformedMarkupNeverFailsTheParse) {
  const char* cases[] = {
      "<svg><rect width='10' height='10'",
      "<svg><rect width='10 height=10/></svg>",
      "<svg><g><g><g><rect width='1' height='1'/></svg>",
      "<svg><!-- never closed <rect/>",
      "<svg><![CDATA[ <rect/> ",
      "<svg width=10 height=10><rect width=5 height=5></svg>",
      "<svg><rect width='1e400' height='1'/></svg>",
      "<svg><path d='M0 0 L 1e39 1e39 Z'/></svg>",
      "<svg><rect width='&amp;&#x41;&#99999999;&bogus;' height='1'/></svg>",
      "<svg></g></g><rect width='1' height='1'/></svg>",
      "<svg <<<>>> //>",
      "<svg",
      "<",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    // The result is dropped, so null and a partial document are equally accepted; a row passes if
    // the call returns without crashing or throwing.
    Parse(xml);
  }
  // Deep nesting is cut off, not followed down the stack.
  std::string deep = "<svg>";
  // None of these groups is closed. A parser that recursed once per level would need 100000 nested
  // calls and could run out of stack.
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  deep += "<rect width='1' height='1'/>";
  std::unique_ptr<Document> doc = Parse(deep);
  ASSERT_TRUE(doc);
  // The rect sits below the depth at which nesting is cut off, so it is lost, yet the parse itself
  // still succeeds.
  EXPECT_TRUE(doc->shapes.empty());
}

}  // namespace
