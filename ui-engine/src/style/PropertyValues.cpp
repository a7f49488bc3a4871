/*
 * Turns the text of one CSS property at a time into the number, enum or list a computed style
 * holds. Keyword texts are compared exactly, in lower case, the form that Key produces from a
 * specified value. Anything that is not a keyword goes on to the shared length, number and colour
 * parsers, with lengths resolved through the caller's UnitContext. Text that cannot be read gives
 * a fallback, an empty result or an untouched target instead of an error. Apart from constant
 * lookup tables, the functions share no state.
 */
#include "style/PropertyValues.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::style {

namespace {

// Strips one pair of quotes only when both ends carry the same mark, so a lone quote character
// stays in the name.
std::wstring Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return Widen(s);
}

}  // namespace

// A missing value gives an empty string, which matches no keyword, so callers need no null check
// of their own.
std::string Key(const SpecifiedValue* v) { return v ? Lower(Trim(v->text)) : std::string(); }

// Keywords scale with dipScale and round to whole pixels: at 1.25, medium is 3.75 and becomes 4.
// Percentages, auto and unreadable text give 0.
float BorderWidthValue(const std::string& text, const UnitContext& u) {
  if (text == "thin") return std::max(1.0f, std::round(u.dipScale));
  if (text == "medium") return std::round(3 * u.dipScale);
  if (text == "thick") return std::round(5 * u.dipScale);
  auto l = ParseLength(text, u, false, false);
  if (!l) return 0;
  // Negative widths collapse to 0 before the one-pixel minimum, so that only widths above zero are
  // raised.
  float w = std::max(0.0f, l->value);
  // Thin borders stay at least one device pixel, like every other engine draws them.
  if (w > 0 && w < 1) w = 1;
  return w;
}

BorderStyle BorderStyleValue(const std::string& text) {
  // The double and three-dimensional styles share Solid; unknown names fall through to None.
  if (text == "solid" || text == "double" || text == "groove" || text == "ridge" || text == "inset" ||
      text == "outset")
    return BorderStyle::Solid;
  if (text == "dashed") return BorderStyle::Dashed;
  if (text == "dotted") return BorderStyle::Dotted;
  return BorderStyle::None;
}

int FontWeightValue(const std::string& text, int parentWeight) {
  if (text == "normal") return 400;
  if (text == "bold") return 700;
  // The relative keywords step from the parent's weight: bolder turns 300 into 400, 400 into 700
  // and 600 into 900.
  if (text == "bolder") return parentWeight < 400 ? 400 : parentWeight < 600 ? 700 : 900;
  // In the other direction, lighter turns 900 into 700, 700 into 400 and 500 into 100.
  if (text == "lighter") return parentWeight < 600 ? 100 : parentWeight < 800 ? 400 : 700;
  if (auto n = ParseNumber(text)) return std::clamp(static_cast<int>(std::lround(*n)), 1, 1000);
  return parentWeight;
}

// Gives nullopt for unreadable text, leaving the choice of a fallback to the caller.
std::optional<float> FontSizeValue(const std::string& text, float parentSize, const UnitContext& u) {
  static const std::pair<const char*, float> keywords[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24}, {"xx-large", 32}};
  for (const auto& k : keywords)
    if (text == k.first) return k.second * u.dipScale;
  if (text == "larger") return parentSize * 1.2f;
  if (text == "smaller") return parentSize / 1.2f;
  UnitContext parentUnits = u;
  parentUnits.fontSize = parentSize;  // em in font-size means the parent's size
  auto l = ParseLength(text, parentUnits, true, false);
  if (!l) return std::nullopt;
  // Percentages are taken from the parent's size too: 150% of 16 is 24.
  float v = l->IsPercent() ? parentSize * l->value / 100.0f : l->value;
  return std::max(0.0f, v);
}

