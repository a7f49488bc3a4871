// The style values layout and painting read, resolved from the cascade's texts: lengths in
// device pixels (or a percentage left for layout), colours as ARGB, keywords as enums.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/Graphics.h"
#include "css/SpecifiedStyle.h"
#include "style/Values.h"
#include "text/TextMeasurer.h"

namespace UiEngine::style {

enum class Display : unsigned char { None, Block, Inline, InlineBlock, Flex, InlineFlex };
enum class Position : unsigned char { Static, Relative, Absolute, Fixed };
enum class BoxSizing : unsigned char { ContentBox, BorderBox };
enum class Overflow : unsigned char { Visible, Hidden, Auto, Scroll };
enum class Visibility : unsigned char { Visible, Hidden };
enum class TextAlign : unsigned char { Left, Right, Center, Justify };
enum class TextOverflow : unsigned char { Clip, Ellipsis };
enum class TextTransform : unsigned char { None, Uppercase, Lowercase, Capitalize };
enum class WhiteSpace : unsigned char { Normal, Nowrap, Pre, PreWrap, PreLine };
enum class VerticalAlign : unsigned char { Baseline, Middle, Top, Bottom, TextTop, TextBottom, Sub, Super };
enum class FlexDirection : unsigned char { Row, RowReverse, Column, ColumnReverse };
enum class FlexAlign : unsigned char { Auto, Stretch, FlexStart, FlexEnd, Center, Baseline };
enum class Justify : unsigned char { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Cursor : unsigned char { Auto, Default, Pointer, Text, Move, NotAllowed, Wait, Progress, Crosshair,
                                    Help, EwResize, NsResize, NeswResize, NwseResize };
enum class ScrollbarWidth : unsigned char { Auto, Thin, None };
enum class BackgroundRepeat : unsigned char { Repeat, NoRepeat, RepeatX, RepeatY };
enum class BackgroundSizeKind : unsigned char { Auto, Cover, Contain, Explicit };
enum class Edge : unsigned char { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct ShadowSpec {
  float offsetX = 0, offsetY = 0, blur = 0, spread = 0;
  Color color;
  bool inset = false;
  bool operator==(const ShadowSpec& o) const {
    return offsetX == o.offsetX && offsetY == o.offsetY && blur == o.blur && spread == o.spread &&
           color == o.color && inset == o.inset;
  }
};

struct CornerSpec {
  Length x, y;
  bool operator==(const CornerSpec& o) const { return x == o.x && y == o.y; }
};

struct ComputedStyle {
  Display display = Display::Inline;
  Position position = Position::Static;
  Length top, right, bottom, left;  // auto by default
  int zIndex = 0;
  bool zIndexAuto = true;

  Length width, height;  // auto
  Length minWidth = Length::Px(0), minHeight = Length::Px(0);
  Length maxWidth, maxHeight;  // auto = none
  bool minWidthAuto = true, minHeightAuto = true;  // min-width/height auto (flex items' automatic minimum)
  BoxSizing boxSizing = BoxSizing::ContentBox;
  std::array<Length, 4> margin{Length::Px(0), Length::Px(0), Length::Px(0), Length::Px(0)};
  std::array<Length, 4> padding{Length::Px(0), Length::Px(0), Length::Px(0), Length::Px(0)};
  std::array<float, 4> borderWidth{0, 0, 0, 0};  // already 0 where the style is none
  std::array<BorderStyle, 4> borderStyle{BorderStyle::None, BorderStyle::None, BorderStyle::None, BorderStyle::None};
  std::array<Color, 4> borderColor{};
  std::array<CornerSpec, 4> radius{};  // top-left, top-right, bottom-right, bottom-left

