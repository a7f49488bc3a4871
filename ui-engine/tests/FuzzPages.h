// Generated pages for the fuzz tests: trees of the tags the engine knows (and some it does
// not), attributes, text in many scripts, and style sheets of random rules over every
// property the cascade resolves, with values pushed to their extremes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace FuzzPages {

// Pictures the generated pages refer to; a loader serves them by these names.
inline const std::vector<std::string>& ImageNames() {
  // Picture() and Element() both draw from this list, so a name added here turns up in style
  // sheets as url(...) and in markup as src. Being static, the list outlives the reference that
  // Pick() hands back from it.
  static const std::vector<std::string> names = {"img/a.png",  "img/b.svg", "img/c.bmp",   "img/d.gif",
                                                 "img/e.jpg",  "img/tall.png", "img/broken.png", "img/missing.png"};
  return names;
}

// Builds text from the outside in: Page() joins a Sheet() and a Fragment(), which call down
// through rules and elements to single values, with the choices drawn from one shared random
// engine. Selectors and elements use the same small pools, classes c0 to c11 and ids i0 to i19, so
// that generated rules have a fair chance of matching generated elements. Adding an option or a
// draw anywhere changes the text that a given seed produces from there on.
class Generator {
 public:
  explicit Generator(std::mt19937& r) : r_(r) {}

  // Rules under `scope` (empty: anywhere in the page).
  std::string Sheet(std::size_t bytes, const std::string& scope = "") {
    std::string out;
    while (out.size() < bytes) {
      // Ten of the twelve values fall to the default, so plain rules make up most of the sheet.
      // The size is tested before each rule, so the result runs over bytes by part of the last
      // rule, and 0 bytes gives an empty sheet.
      switch (r_() % 12) {
        case 0: out += "@media screen { " + Rule(scope) + " }\n"; break;
        // The name comes from the same Family() that declarations use, so a rule can ask for a
        // face declared here. The weights include a range and a number far beyond the 1000 at
        // which CSS stops.
        case 1: out += "@font-face { font-family: " + Family() + "; src: url(fonts/" + Pick({"a.ttf", "b.ttf", "none.ttf"}) + "); font-weight: " + Pick({"400", "bold", "100 900", "1e9"}) + " }\n"; break;
        default: out += Rule(scope) + "\n"; break;
      }
    }
    return out;
  }

  std::string Rule(const std::string& scope) {
    std::string selectors;
    const int n = 1 + static_cast<int>(r_() % 3);
    // The scope is repeated for each selector because a comma starts a fresh one: with scope ".x"
    // and two selectors the result is ".x div, .x .c3 { ... }". Prefixed once, the second would
    // match outside the scope.
    for (int i = 0; i < n; ++i) selectors += (i ? ", " : "") + (scope.empty() ? "" : scope + " ") + Selector();
    return selectors + " { " + Declarations(1 + static_cast<int>(r_() % 8)) + " }";
  }

  std::string Selector() {
    std::string s;
    const int parts = 1 + static_cast<int>(r_() % 3);
    for (int i = 0; i < parts; ++i) {
      if (i) s += Pick({" ", " > ", " + ", " ~ "});
      switch (r_() % 7) {
        case 0: s += "*"; break;
        case 1: s += "." + ClassName(); break;
        case 2: s += "#i" + std::to_string(r_() % 20); break;
        // The names are ones that Element() writes, as in title=x or data-x="a b", so the plain
        // presence test, =x and ~=a can succeed as well as fail.
        case 3: s += "[" + Pick({"title", "data-x", "type", "value"}) + Pick({"", "=x", "~=a", "^=\"\"", "*=b"}) + "]"; break;
        default: s += Tag(); break;
      }
      // Drawn for each part, not once at the end, so a state can sit in the middle of a selector,
      // as in "div:hover > .c3".
      if (r_() % 4 == 0) s += Pick({":hover", ":active", ":focus", ":disabled", ":checked", ":first-child", ":last-child"});
    }
    return s;
  }

