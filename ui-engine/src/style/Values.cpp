/*
 * Holds the low-level parsers for CSS value text: trimming and splitting, numbers, lengths,
 * colours, linear gradients, url() and conversion between UTF-8 and UTF-16. The splitters cut text
 * into views at separators outside quotes and parentheses, and the colour and gradient parsers
 * build on those pieces. Failure is reported as nullopt, so callers can try one reading after
 * another. The functions keep no state between calls; font sizes, viewport and scale come in
 * through UnitContext, and the meaning of currentcolor through an argument. Returned string views
 * point into the caller's text and must not outlive it.
 */
#include "style/Values.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace UiEngine::style {

// Returns a view into the same characters; nothing is copied.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, independent of the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Folds the same letters as Lower but compares in place, without allocating strings.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {
// Cuts text at separators that stand outside quotes and parentheses. Split at blanks, "2px rgba(0,
// 0, 0, 1)" gives two parts, because the blanks inside the function are at depth 1.
template <class Split>
std::vector<std::string_view> SplitTop(std::string_view text, Split isSeparator) {
  std::vector<std::string_view> out;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  // Parts that are empty after trimming are dropped, so runs of blanks or doubled commas yield no
  // empty entries.
  auto flush = [&](std::size_t end) {
    std::string_view part = Trim(text.substr(start, end - start));
    if (!part.empty()) out.push_back(part);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Inside a quoted string only the same quote mark ends it; parentheses and separators there
    // are plain text.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    // The depth never falls below zero, so a stray closing parenthesis does not stop later
    // separators from counting.
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')') depth = std::max(0, depth - 1);
    else if (depth == 0 && isSeparator(c)) {
      flush(i);
      start = i + 1;
    }
  }
  // The last part has no separator after it and has to be flushed here.
  flush(text.size());
  return out;
}
}  // namespace

std::vector<std::string_view> SplitValue(std::string_view text) {
  return SplitTop(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::vector<std::string_view> SplitCommas(std::string_view text) {
  return SplitTop(text, [](char c) { return c == ','; });
}

// Accepts a number only when it fills the whole trimmed text; "12px" is refused.
std::optional<float> ParseNumber(std::string_view text) {
  text = Trim(text);
  // The length limit keeps the copy and its terminator within the 48-byte buffer.
  if (text.empty() || text.size() > 40) return std::nullopt;
  char buf[48];
  // strtod needs a terminated string, which a view does not guarantee, hence the copy.
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  char* end = nullptr;
  double v = std::strtod(buf, &end);
  // strtod also reads words such as "inf" and "nan"; the finite check turns them away.
  if (end != buf + text.size() || !std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}

// Splits the text into a numeric prefix and a unit, then converts to device pixels. Percentages
// stay percentages for the caller to resolve, and are refused where allowPercent is false.
std::optional<Length> ParseLength(std::string_view text, const UnitContext& u, bool allowPercent, bool allowAuto) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::string t = Lower(text);
  // "none" counts as auto so that limits such as max-width, where auto stands for no limit, can
  // use the same reader.
  if (allowAuto && (t == "auto" || t == "none")) return Length::Auto();
  std::size_t i = 0;
  // An "e" belongs to the number only when a digit follows it: "1e3px" reads as 1000 pixels, while
  // "2em" stops before the unit.
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '-' || t[i] == '+' ||
                          (t[i] == 'e' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1])) && i > 0)))
    ++i;
  auto number = ParseNumber(std::string_view(t).substr(0, i));
  if (!number) return std::nullopt;
  float v = *number;
  std::string unit = t.substr(i);
  if (unit.empty()) {
    // Zero is the only number accepted without a unit.
    if (v == 0) return Length::Px(0);
    return std::nullopt;
  }
  // px is already in device pixels and is not scaled; dip and the physical units below are
  // multiplied by dipScale.
  if (unit == "px") return Length::Px(v);
  if (unit == "dip") return Length::Px(v * u.dipScale);
  if (unit == "%") return allowPercent ? std::optional<Length>(Length::Percent(v)) : std::nullopt;
  if (unit == "em") return Length::Px(v * u.fontSize);
  if (unit == "rem") return Length::Px(v * u.rootFontSize);
  if (unit == "ex") return Length::Px(v * u.fontSize * 0.5f);
  // Physical units go through 96 units to the inch: 12pt is 16 pixels at scale 1 and 24 at scale
  // 1.5.
  if (unit == "pt") return Length::Px(v * u.dipScale * 96.0f / 72.0f);
  if (unit == "pc") return Length::Px(v * u.dipScale * 16.0f);
  if (unit == "in") return Length::Px(v * u.dipScale * 96.0f);
  if (unit == "cm") return Length::Px(v * u.dipScale * 96.0f / 2.54f);
  if (unit == "mm") return Length::Px(v * u.dipScale * 96.0f / 25.4f);
  if (unit == "vw") return Length::Px(v * u.viewportWidth / 100.0f);
  if (unit == "vh") return Length::Px(v * u.viewportHeight / 100.0f);
  return std::nullopt;
}

