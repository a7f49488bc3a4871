// Colours and transform lists of SVG attributes.
#include "image/Svg.h"
#include "image/SvgGrammar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace UiEngine {
namespace Svg {

namespace {

// The colour is held as 0xRRGGBB without alpha; ParseColor adds full alpha when a name matches.
struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};
// Searched from start to end without regard to case, so the order is free. A name that is absent
// makes ParseColor fail.
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"black", 0x000000}, {"blue", 0x0000FF}, {"brown", 0xA52A2A},
    {"chocolate", 0xD2691E}, {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkorange", 0xFF8C00}, {"darkred", 0x8B0000},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lightblue", 0xADD8E6}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"purple", 0x800080}, {"red", 0xFF0000}, {"royalblue", 0x4169E1}, {"salmon", 0xFA8072},
    {"seagreen", 0x2E8B57}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// The value of one hex digit in either case, or -1 for any other character.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Writes out only when a colour was read: on failure, and for "none", it keeps the caller's value.
// "none" therefore returns true with isNone set, and callers must look at isNone before using out.
bool ParseColor(std::string_view text, Color& out, bool& isNone) {
  text = Trim(text);
  isNone = false;
  if (text.empty()) return false;
  if (EqualsNoCase(text, "none")) {
    isNone = true;
    return true;
  }
  if (EqualsNoCase(text, "transparent")) {
    out = Color{};
    return true;
  }
  // No inherited colour is passed in, so the keyword gives plain black.
  if (EqualsNoCase(text, "currentColor")) {
    out = Color::Rgb(0, 0, 0);
    return true;
  }
  if (text[0] == '#') {
    std::string_view h = text.substr(1);
    // Every digit is checked before the lambdas run, since they would work a -1 from Hex into the
    // colour.
    for (char c : h)
      if (Hex(c) < 0) return false;
    // A pair of digits makes one byte: "80" gives 8 * 16 + 0 = 128.
    auto two = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 16 + Hex(h[i + 1])); };
    // Multiplying by 17 repeats a single digit, so "f" gives 255 and "8" gives 136, the same as
    // "88".
    auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 17); };
    switch (h.size()) {
      case 3: out = Color::Rgb(one(0), one(1), one(2)); return true;
      // Alpha is written last in the text but is the first argument of Argb; the eight digit form
      // is reordered the same way.
      case 4: out = Color::Argb(one(3), one(0), one(1), one(2)); return true;
      case 6: out = Color::Rgb(two(0), two(2), two(4)); return true;
      case 8: out = Color::Argb(two(6), two(0), two(2), two(4)); return true;
      default: return false;
    }
  }
  const std::size_t paren = text.find('(');
  if (paren != std::string_view::npos) {
    std::string_view fn = Trim(text.substr(0, paren));
    if (!EqualsNoCase(fn, "rgb") && !EqualsNoCase(fn, "rgba")) return false;
    // The bracket must be the last character, which also keeps the length below from going under
    // zero. "rgb(1,2,3)" has 10 characters with the bracket at 3, leaving the 5 of "1,2,3".
    if (text.back() != ')') return false;
    std::string_view args = text.substr(paren + 1, text.size() - paren - 2);
    Scanner s(args);
    // Alpha starts at 1, so rgb and rgba alike accept three or four values.
    double v[4] = {0, 0, 0, 1};
    int count = 0;
    while (count < 4) {
      s.SkipSpaces();
      if (s.AtEnd()) break;
      if (!s.Number(v[count])) return false;
      if (s.Peek() == '%') {
        s.Advance();
        // Colour percentages are taken of 255 and alpha of 1: 50% becomes 127.5 for red and 0.5
        // for alpha, and both end up as 128.
        v[count] = count < 3 ? v[count] * 255 / 100 : v[count] / 100;
      }
      ++count;
      s.SkipSpaces();
      if (s.Peek() == ',' || s.Peek() == '/') s.Advance();
    }
    s.SkipSpaces();
    // Too few values fail, and so does text left over after the fourth.
    if (count < 3 || !s.AtEnd()) return false;
    // Clamped before the cast, which would otherwise wrap: 300 becomes 255 and -5 becomes 0.
    auto ch = [](double x) { return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 255.0))); };
    out = Color::Argb(ch(v[3] * 255), ch(v[0]), ch(v[1]), ch(v[2]));
    return true;
  }
  for (const NamedColor& n : kNamedColors) {
    if (EqualsNoCase(text, n.name)) {
      out = Color{0xFF000000u | n.rgb};
      return true;
    }
  }
  return false;
}

// Reads functions one after another and multiplies them into result. out is written only when the
// whole list parsed, so a bad entry at the end discards the earlier ones too. An empty list
// succeeds.
bool ParseTransform(std::string_view text, Affine& out) {
  Affine result;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ',')) ++pos;
    if (pos >= text.size()) break;
    std::size_t nameEnd = pos;
    while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
    std::string_view name = text.substr(pos, nameEnd - pos);
    std::size_t open = nameEnd;
    while (open < text.size() && IsSpace(text[open])) ++open;
    // A function is a run of letters, optional spaces and an opening bracket; anything else
    // rejects the list.
    if (name.empty() || open >= text.size() || text[open] != '(') return false;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) return false;
    Scanner s(text.substr(open + 1, close - open - 1));
    double v[6];
    int n = 0;
    // Stops at six values or at the first text that is no number. Whatever remains is caught by
    // the AtEnd test after the loop.
    while (n < 6) {
      s.SkipSeparator();
      if (s.AtEnd() || !s.Number(v[n])) break;
      ++n;
    }
    s.SkipSeparator();
    if (!s.AtEnd()) return false;
    Affine t;
    // Names match with exact case, unlike colours. Each branch tests n before it reads v, because
    // entries from n upwards were never set.
    if (name == "matrix" && n == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t = Affine::Translate(v[0], n == 2 ? v[1] : 0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      // A single factor scales both axes, whereas a single translate value leaves y at 0.
      t = Affine::Scale(v[0], n == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double a = v[0] * kPi / 180, c = std::cos(a), si = std::sin(a);
      t = {c, si, -si, c, 0, 0};
      // With a centre given, it is moved to the origin, turned about and moved back, so that point
      // stays in place.
      if (n == 3) t = Affine::Translate(v[1], v[2]) * t * Affine::Translate(-v[1], -v[2]);
    } else if (name == "skewX" && n == 1) {
      t = {1, 0, std::tan(v[0] * kPi / 180), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
      t = {1, std::tan(v[0] * kPi / 180), 0, 1, 0, 0};
    } else {
      return false;
    }
    // Multiplying on the right makes the last function in the text act on points first:
    // "translate(10,0) scale(2)" takes x = 3 to 6 and then to 16.
    result = result * t;
    pos = close + 1;
  }
  out = result;
  return true;
}

}  // namespace Svg
}  // namespace UiEngine