  std::string Declarations(int count) {
    std::string out;
    // Each declaration closes with its own semicolon, so the result fits between the braces of a
    // rule as well as inside a style attribute.
    for (int i = 0; i < count; ++i) out += Declaration() + (r_() % 8 == 0 ? " !important; " : "; ");
    return out;
  }

  std::string Declaration() {
    // The number of case labels sets the weight: box sizes hold three of the forty values, most
    // other groups one or two. Property and value are picked independently, so pairs that CSS does
    // not allow, such as "text-align: uppercase", come up too and have to be survived.
    switch (r_() % 40) {
      case 0: case 1: case 2: return Pick({"width", "height", "min-width", "min-height", "max-width", "max-height"}) + ": " + Length();
      // Up to four values, the most a margin or padding shorthand takes; a single side such as
      // margin-left can get four as well, which is invalid.
      case 3: case 4: return Pick({"margin", "padding", "margin-left", "margin-top", "padding-right", "padding-bottom", "inset", "gap"}) + ": " + Lengths(1 + r_() % 4);
      case 5: case 6: return Pick({"top", "left", "right", "bottom"}) + ": " + Length();
      case 7: return "position: " + Pick({"static", "relative", "absolute", "fixed", "sticky"});
      case 8: case 9: return "display: " + Pick({"block", "inline", "inline-block", "flex", "inline-flex", "none", "list-item", "table-cell", "contents", "grid"});
      case 10: return Pick({"border", "border-top", "border-left", "outline"}) + ": " + Length() + " " + Pick({"solid", "dashed", "dotted", "double", "none", "groove"}) + " " + Colour();
      case 11: return Pick({"border-width", "border-right-width", "outline-width", "outline-offset"}) + ": " + Lengths(1 + r_() % 4);
      case 12: return Pick({"border-style", "border-bottom-style", "outline-style"}) + ": " + Pick({"solid", "dashed", "dotted", "none", "inset"});
      case 13: return Pick({"border-radius", "border-top-left-radius", "border-bottom-right-radius"}) + ": " + Lengths(1 + r_() % 4) + (r_() % 3 == 0 ? " / " + Lengths(1 + r_() % 2) : "");
      case 14: case 15: return "box-shadow: " + Shadows();
      case 16: return Pick({"color", "background-color", "border-color", "outline-color"}) + ": " + Colour();
      case 17: case 18: return "background-image: " + Picture();
      case 19: return "background: " + Colour() + " " + Picture() + " " + Pick({"repeat", "no-repeat", "repeat-x", "repeat-y", "space"}) + " " + Length() + " " + Length();
      case 20: return "background-position: " + Pick({"", "left ", "right ", "center ", "bottom "}) + Length() + " " + Pick({"", "top ", "bottom "}) + Length();
      case 21: return "background-size: " + Pick({"cover", "contain", "auto"}) + " " + (r_() % 2 ? Length() + " " + Length() : "");
      case 22: return "background-repeat: " + Pick({"repeat", "no-repeat", "repeat-x", "repeat-y", "round"});
      case 23: return "opacity: " + Fuzz::ExtremeNumber(r_) + Pick({"", "", "%"});
      case 24: case 25: return Pick({"overflow", "overflow-x", "overflow-y"}) + ": " + Pick({"visible", "hidden", "auto", "scroll", "clip"});
      // Length() is listed twice to give it two chances in six. Both calls run before Pick()
      // chooses, so they advance the random engine even when a keyword wins.
      case 26: return "font-size: " + Pick({Length(), "small", "larger", "smaller", "xx-large", Length()});
      case 27: return "font-family: " + Family() + ", " + Family();
      case 28: return "font: " + Pick({"", "italic ", "bold ", "300 "}) + Length() + "/" + Pick({"1", "normal", Fuzz::ExtremeNumber(r_), Length()}) + " " + Family();
      case 29: return Pick({"font-weight", "font-style"}) + ": " + Pick({"bold", "100", "900", "italic", "oblique", "bolder", "lighter", Fuzz::ExtremeNumber(r_)});
      case 30: return "line-height: " + Pick({Fuzz::ExtremeNumber(r_), Length(), "normal"});
      case 31: return "white-space: " + Pick({"normal", "nowrap", "pre", "pre-wrap", "pre-line", "break-spaces"});
      case 32: return Pick({"text-transform", "text-decoration", "text-align", "text-overflow", "vertical-align"}) + ": " +
                      Pick({"uppercase", "lowercase", "capitalize", "underline", "line-through overline underline", "center", "right", "justify", "ellipsis", "middle", "sub", "super", "text-top", Length()});
      case 33: return "letter-spacing: " + Length();
      case 34: return "flex: " + Pick({"1", "none", "auto", Fuzz::ExtremeNumber(r_) + " " + Fuzz::ExtremeNumber(r_) + " " + Length()});
      case 35: return Pick({"flex-direction", "flex-wrap", "flex-flow"}) + ": " + Pick({"row", "column", "row-reverse", "column-reverse", "wrap", "nowrap", "wrap-reverse", "column wrap"});
      case 36: return Pick({"justify-content", "align-items", "align-self"}) + ": " + Pick({"center", "flex-end", "space-between", "space-around", "space-evenly", "stretch", "baseline", "flex-start"});
      case 37: return Pick({"flex-grow", "flex-shrink", "z-index"}) + ": " + Fuzz::ExtremeNumber(r_);
      case 38: return Pick({"flex-basis", "row-gap", "column-gap", "scrollbar-width"}) + ": " + Pick({Length(), "thin", "none", "content"});
      default: return Pick({"visibility: hidden", "visibility: collapse", "box-sizing: border-box", "cursor: pointer",
                            "scrollbar-color: " + Colour() + " " + Colour(), "content: 'x'", "color: inherit", "margin: auto",
                            "width: inherit", "font-size: initial", "unknown-property: 1px", "width: calc(100% - 10px)"});
    }
  }

