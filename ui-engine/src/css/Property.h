// The properties the cascade resolves. Shorthands (margin, border, font, ...) are
// expanded into these longhands while a style sheet is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace UiEngine {

// Lists each property once, as enumerator, CSS name and whether it inherits, and lets other code
// expand the list with a macro of its own passed as X. The enum and the count below are made this
// way, and so is the table behind PropertyName and IsInherited, so the three agree in order and
// length without being kept in step by hand. To add a property, add one line here. Put no //
// comment inside the list: the backslashes join its lines first, so the comment would swallow
// every entry after it.
#define UIENGINE_PROPERTIES(X)                                      \
  X(Display, "display", false)                                      \
  X(Position, "position", false)                                    \
  X(Top, "top", false)                                              \
  X(Right, "right", false)                                          \
  X(Bottom, "bottom", false)                                        \
  X(Left, "left", false)                                            \
  X(ZIndex, "z-index", false)                                       \
  X(Width, "width", false)                                          \
  X(Height, "height", false)                                        \
  X(MinWidth, "min-width", false)                                   \
  X(MinHeight, "min-height", false)                                 \
  X(MaxWidth, "max-width", false)                                   \
  X(MaxHeight, "max-height", false)                                 \
  X(BoxSizing, "box-sizing", false)                                 \
  X(MarginTop, "margin-top", false)                                 \
  X(MarginRight, "margin-right", false)                             \
  X(MarginBottom, "margin-bottom", false)                           \
  X(MarginLeft, "margin-left", false)                               \
  X(PaddingTop, "padding-top", false)                               \
  X(PaddingRight, "padding-right", false)                           \
  X(PaddingBottom, "padding-bottom", false)                         \
  X(PaddingLeft, "padding-left", false)                             \
  X(BorderTopWidth, "border-top-width", false)                      \
  X(BorderTopStyle, "border-top-style", false)                      \
  X(BorderTopColor, "border-top-color", false)                      \
  X(BorderRightWidth, "border-right-width", false)                  \
  X(BorderRightStyle, "border-right-style", false)                  \
  X(BorderRightColor, "border-right-color", false)                  \
  X(BorderBottomWidth, "border-bottom-width", false)                \
  X(BorderBottomStyle, "border-bottom-style", false)                \
  X(BorderBottomColor, "border-bottom-color", false)                \
  X(BorderLeftWidth, "border-left-width", false)                    \
  X(BorderLeftStyle, "border-left-style", false)                    \
  X(BorderLeftColor, "border-left-color", false)                    \
  X(BorderTopLeftRadius, "border-top-left-radius", false)           \
  X(BorderTopRightRadius, "border-top-right-radius", false)         \
  X(BorderBottomRightRadius, "border-bottom-right-radius", false)   \
  X(BorderBottomLeftRadius, "border-bottom-left-radius", false)     \
  X(Color, "color", true)                                           \
  X(BackgroundColor, "background-color", false)                     \
  X(BackgroundImage, "background-image", false)                     \
  X(BackgroundRepeat, "background-repeat", false)                   \
  X(BackgroundPosition, "background-position", false)               \
  X(BackgroundSize, "background-size", false)                       \
  X(Opacity, "opacity", false)                                      \
  X(Visibility, "visibility", true)                                 \
  X(OverflowX, "overflow-x", false)                                 \
  X(OverflowY, "overflow-y", false)                                 \
  X(FontFamily, "font-family", true)                                \
  X(FontSize, "font-size", true)                                    \
  X(FontWeight, "font-weight", true)                                \
  X(FontStyle, "font-style", true)                                  \
  X(LineHeight, "line-height", true)                                \
  X(TextAlign, "text-align", true)                                  \
  X(TextOverflow, "text-overflow", false)                           \
  X(TextDecoration, "text-decoration", false)                       \
  X(TextTransform, "text-transform", true)                          \
  X(WhiteSpace, "white-space", true)                                \
  X(VerticalAlign, "vertical-align", false)                         \
  X(LetterSpacing, "letter-spacing", true)                          \
  X(FlexDirection, "flex-direction", false)                         \
  X(FlexWrap, "flex-wrap", false)                                   \
  X(JustifyContent, "justify-content", false)                       \
  X(AlignItems, "align-items", false)                               \
  X(AlignSelf, "align-self", false)                                 \
  X(FlexGrow, "flex-grow", false)                                   \
  X(FlexShrink, "flex-shrink", false)                               \
  X(FlexBasis, "flex-basis", false)                                 \
  X(RowGap, "row-gap", false)                                       \
  X(ColumnGap, "column-gap", false)                                 \
  X(Cursor, "cursor", true)                                         \
  X(BoxShadow, "box-shadow", false)                                 \
  X(ScrollbarColor, "scrollbar-color", true)                        \
  X(ScrollbarWidth, "scrollbar-width", false)                       \
  X(OutlineColor, "outline-color", false)                           \
  X(OutlineWidth, "outline-width", false)                           \
  X(OutlineStyle, "outline-style", false)                           \
  X(OutlineOffset, "outline-offset", false)                         \
  X(Content, "content", false)

// Numbered from 0 in list order, with no gaps: Display is 0, MarginTop 14 and Content 78. These
// numbers index the table of names and flags directly, so an enumerator must not be given a value
// of its own, and a Property cast from a number must be below kPropertyCount. Inserting or moving
// an entry renumbers those after it, so the numbers hold within one build and are no good as a
// stored format. One byte has room for 256 entries.
enum class Property : std::uint8_t {
// Takes the identifier and ignores the other two arguments, but must still name all three, since
// each entry passes three. The helper is undefined right after use, which keeps it out of the
// files that include this header.
#define UIENGINE_PROPERTY_ENUM(id, name, inherited) id,
  // Expands to "Display, Position, Top, ..." with a comma after the last name too, which an enum
  // allows.
  UIENGINE_PROPERTIES(UIENGINE_PROPERTY_ENUM)
#undef UIENGINE_PROPERTY_ENUM
};

// Each entry adds "+1" to the leading 0, so the sum, now 79, follows the list by itself. Counting
// this way does not depend on which entry stands last, as "Content + 1" would. It is a
// compile-time constant because it sizes the table of names and flags, and it bounds the loop that
// fills the map from names to properties. It is a count and not a property: the highest valid
// Property is one less.
constexpr std::size_t kPropertyCount = 0
#define UIENGINE_PROPERTY_COUNT(id, name, inherited) +1
    UIENGINE_PROPERTIES(UIENGINE_PROPERTY_COUNT)
#undef UIENGINE_PROPERTY_COUNT
    ;

// The CSS name ("margin-top").
std::string_view PropertyName(Property p);
// From a lower-case CSS name of a longhand; empty for a shorthand or an unknown name.
std::optional<Property> PropertyFromName(std::string_view name);
// Inherited properties take the parent's value where no rule sets them.
bool IsInherited(Property p);

}  // namespace UiEngine
