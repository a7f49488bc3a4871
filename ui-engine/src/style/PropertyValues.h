// Readers of single properties' value texts, for the computation of a style: keywords by
// table, border widths and styles, font weights, sizes and families, cursors, shadows,
// background positions and alignment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "style/ComputedStyle.h"

namespace UiEngine::style {

// The keyword of a value text, lower-case; empty for none.
std::string Key(const SpecifiedValue* v);

// The value of the table's entry for text, into out; false when no entry names it.
template <class E, std::size_t N>
bool Keyword(const std::string& text, const std::pair<const char*, E> (&table)[N], E& out) {
  for (const auto& entry : table)
    if (text == entry.first) {
      out = entry.second;
      return true;
    }
  return false;
}

float BorderWidthValue(const std::string& text, const UnitContext& u);
BorderStyle BorderStyleValue(const std::string& text);
int FontWeightValue(const std::string& text, int parentWeight);
std::optional<float> FontSizeValue(const std::string& text, float parentSize, const UnitContext& u);
std::vector<std::wstring> FontFamilies(const std::string& text);
// A url() list ends in a keyword: the last one known.
Cursor CursorValue(const std::string& text);
std::vector<ShadowSpec> ShadowValue(const std::string& text, const UnitContext& u, Color current);
// Sets the background position fields of cs; leaves them for a text that is no position.
void BackgroundPositionValue(const std::string& text, const UnitContext& u, ComputedStyle& cs);
FlexAlign AlignValue(const std::string& text, FlexAlign fallback);

}  // namespace UiEngine::style