std::vector<std::wstring> FontFamilies(const std::string& text) {
  std::vector<std::wstring> out;
  // Splitting respects quotes, so a comma inside a quoted family name does not cut it in two.
  for (auto part : SplitCommas(text)) {
    std::wstring name = Unquote(part);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

Cursor CursorValue(const std::string& text) {
  static const std::pair<const char*, Cursor> table[] = {
      {"auto", Cursor::Auto},           {"default", Cursor::Default},   {"pointer", Cursor::Pointer},
      {"hand", Cursor::Pointer},        {"text", Cursor::Text},         {"move", Cursor::Move},
      {"not-allowed", Cursor::NotAllowed}, {"no-drop", Cursor::NotAllowed}, {"wait", Cursor::Wait},
      {"progress", Cursor::Progress},   {"crosshair", Cursor::Crosshair}, {"help", Cursor::Help},
      {"ew-resize", Cursor::EwResize},  {"e-resize", Cursor::EwResize}, {"w-resize", Cursor::EwResize},
      {"col-resize", Cursor::EwResize}, {"ns-resize", Cursor::NsResize}, {"n-resize", Cursor::NsResize},
      {"s-resize", Cursor::NsResize},   {"row-resize", Cursor::NsResize}, {"nesw-resize", Cursor::NeswResize},
      {"nwse-resize", Cursor::NwseResize}};
  // A url() list ends in a keyword: take the last one we know.
  Cursor c = Cursor::Auto;
  for (auto part : SplitCommas(text)) {
    // Left uninitialised because it is read only after Keyword has reported a match.
    Cursor k;
    if (Keyword(Lower(part), table, k)) c = k;
  }
  return c;
}

std::vector<ShadowSpec> ShadowValue(const std::string& text, const UnitContext& u, Color current) {
  std::vector<ShadowSpec> out;
  if (text == "none") return out;
  for (auto layer : SplitCommas(text)) {
    ShadowSpec s;
    // The colour when the layer names none: black at alpha 64 of 255, about a quarter opaque.
    s.color = Color::Argb(0x40, 0, 0, 0);
    std::vector<float> lengths;
    bool bad = false;
    // Words may come in any order, and a colour function stays one word. Only the lengths depend
    // on their order: x, y, blur, spread.
    for (auto word : SplitValue(layer)) {
      if (EqualsNoCase(word, "inset")) {
        s.inset = true;
      } else if (auto l = ParseLength(word, u, false, false)) {
        lengths.push_back(l->value);
      } else if (auto c = ParseColor(word, current)) {
        s.color = *c;
      } else {
        bad = true;
      }
    }
    // A layer with an unknown word or fewer than two lengths is dropped alone; the other layers
    // are kept.
    if (bad || lengths.size() < 2) continue;
    s.offsetX = lengths[0];
    s.offsetY = lengths[1];
    if (lengths.size() > 2) s.blur = std::clamp(lengths[2], 0.0f, kMaxShadowBlur);
    if (lengths.size() > 3) s.spread = std::clamp(lengths[3], -kMaxShadowSpread, kMaxShadowSpread);
    out.push_back(s);
  }
  return out;
}

void BackgroundPositionValue(const std::string& text, const UnitContext& u, ComputedStyle& cs) {
  auto words = SplitValue(text);
  if (words.empty()) return;
  // An axis the text does not mention stays centred, so "top" alone gives 50% across and 0% down.
  Length x = Length::Percent(50), y = Length::Percent(50);
  bool xEnd = false, yEnd = false, xSet = false, ySet = false;
  for (std::size_t i = 0; i < words.size();) {
    std::string w = Lower(words[i++]);
    std::optional<Length> offset;
    // Reads the word after a side keyword as its offset and consumes it only if it parses as a
    // length. "right 10px top" gives x = 10px with xEnd set, then y = 0%.
    auto takeOffset = [&] {
      if (i < words.size())
        if (auto l = ParseLength(words[i], u, true, false)) {
          offset = *l;
          ++i;
        }
    };
    if (w == "left" || w == "right") {
      takeOffset();
      xSet = true;
      if (w == "left") x = offset ? *offset : Length::Percent(0);
      else if (offset) { x = *offset; xEnd = true; }
      else x = Length::Percent(100);
    } else if (w == "top" || w == "bottom") {
      takeOffset();
      ySet = true;
      if (w == "top") y = offset ? *offset : Length::Percent(0);
      else if (offset) { y = *offset; yEnd = true; }
      else y = Length::Percent(100);
    } else if (w == "center") {
      // Both center and a bare length fill x first and y once x is set.
      if (!xSet) { x = Length::Percent(50); xSet = true; }
      else { y = Length::Percent(50); ySet = true; }
    } else if (auto l = ParseLength(w, u, true, false)) {
      if (!xSet) { x = *l; xSet = true; }
      else { y = *l; ySet = true; }
    } else {
      return;
    }
  }
  // The fields are written only after all words have been read, so an early return leaves cs as it
  // was.
  cs.backgroundPositionX = x;
  cs.backgroundPositionY = y;
  cs.backgroundPositionXEnd = xEnd;
  cs.backgroundPositionYEnd = yEnd;
}

// Unknown text gives the caller's fallback; matching is exact, including the single space in
// "first baseline".
FlexAlign AlignValue(const std::string& text, FlexAlign fallback) {
  static const std::pair<const char*, FlexAlign> table[] = {
      {"auto", FlexAlign::Auto},         {"stretch", FlexAlign::Stretch},   {"normal", FlexAlign::Stretch},
      {"flex-start", FlexAlign::FlexStart}, {"start", FlexAlign::FlexStart}, {"self-start", FlexAlign::FlexStart},
      {"flex-end", FlexAlign::FlexEnd},  {"end", FlexAlign::FlexEnd},       {"self-end", FlexAlign::FlexEnd},
      {"center", FlexAlign::Center},     {"baseline", FlexAlign::Baseline}, {"first baseline", FlexAlign::Baseline}};
  FlexAlign a;
  return Keyword(text, table, a) ? a : fallback;
}

}  // namespace UiEngine::style