  std::string Length() {
    switch (r_() % 10) {
      case 0: return Pick({"auto", "none", "0", "inherit", "initial", "thin", "thick", "medium"});
      // Repeated units are weights: px has three of the nineteen places and % two. The empty unit
      // leaves a bare number, and the number itself may be no number at all, giving values such as
      // "nanpx" or "1e30vw".
      default: return Fuzz::ExtremeNumber(r_) + Pick({"px", "px", "px", "%", "%", "em", "rem", "vw", "vh", "pt", "dip", "in", "cm", "mm", "ex", "pc", "", "PX", "q"});
    }
  }
  std::string Lengths(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + Length();
    return out;
  }

  std::string Colour() {
    switch (r_() % 6) {
      case 0: return Pick({"red", "transparent", "currentcolor", "white", "black", "rebeccapurple", "nocolour"});
      case 1: {
        // The closing g is not a hex digit, so some colours are malformed. The index runs over
        // sizeof(hex) - 1, which leaves out the terminating zero.
        static const char hex[] = "0123456789abcdefABCDEFg";
        std::string s = "#";
        // CSS accepts 3, 4, 6 and 8 digits; 1, 5 and 9 test the refusal.
        const std::size_t n = PickSize({3, 4, 6, 8, 1, 5, 9});
        for (std::size_t i = 0; i < n; ++i) s += hex[r_() % (sizeof(hex) - 1)];
        return s;
      }
      case 2: return "rgba(" + Fuzz::ExtremeNumber(r_) + ", " + Fuzz::ExtremeNumber(r_) + ", " + Fuzz::ExtremeNumber(r_) + ", " + Fuzz::ExtremeNumber(r_) + ")";
      case 3: return "hsl(" + Fuzz::ExtremeNumber(r_) + Pick({"", "deg", "turn"}) + ", " + Fuzz::ExtremeNumber(r_) + "%, " + Fuzz::ExtremeNumber(r_) + "%)";
      case 4: return "rgb(" + std::to_string(r_() % 256) + " " + std::to_string(r_() % 256) + " " + std::to_string(r_() % 256) + Pick({"", " / 50%", " / 0.3"}) + ")";
      // Six decimal digits, from 100000 to 999999, are also six hex digits, so this branch gives a
      // well-formed colour each time.
      default: return "#" + std::to_string(100000 + r_() % 900000);
    }
  }