namespace {
// A colour name with its value packed as 0xRRGGBB; there is no alpha byte.
struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};
// Names must be lower-case, since ParseColor compares them with lower-cased text.
const NamedColor kNamedColors[] = {
    {"black", 0x000000},     {"white", 0xFFFFFF},       {"red", 0xFF0000},        {"green", 0x008000},
    {"blue", 0x0000FF},      {"yellow", 0xFFFF00},      {"orange", 0xFFA500},     {"gray", 0x808080},
    {"grey", 0x808080},      {"silver", 0xC0C0C0},      {"maroon", 0x800000},     {"purple", 0x800080},
    {"fuchsia", 0xFF00FF},   {"magenta", 0xFF00FF},     {"lime", 0x00FF00},       {"olive", 0x808000},
    {"navy", 0x000080},      {"teal", 0x008080},        {"aqua", 0x00FFFF},       {"cyan", 0x00FFFF},
    {"darkgray", 0xA9A9A9},  {"darkgrey", 0xA9A9A9},    {"lightgray", 0xD3D3D3},  {"lightgrey", 0xD3D3D3},
    {"dimgray", 0x696969},   {"gainsboro", 0xDCDCDC},   {"whitesmoke", 0xF5F5F5}, {"darkorange", 0xFF8C00},
    {"orangered", 0xFF4500}, {"tomato", 0xFF6347},      {"crimson", 0xDC143C},    {"darkred", 0x8B0000},
    {"gold", 0xFFD700},      {"pink", 0xFFC0CB},        {"brown", 0xA52A2A},      {"darkblue", 0x00008B},
    {"royalblue", 0x4169E1}, {"steelblue", 0x4682B4},   {"dodgerblue", 0x1E90FF}, {"skyblue", 0x87CEEB},
    {"lightblue", 0xADD8E6}, {"darkgreen", 0x006400},   {"seagreen", 0x2E8B57},   {"limegreen", 0x32CD32},
    {"slategray", 0x708090}, {"darkslategray", 0x2F4F4F}, {"lightslategray", 0x778899}, {"beige", 0xF5F5DC},
    {"ivory", 0xFFFFF0},     {"linen", 0xFAF0E6},       {"snow", 0xFFFAFA},       {"aliceblue", 0xF0F8FF},
    {"ghostwhite", 0xF8F8FF}, {"indigo", 0x4B0082},     {"violet", 0xEE82EE},     {"coral", 0xFF7F50},
    {"salmon", 0xFA8072},    {"khaki", 0xF0E68C},       {"tan", 0xD2B48C},        {"chocolate", 0xD2691E},
};

