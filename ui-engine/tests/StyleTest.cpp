// Computed style: value texts to device pixels and colours, and inheritance of computed values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/SpecifiedStyle.h"
#include "style/ComputedStyle.h"
#include "style/Values.h"

using namespace UiEngine;
using namespace UiEngine::style;

namespace {

// Checks how value texts turn into typed values, first in the parsers alone and then in whole
// computed styles. The parser tests call ParseLength, ParseColor, ParseLinearGradient and ParseUrl
// directly, handing in the scale, font sizes or current colour that relative values need. The
// ComputeTest cases go through the fixture's Compute, which fills a SpecifiedStyle and passes it
// with a parent and a scale to ComputeStyle. Inheritance is exercised by passing one result as the
// parent of the next, so parents are computed before their children.
TEST(StyleValuesTest, LengthsResolveEveryUnitAtTheWindowScale) {
  UnitContext u;
  // The three inputs differ, so a unit resolved against the wrong one gives a wrong number: 10dip
  // is 10 * 1.5 = 15, 1.5em is 1.5 * 20 = 30, 2rem is 2 * 16 = 32. A point is 96/72 px and scales
  // too: 9pt is 12 * 1.5 = 18. Plain px stays unscaled.
  u.dipScale = 1.5f;
  u.fontSize = 20;
  u.rootFontSize = 16;
  struct Row {
    const char* text;
    Length::Unit unit;
    float value;
  } rows[] = {
      {"12px", Length::Unit::Px, 12},      {"10dip", Length::Unit::Px, 15},   {"1.5em", Length::Unit::Px, 30},
      {"2rem", Length::Unit::Px, 32},      {"50%", Length::Unit::Percent, 50}, {"9pt", Length::Unit::Px, 18},
      {"0", Length::Unit::Px, 0},          {"auto", Length::Unit::Auto, 0},   {"-4px", Length::Unit::Px, -4},
      {" 3PX ", Length::Unit::Px, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    auto l = ParseLength(r.text, u);
    // The result is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(l);
    EXPECT_EQ(l->unit, r.unit);
    EXPECT_FLOAT_EQ(l->value, r.value);
  }
  // A number without a unit is refused unless it is zero: "12" fails here while "0" passes above.
  for (const char* bad : {"", "12", "px", "12qq", "1..2px", "calc(1px)"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseLength(bad, u));
  }
  // The last argument turns percentages off; with its default the same text gave Percent 50 above.
  EXPECT_FALSE(ParseLength("50%", u, false));
}

TEST(StyleValuesTest, ColoursInEveryNotationGiveTheSameArgb) {
  struct Row {
    const char* text;
    std::uint32_t argb;
  } rows[] = {
      {"#f80", 0xFFFF8800},           {"#F80A", 0xAAFF8800},          {"#2f6bd8", 0xFF2F6BD8},
      {"#2f6bd880", 0x802F6BD8},      {"rgb(47, 107, 216)", 0xFF2F6BD8}, {"rgba(20,45,90,0.25)", 0x40142D5A},
      {"rgb(100% 0% 0%)", 0xFFFF0000}, {"rgba(0 0 0 / 50%)", 0x80000000}, {"orange", 0xFFFFA500},
      {"White", 0xFFFFFFFF},          {"transparent", 0x00000000},    {"hsl(0, 100%, 50%)", 0xFFFF0000},
      {"currentColor", 0xFF123456},
  };
  // Short hex doubles each digit, and alpha is written last but stored in the top byte: #F80A
  // becomes AA FF 88 00. Fractional alpha is rounded to the nearest: 0.25 * 255 = 63.75 gives
  // 0x40, and 50% gives 0x80.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // The second argument is what currentColor resolves to; its odd value appears in no other row.
    auto c = ParseColor(r.text, Color{0xFF123456});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->argb, r.argb) << std::hex << c->argb;
  }
  for (const char* bad : {"#12", "#12345", "#ggg", "rgb(1,2)", "notacolour", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseColor(bad));
  }
}

TEST(StyleValuesTest, GradientsAndUrlsAreRead) {
  auto g = ParseLinearGradient("linear-gradient(to right, #fff, rgba(0,0,0,0.5) 40%, #000)", Color{});
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->angleDegrees, 90);
  // The commas inside rgba() must not split the list, or there would be more than three stops.
  ASSERT_EQ(g->stops.size(), 3u);
  EXPECT_FLOAT_EQ(g->stops[1].offset, 0.4f);
  // The last stop has no position of its own and lands at the end of the line.
  EXPECT_FLOAT_EQ(g->stops[2].offset, 1.0f);
  // Both the spaces inside the parentheses and the quotes are stripped. value_or turns a failed
  // parse into a plain mismatch instead of reading an empty result.
  EXPECT_EQ(ParseUrl("url( \"/images/bg.svg\" )").value_or(""), "/images/bg.svg");
  EXPECT_FALSE(ParseUrl("none"));
}