  Color color = Color::Rgb(0, 0, 0);
  Color backgroundColor = Color::Argb(0, 0, 0, 0);
  std::string backgroundImageUrl;  // as written (resolve against the document), empty for none
  bool hasGradient = false;
  LinearGradient gradient;
  BackgroundRepeat backgroundRepeat = BackgroundRepeat::Repeat;
  Length backgroundPositionX = Length::Percent(0), backgroundPositionY = Length::Percent(0);
  bool backgroundPositionXEnd = false, backgroundPositionYEnd = false;  // offsets from the right / bottom edge
  BackgroundSizeKind backgroundSizeKind = BackgroundSizeKind::Auto;
  Length backgroundSizeX, backgroundSizeY;
  float opacity = 1;
  Visibility visibility = Visibility::Visible;

  Overflow overflowX = Overflow::Visible, overflowY = Overflow::Visible;

  FontSpec font;  // families, size in device pixels, weight, style
  // The measurer's handle for `font`, kept by the layout's text cache that made it.
  mutable std::uint32_t fontId = 0;
  mutable const void* fontOwner = nullptr;
  // line-height: normal when lineHeightNormal, else lineHeightPx (numbers already multiplied out).
  bool lineHeightNormal = true;
  float lineHeightPx = 0;
  float lineHeightFactor = 0;  // a unitless number, kept so children resolve it against their own size
  TextAlign textAlign = TextAlign::Left;
  TextOverflow textOverflow = TextOverflow::Clip;
  TextDecoration textDecoration = TextDecoration::None;
  TextTransform textTransform = TextTransform::None;
  WhiteSpace whiteSpace = WhiteSpace::Normal;
  VerticalAlign verticalAlign = VerticalAlign::Baseline;
  float verticalAlignPx = 0;  // a length given to vertical-align (raise by)
  bool verticalAlignLength = false;
  float letterSpacing = 0;

  FlexDirection flexDirection = FlexDirection::Row;
  bool flexWrap = false;
  Justify justifyContent = Justify::FlexStart;
  FlexAlign alignItems = FlexAlign::Stretch;
  FlexAlign alignSelf = FlexAlign::Auto;
  float flexGrow = 0, flexShrink = 1;
  Length flexBasis;  // auto
  float rowGap = 0, columnGap = 0;

  Cursor cursor = Cursor::Auto;
  std::vector<ShadowSpec> boxShadow;
  bool scrollbarColorAuto = true;
  Color scrollbarThumb, scrollbarTrack;
  ScrollbarWidth scrollbarWidthKind = ScrollbarWidth::Auto;
  float scrollbarWidthPx = 0;  // an explicit length, 0 for the keywords

  float outlineWidth = 0;
  BorderStyle outlineStyle = BorderStyle::None;
  Color outlineColor;
  float outlineOffset = 0;

  bool IsBlockContainerDisplay() const { return display == Display::Block || display == Display::InlineBlock; }
  bool IsFlex() const { return display == Display::Flex || display == Display::InlineFlex; }
  bool IsInlineLevel() const {
    return display == Display::Inline || display == Display::InlineBlock || display == Display::InlineFlex;
  }
  bool IsPositioned() const { return position != Position::Static; }
  bool IsOutOfFlow() const { return position == Position::Absolute || position == Position::Fixed; }
  bool ClipsOverflow() const { return overflowX != Overflow::Visible || overflowY != Overflow::Visible; }
  bool ScrollsY() const { return overflowY == Overflow::Auto || overflowY == Overflow::Scroll; }
  float LineHeight(float normal) const { return lineHeightNormal ? normal : lineHeightPx; }
  float Border(Edge e) const { return borderWidth[static_cast<int>(e)]; }
};

// Computes an element's style from its specified values and its parent's computed style
// (null for the root).
std::shared_ptr<const ComputedStyle> ComputeStyle(const SpecifiedStyle& specified, const ComputedStyle* parent,
                                                  const UnitContext& context);

// The initial values (what an element with no rules and no parent gets).
const ComputedStyle& InitialStyle();

}  // namespace UiEngine::style