// Returns -1 for a character that is no hex digit; ParseColor checks for this before it does
// arithmetic on the digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clamping comes before the cast so that out-of-range input saturates instead of wrapping: 300
// gives 255. Halves round up, so 127.5 gives 128.
std::uint8_t Clamp255(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// One rgb() component: "128" or "50%".
std::optional<float> Channel(std::string_view part) {
  part = Trim(part);
  if (!part.empty() && part.back() == '%') {
    auto n = ParseNumber(part.substr(0, part.size() - 1));
    if (!n) return std::nullopt;
    // The percentage maps onto 0 to 255; range limits are left to Clamp255.
    return *n * 255.0f / 100.0f;
  }
  return ParseNumber(part);
}

// Reads "50%" and "0.5" as the same fraction. Also used for the saturation and lightness of hsl(),
// which take the same form.
std::optional<float> Alpha(std::string_view part) {
  part = Trim(part);
  if (!part.empty() && part.back() == '%') {
    auto n = ParseNumber(part.substr(0, part.size() - 1));
    if (!n) return std::nullopt;
    return *n / 100.0f;
  }
  return ParseNumber(part);
}

// The arguments of "name(...)", split at commas or blanks (and a "/" before alpha).
std::optional<std::vector<std::string_view>> FunctionArgs(std::string_view text, std::string_view name) {
  // The parenthesis must follow the name directly, so asking for "rgb" does not match "rgba(...)".
  // A null result means another function or none, not bad arguments.
  if (text.size() < name.size() + 2 || !EqualsNoCase(text.substr(0, name.size()), name) ||
      text[name.size()] != '(' || text.back() != ')')
    return std::nullopt;
  std::string_view inner = text.substr(name.size() + 1, text.size() - name.size() - 2);
  std::vector<std::string_view> parts;
  // One comma anywhere selects the comma form. Otherwise blanks separate the arguments and a slash
  // standing as its own word is skipped, so "1 2 3 / 50%" gives four.
  if (inner.find(',') != std::string_view::npos) {
    parts = SplitCommas(inner);
  } else {
    for (auto p : SplitValue(inner))
      if (p != "/") parts.push_back(p);
  }
  return parts;
}

// One channel of the HSL conversion, with t as a position in turns on the colour wheel. The value
// climbs from p to q over the first sixth, holds q up to one half, falls back by two thirds and
// then stays at p. The first two lines wrap t, since callers shift the hue by a third either way.
float HueToRgb(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}
}  // namespace

