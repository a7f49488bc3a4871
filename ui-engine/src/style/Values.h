// Parsing of CSS value texts into what layout and painting use: lengths, colours, keywords.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Graphics.h"

namespace UiEngine::style {

// A length before it meets its reference box: auto (or none), an absolute pixel amount, or a
// percentage of the containing block.
struct Length {
  enum class Unit : unsigned char { Auto, Px, Percent };
  Unit unit = Unit::Auto;
  float value = 0;

  static Length Auto() { return {}; }
  static Length Px(float v) { return {Unit::Px, v}; }
  static Length Percent(float v) { return {Unit::Percent, v}; }
  bool IsAuto() const { return unit == Unit::Auto; }
  bool IsPercent() const { return unit == Unit::Percent; }
  // Pixels against a reference size; `ifAuto` for auto.
  float Resolve(float reference, float ifAuto = 0) const {
    switch (unit) {
      case Unit::Px: return value;
      case Unit::Percent: return value * reference / 100.0f;
      default: return ifAuto;
    }
  }
  bool operator==(const Length& o) const { return unit == o.unit && value == o.value; }
  bool operator!=(const Length& o) const { return !(*this == o); }
};

// What relative units are measured against.
struct UnitContext {
  float dipScale = 1;        // device pixels per dip (window DPI / 96)
  float fontSize = 16;       // the element's own computed font size (em), in device pixels
  float rootFontSize = 16;   // rem
  float viewportWidth = 0;   // vw
  float viewportHeight = 0;  // vh
};

// Splits a value text at top-level blanks (parentheses and quotes kept together).
std::vector<std::string_view> SplitValue(std::string_view text);
// Splits at top-level commas, each part trimmed.
std::vector<std::string_view> SplitCommas(std::string_view text);
std::string_view Trim(std::string_view s);
std::string Lower(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

// "12px", "1.5em", "10dip", "50%", "9pt", "0", "auto". Percentages only when allowed;
// unitless numbers only when zero. Nothing for anything else.
std::optional<Length> ParseLength(std::string_view text, const UnitContext& units, bool allowPercent = true,
                                  bool allowAuto = true);
// A plain number ("1.5").
std::optional<float> ParseNumber(std::string_view text);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb()", "rgba()", "hsl()" and the common names;
// "currentcolor" gives `current`.
std::optional<Color> ParseColor(std::string_view text, Color current = Color::Rgb(0, 0, 0));

// "linear-gradient(...)" with an angle or "to <side>" and colour stops.
std::optional<LinearGradient> ParseLinearGradient(std::string_view text, Color current);

// The URL inside "url(...)", without quotes; nothing when text is no url().
std::optional<std::string> ParseUrl(std::string_view text);

// UTF-8 to UTF-16 and back (values and attributes are UTF-8).
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace UiEngine::style