  std::string Gradient() {
    std::string g = "linear-gradient(";
    // Half the gradients name a side, a quarter give an angle and a quarter go straight to the
    // stops.
    if (r_() % 2) g += Pick({"to right, ", "to bottom left, ", "to top, "});
    else if (r_() % 2) g += Fuzz::ExtremeNumber(r_) + Pick({"deg", "rad", "turn", "grad", ""}) + ", ";
    // Usually 0 to 5 stops, but one time in eight the limit is 300, for up to 299. Zero stops
    // leaves "linear-gradient()" or a trailing comma, which are malformed on purpose of the range,
    // since CSS needs at least one stop.
    const int stops = static_cast<int>(r_() % (r_() % 8 == 0 ? 300 : 6));
    for (int i = 0; i < stops; ++i) g += (i ? ", " : "") + Colour() + (r_() % 2 ? " " + Length() : "");
    return g + ")";
  }

  std::string Picture() {
    switch (r_() % 4) {
      case 0: return Gradient();
      case 1: return "none";
      default: return "url(" + Pick(ImageNames()) + ")";
    }
  }

  std::string Shadows() {
    std::string out;
    // One to three layers as a rule; one time in ten the limit rises to 40.
    const int layers = 1 + static_cast<int>(r_() % (r_() % 10 == 0 ? 40 : 3));
    for (int i = 0; i < layers; ++i) {
      out += i ? ", " : "";
      if (r_() % 4 == 0) out += "inset ";
      // Two to four lengths: the two offsets, then an optional blur and spread.
      out += Lengths(2 + r_() % 3) + " " + Colour();
    }
    return out;
  }

  std::string Family() {
    // The last entry is a name of 300 letters, for code that copies family names into buffers of a
    // fixed size.
    return Pick({"Roboto", "\"Roboto\"", "sans-serif", "serif", "monospace", "Fuzz Face", "'NoSuchFont'", "\"\"",
                 "Segoe UI", "Arial", std::string(300, 'F')});
  }

  std::string Tag() {
    return Pick({"div", "div", "p", "span", "span", "b", "i", "a", "img", "button", "select", "option", "br", "h1",
                 "ul", "li", "label", "pre", "strong", "section", "x-custom", "table", "td"});
  }

  std::string ClassName() { return "c" + std::to_string(r_() % 12); }

  std::string Text() {
    switch (r_() % 12) {
      case 0: return "Tessary Kaleon 12 found: ";
      // Repeats a single letter 1 to 200 times, which leaves no space to break the line at.
      case 1: return std::string(1 + r_() % 200, "abcdefghij"[r_() % 10]);  // one long word
      case 2: return "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A ";
      // Mixes valid references with an unknown name, a zero, a lone surrogate (D800) and a code
      // point above FFFF, which takes two UTF-16 units.
      case 3: return "&nbsp;&amp;&lt;&#x41;&#128512;&#0;&#xD800;&unknown; ";
      case 4: return "  \n\t  spaced   out\n\n";
      case 5: return "a\xCC\x81\xE2\x80\x8B\xE2\x80\x8F\xEF\xBB\xBFz ";  // combining, zero-width, marks
      case 6: return "C:\\Program Files (x86)\\Tessary\\Kaleon 12\\Modules\\file.dll ";
      default: return "word" + std::to_string(r_() % 100) + " ";
    }
  }