// Tries hex, the two keywords, rgb(), hsl() and finally the name table. Once a form is recognised,
// bad contents return nullopt at once instead of trying the next form.
std::optional<Color> ParseColor(std::string_view text, Color current) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text[0] == '#') {
    std::string_view h = text.substr(1);
    // Checking all digits first lets the arithmetic below assume values from 0 to 15.
    for (char c : h)
      if (HexDigit(c) < 0) return std::nullopt;
    auto d = [&](std::size_t i) { return HexDigit(h[i]); };
    if (h.size() == 3 || h.size() == 4) {
      // Multiplying by 17 repeats a single digit: 8 becomes 136, which is 0x88, and f becomes 255.
      std::uint8_t a = h.size() == 4 ? static_cast<std::uint8_t>(d(3) * 17) : 255;
      return Color::Argb(a, static_cast<std::uint8_t>(d(0) * 17), static_cast<std::uint8_t>(d(1) * 17),
                         static_cast<std::uint8_t>(d(2) * 17));
    }
    if (h.size() == 6 || h.size() == 8) {
      // Combines two digits, so "80" gives 8 * 16 + 0 = 128.
      auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(d(i) * 16 + d(i + 1)); };
      std::uint8_t a = h.size() == 8 ? byte(6) : 255;
      return Color::Argb(a, byte(0), byte(2), byte(4));
    }
    return std::nullopt;
  }
  std::string lower = Lower(text);
  if (lower == "transparent") return Color::Argb(0, 0, 0, 0);
  if (lower == "currentcolor") return current;
  for (const char* fn : {"rgba", "rgb"}) {
    if (auto args = FunctionArgs(text, fn)) {
      // Both spellings take three or four arguments; without a fourth the colour is opaque.
      if (args->size() != 3 && args->size() != 4) return std::nullopt;
      auto r = Channel((*args)[0]), g = Channel((*args)[1]), b = Channel((*args)[2]);
      std::optional<float> a = args->size() == 4 ? Alpha((*args)[3]) : std::optional<float>(1.0f);
      if (!r || !g || !b || !a) return std::nullopt;
      return Color::Argb(Clamp255(*a * 255.0f), Clamp255(*r), Clamp255(*g), Clamp255(*b));
    }
  }
  for (const char* fn : {"hsla", "hsl"}) {
    if (auto args = FunctionArgs(text, fn)) {
      if (args->size() != 3 && args->size() != 4) return std::nullopt;
      std::string_view hs = Trim((*args)[0]);
      if (hs.size() > 3 && EqualsNoCase(hs.substr(hs.size() - 3), "deg")) hs.remove_suffix(3);
      auto hue = ParseNumber(hs);
      auto s = Alpha((*args)[1]), l = Alpha((*args)[2]);
      std::optional<float> a = args->size() == 4 ? Alpha((*args)[3]) : std::optional<float>(1.0f);
      if (!hue || !s || !l || !a) return std::nullopt;
      // fmod keeps the sign, so a hue of -90 gives -0.25 and the next line moves it to 0.75.
      float h = std::fmod(*hue, 360.0f) / 360.0f;
      if (h < 0) h += 1;
      float sat = std::clamp(*s, 0.0f, 1.0f), lig = std::clamp(*l, 0.0f, 1.0f);
      // q is the highest channel value and p the lowest. Full saturation at lightness 0.5 gives q
      // = 1 and p = 0; with hue 0 that makes pure red.
      float q = lig < 0.5f ? lig * (1 + sat) : lig + sat - lig * sat;
      float p = 2 * lig - q;
      return Color::Argb(Clamp255(*a * 255), Clamp255(HueToRgb(p, q, h + 1.0f / 3) * 255),
                         Clamp255(HueToRgb(p, q, h) * 255), Clamp255(HueToRgb(p, q, h - 1.0f / 3) * 255));
    }
  }
  for (const auto& n : kNamedColors)
    if (lower == n.name)
      return Color::Rgb(static_cast<std::uint8_t>(n.rgb >> 16), static_cast<std::uint8_t>(n.rgb >> 8),
                        static_cast<std::uint8_t>(n.rgb));
  return std::nullopt;
}