class ComputeTest : public ::testing::Test {
 protected:
  // A null parent makes the element a root. The parent is a raw pointer, so callers keep its
  // shared_ptr in a local. Font sizes in the unit context stay at their defaults; dip alone is
  // varied.
  std::shared_ptr<const ComputedStyle> Compute(std::initializer_list<std::pair<Property, const char*>> own,
                                               const ComputedStyle* parent, float dip = 1) {
    SpecifiedStyle s;
    for (auto& p : own) s.Set(p.first, p.second, false);
    UnitContext u;
    u.dipScale = dip;
    return ComputeStyle(s, parent, u);
  }
};

TEST_F(ComputeTest, EmAndPercentFontSizesDoNotCompoundThroughInheritance) {
  auto root = Compute({{Property::FontSize, "10px"}}, nullptr);
  // Font size resolves first and against the parent, 2 * 10 = 20; the padding then uses that new
  // size, 1 * 20 = 20, where the parent's size would give 10.
  auto child = Compute({{Property::FontSize, "2em"}, {Property::PaddingLeft, "1em"}}, root.get());
  auto grandchild = Compute({}, child.get());  // inherits the computed 20px, not "2em"
  // A percentage is taken of the parent's computed size: 150% of 20 is 30.
  auto pct = Compute({{Property::FontSize, "150%"}}, child.get());
  EXPECT_FLOAT_EQ(child->font.sizePx, 20);
  EXPECT_FLOAT_EQ(child->padding[3].value, 20);  // em of other properties: the element's own size
  EXPECT_FLOAT_EQ(grandchild->font.sizePx, 20);
  EXPECT_FLOAT_EQ(pct->font.sizePx, 30);
}

TEST_F(ComputeTest, UnitlessLineHeightFollowsEachElementsOwnFontSize) {
  auto parent = Compute({{Property::FontSize, "10px"}, {Property::LineHeight, "1.5"}}, nullptr);
  // The factor is inherited, not the parent's 15px: 1.5 * 20 = 30.
  auto child = Compute({{Property::FontSize, "20px"}}, parent.get());
  auto fixed = Compute({{Property::LineHeight, "18px"}}, parent.get());
  // A line height given as a length is inherited as that length, so the 40px font leaves it at 18.
  auto fixedChild = Compute({{Property::FontSize, "40px"}}, fixed.get());
  EXPECT_FLOAT_EQ(parent->lineHeightPx, 15);
  EXPECT_FLOAT_EQ(child->lineHeightPx, 30);
  EXPECT_FLOAT_EQ(fixedChild->lineHeightPx, 18);
}

TEST_F(ComputeTest, DipScalesWithTheWindowAndPxDoesNot) {
  // 880 * 1.25 = 1100 and 12 * 1.25 = 15, while 589px is left as it is.
  auto s = Compute({{Property::Width, "880dip"}, {Property::Height, "589px"}, {Property::FontSize, "12dip"}}, nullptr, 1.25f);
  EXPECT_FLOAT_EQ(s->width.value, 1100);
  EXPECT_FLOAT_EQ(s->height.value, 589);
  EXPECT_FLOAT_EQ(s->font.sizePx, 15);
}

TEST_F(ComputeTest, InheritedPropertiesComeFromTheParentAndOthersStartInitial) {
  // The red background is the one property here that must not reach the child; the others are
  // inherited.
  auto parent = Compute({{Property::Color, "#e8730c"},
                         {Property::FontFamily, "\"Roboto\", 'Segoe UI', sans-serif"},
                         {Property::FontWeight, "bold"},
                         {Property::Cursor, "pointer"},
                         {Property::BackgroundColor, "red"},
                         {Property::WhiteSpace, "nowrap"}},
                        nullptr);
  // The border gets a style and a width on the top side alone and no colour, which leaves the
  // colour to the child's inherited one.
  auto child = Compute({{Property::BorderTopStyle, "solid"}, {Property::BorderTopWidth, "2px"}}, parent.get());
  EXPECT_EQ(child->color.argb, 0xFFE8730Cu);
  ASSERT_EQ(child->font.families.size(), 3u);
  EXPECT_EQ(child->font.families[0], L"Roboto");
  EXPECT_EQ(child->font.families[1], L"Segoe UI");
  EXPECT_EQ(child->font.weight, 700);
  EXPECT_EQ(child->cursor, Cursor::Pointer);
  EXPECT_EQ(child->whiteSpace, WhiteSpace::Nowrap);
  EXPECT_TRUE(child->backgroundColor.IsTransparent());
  EXPECT_FLOAT_EQ(child->borderWidth[0], 2);
  EXPECT_EQ(child->borderColor[0].argb, 0xFFE8730Cu);  // currentColor
  EXPECT_FLOAT_EQ(child->borderWidth[1], 0);           // no style: no width
  // Relative to the inherited 700, the next step up is 900.
  auto bolder = Compute({{Property::FontWeight, "bolder"}}, child.get());
  EXPECT_EQ(bolder->font.weight, 900);
}