  // Elements until about `bytes`, nested at most maxDepth.
  std::string Fragment(std::size_t bytes, int maxDepth) {
    std::string out;
    while (out.size() < bytes) Element(out, bytes, maxDepth);
    return out;
  }

  // A whole page: a sheet in the head and a body of generated content.
  std::string Page(std::size_t bytes, int maxDepth, const std::string& scope = "") {
    std::string page = "<!DOCTYPE html><html><head><meta charset=utf-8><style>";
    // Half the budget goes to the sheet and half to the body: 4000 bytes means about 2000 each,
    // plus the fixed markup and what each half runs over.
    page += Sheet(bytes / 2, scope);
    page += "</style></head><body>";
    page += Fragment(bytes / 2, maxDepth);
    return page + "</body></html>";
  }

  // n elements nested in each other, each with a style of its own.
  std::string Nested(int depth) {
    std::string open, close;
    // A loop rather than recursion, so the depth asked for costs this code no stack. Closing tags
    // are put in front of the earlier ones to come out in reverse order: a div and then a span
    // give "</span></div>". A depth of 0 returns a piece of text alone.
    for (int i = 0; i < depth; ++i) {
      const std::string tag = Pick({"div", "span", "p", "b", "section"});
      open += "<" + tag + " class=" + ClassName() + " style=\"" + Declarations(1 + r_() % 3) + "\">" + (r_() % 4 ? "" : Text());
      close = "</" + tag + ">" + close;
    }
    return open + Text() + close;
  }

  // The list must not be empty, as its size is the divisor. The string is returned by value
  // because the list's storage ends with the call.
  std::string Pick(std::initializer_list<std::string> options) { return *(options.begin() + r_() % options.size()); }
  std::size_t PickSize(std::initializer_list<std::size_t> options) { return *(options.begin() + r_() % options.size()); }
  const std::string& Pick(const std::vector<std::string>& options) { return options[r_() % options.size()]; }

 private:
  void Element(std::string& out, std::size_t bytes, int depth) {
    // Both exits append text, which is never empty, so each call makes out longer and the loop in
    // Fragment() ends.
    if (depth <= 0 || r_() % 4 == 0) {
      out += Text();
      return;
    }
    const std::string tag = Tag();
    out += "<" + tag;
    if (r_() % 2) out += " class=\"" + ClassName() + (r_() % 2 ? " " + ClassName() : "") + "\"";
    if (r_() % 4 == 0) out += " id=i" + std::to_string(r_() % 20);
    if (r_() % 2) out += " style=\"" + Declarations(1 + r_() % 6) + "\"";
    if (tag == "img" || r_() % 10 == 0) out += " src=\"" + Pick(ImageNames()) + "\"";
    if (r_() % 8 == 0) out += Pick({" disabled", " selected", " title=x", " type=select-dropdown", " value=7", " data-x=\"a b\""});
    out += ">";
    // These have no content in HTML, so they get neither children nor a closing tag.
    if (tag == "img" || tag == "br") return;
    if (tag == "select") {
      const int options = static_cast<int>(r_() % 6);
      // Each option is marked selected one time in three, so a list can have none or several.
      for (int i = 0; i < options; ++i) out += "<option value=" + std::to_string(i) + (r_() % 3 ? "" : " selected") + ">" + Text() + "</option>";
    }
    const int children = static_cast<int>(r_() % 5);
    // The size is tested again before each child, since out is shared by the whole recursion: once
    // bytes is reached no further children start, and the open levels just write their closing
    // tags.
    for (int i = 0; i < children && out.size() < bytes; ++i) Element(out, bytes, depth - 1);
    if (r_() % 16) out += "</" + tag + ">";  // now and then left open
  }

  // Held by reference: the caller's engine must outlive the generator, and successive calls carry
  // on from where it stands.
  std::mt19937& r_;
};

}  // namespace FuzzPages