// Reads an optional direction followed by colour stops. One unreadable colour rejects the whole
// gradient.
std::optional<LinearGradient> ParseLinearGradient(std::string_view text, Color current) {
  text = Trim(text);
  const std::string_view name = "linear-gradient(";
  if (text.size() < name.size() + 1 || !EqualsNoCase(text.substr(0, name.size()), name) || text.back() != ')')
    return std::nullopt;
  auto parts = SplitCommas(text.substr(name.size(), text.size() - name.size() - 1));
  if (parts.empty()) return std::nullopt;
  LinearGradient g;
  std::size_t first = 0;
  std::string head = Lower(parts[0]);
  if (head.rfind("to ", 0) == 0) {
    bool top = head.find("top") != std::string::npos, bottom = head.find("bottom") != std::string::npos;
    bool left = head.find("left") != std::string::npos, right = head.find("right") != std::string::npos;
    float angle = 180;
    // Corners are tested before single sides because "to top right" contains "top" as well. "to
    // bottom" matches none of the branches and keeps the initial 180.
    if (top && right) angle = 45;
    else if (bottom && right) angle = 135;
    else if (bottom && left) angle = 225;
    else if (top && left) angle = 315;
    else if (top) angle = 0;
    else if (right) angle = 90;
    else if (left) angle = 270;
    g.angleDegrees = angle;
    first = 1;
  } else if (head.size() > 3 && head.compare(head.size() - 3, 3, "deg") == 0) {
    // If the number does not parse, first stays 0 and the part is then tried as a colour stop.
    if (auto a = ParseNumber(std::string_view(head).substr(0, head.size() - 3))) {
      g.angleDegrees = *a;
      first = 1;
    }
  } else if (head.size() > 4 && head.compare(head.size() - 4, 4, "turn") == 0) {
    if (auto a = ParseNumber(std::string_view(head).substr(0, head.size() - 4))) {
      g.angleDegrees = *a * 360;
      first = 1;
    }
  }
  // Runs parallel to g.stops and remembers which stops had no position; the offsets in g.stops are
  // placeholders until the last loop.
  std::vector<std::optional<float>> offsets;
  for (std::size_t i = first; i < parts.size(); ++i) {
    auto words = SplitValue(parts[i]);
    if (words.empty()) return std::nullopt;
    auto c = ParseColor(words[0], current);
    if (!c) return std::nullopt;
    std::optional<float> offset;
    if (words.size() > 1 && !words[1].empty() && words[1].back() == '%')
      if (auto n = ParseNumber(words[1].substr(0, words[1].size() - 1))) offset = *n / 100.0f;
    g.stops.push_back({0, *c});
    offsets.push_back(offset);
  }
  if (g.stops.empty()) return std::nullopt;
  // A single colour is doubled into a flat fill, and offsets has to grow with it to stay parallel.
  if (g.stops.size() == 1) g.stops.push_back(g.stops[0]);
  if (offsets.size() == 1) offsets.push_back(std::nullopt);
  // Stops without a position are spread evenly between their neighbours.
  if (!offsets.front()) offsets.front() = 0.0f;
  // With both ends set, the search below for the next known offset is sure to stop inside the
  // vector.
  if (!offsets.back()) offsets.back() = 1.0f;
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i]) continue;
    std::size_t j = i;
    while (!offsets[j]) ++j;
    float a = *offsets[i - 1], b = *offsets[j];
    // For offsets 0, unset, unset, 0.9 the gap runs from i = 1 to j = 3, and the two stops get 0.3
    // and 0.6.
    for (std::size_t k = i; k < j; ++k) offsets[k] = a + (b - a) * (k - i + 1) / static_cast<float>(j - i + 1);
  }
  float last = 0;
  for (std::size_t i = 0; i < g.stops.size(); ++i) {
    // The running maximum keeps offsets from going backwards: 60% followed by 30% gives 0.6 twice.
    last = std::max(last, *offsets[i]);
    g.stops[i].offset = std::clamp(last, 0.0f, 1.0f);
  }
  return g;
}

// Returns the address without its url() wrapper and quotes; unquoted contents are returned as
// written, without unescaping.
std::optional<std::string> ParseUrl(std::string_view text) {
  text = Trim(text);
  if (text.size() < 5 || !EqualsNoCase(text.substr(0, 4), "url(") || text.back() != ')') return std::nullopt;
  std::string_view inner = Trim(text.substr(4, text.size() - 5));
  if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front()) {
    inner = inner.substr(1, inner.size() - 2);
    // The cascade writes a resolved URL quoted, with its quotes and backslashes escaped.
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
      // Skips the backslash and keeps the character after it; a backslash at the very end has
      // nothing to escape and is kept.
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      out.push_back(inner[i]);
    }
    return out;
  }
  return std::string(inner);
}

// The first call measures and the second fills the string. Passing the explicit length means the
// view needs no terminator, and none is counted in the result. Empty input returns early because
// the Windows call treats a length of zero as an error.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The reverse of Widen, with the same two calls. The last two arguments must be null, as Windows
// accepts no replacement character for UTF-8.
std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace UiEngine::style