TEST_F(ComputeTest, KeywordsOfLayoutPropertiesAndShadowsAreRead) {
  auto s = Compute({{Property::Display, "inline-flex"},
                    {Property::JustifyContent, "space-between"},
                    {Property::AlignItems, "center"},
                    {Property::OverflowY, "auto"},
                    {Property::TextOverflow, "ellipsis"},
                    {Property::BoxShadow, "0 1px 2px rgba(20, 45, 90, 0.25), inset 0 0 1px red"},
                    {Property::ScrollbarColor, "#b4bfcd #f1f4f8"},
                    {Property::ScrollbarWidth, "thin"},
                    {Property::BackgroundPosition, "right 12px center"}},
                   nullptr);
  EXPECT_EQ(s->display, Display::Block);  // the root is a block
  auto child = Compute({{Property::Display, "inline-flex"}, {Property::Position, "absolute"}}, s.get());
  EXPECT_EQ(child->display, Display::Flex);  // out of flow: blockified
  EXPECT_EQ(s->justifyContent, Justify::SpaceBetween);
  EXPECT_EQ(s->alignItems, FlexAlign::Center);
  EXPECT_EQ(s->overflowY, Overflow::Auto);
  EXPECT_EQ(s->overflowX, Overflow::Hidden);  // visible next to auto clips
  EXPECT_EQ(s->textOverflow, TextOverflow::Ellipsis);
  // The commas within rgba() belong to the colour, so the list has two shadows, not five.
  ASSERT_EQ(s->boxShadow.size(), 2u);
  EXPECT_FLOAT_EQ(s->boxShadow[0].offsetY, 1);
  EXPECT_FLOAT_EQ(s->boxShadow[0].blur, 2);
  EXPECT_TRUE(s->boxShadow[1].inset);
  EXPECT_FALSE(s->scrollbarColorAuto);
  EXPECT_EQ(s->scrollbarThumb.argb, 0xFFB4BFCDu);
  EXPECT_EQ(s->scrollbarWidthKind, ScrollbarWidth::Thin);
  // An offset from the right edge is kept as a flag plus the length, so 12 is measured from the
  // right; center becomes 50 percent.
  EXPECT_TRUE(s->backgroundPositionXEnd);
  EXPECT_FLOAT_EQ(s->backgroundPositionX.value, 12);
  EXPECT_FLOAT_EQ(s->backgroundPositionY.value, 50);
}

TEST_F(ComputeTest, ShadowBlurAndSpreadAreClampedAsComputed) {
  struct Case {
    const char* value;
    float blur, spread;
  };
  // Blur cannot be negative, so -5px becomes 0, while spread keeps its sign and is limited on both
  // sides. Values inside the limits pass unchanged, and a shadow without a colour is still kept.
  const Case cases[] = {
      {"0 0 20000px", kMaxShadowBlur, 0},
      {"0 0 1e9px 1e9px red", kMaxShadowBlur, kMaxShadowSpread},
      {"1px 2px 3px -1e30px", 3, -kMaxShadowSpread},
      {"0 0 300px 10000px", 300, 10000},
      {"0 0 -5px 4px", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto s = Compute({{Property::BoxShadow, c.value}}, nullptr);
    ASSERT_EQ(s->boxShadow.size(), 1u);
    EXPECT_FLOAT_EQ(s->boxShadow[0].blur, c.blur);
    EXPECT_FLOAT_EQ(s->boxShadow[0].spread, c.spread);
  }
}

// z-index keeps its order at the ends of int's range: 2147483647 (read as the float 2^31) and
// 1e30 are the highest, not cast past int's range into the lowest.
TEST_F(ComputeTest, ZIndexBeyondIntsRangeIsClampedToIt) {
  struct Case {
    const char* value;
    int z;
  };
  // The lowest int is written as a subtraction because 2147483648 itself does not fit an int, so a
  // minus sign before it would not give an int literal.
  const Case cases[] = {
      {"7", 7}, {"-3", -3}, {"2147483647", 2147483647}, {"1e30", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"-1e30", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto s = Compute({{Property::ZIndex, c.value}}, nullptr);
    // Clamped or not, a number must also clear the auto flag.
    EXPECT_FALSE(s->zIndexAuto);
    EXPECT_EQ(s->zIndex, c.z);
  }
}

}  // namespace
