// The defaults of the HTML elements, below every page's own rules.
#include "css/StyleSheet.h"

namespace UiEngine::css {
namespace {
// Cascade order compares origin before specificity, so a normal author declaration beats a normal
// one here however weak its selector: * { font-weight: normal; } overrides the bold of h1.
constexpr char kUserAgentCss[] = R"css(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, li, dl, dt, dd, form, header, footer, section, article,
nav, main, aside, blockquote, pre, figure, figcaption, fieldset, address, hr, table, tr, option, optgroup,
details, summary, menu, center { display: block; }
head, title, meta, link, style, script, base, noscript, template, datalist { display: none; }
button, select, input, textarea { display: inline-block; }
td, th { display: inline-block; }

body { margin: 0; }
p { margin: 0; }
h1 { font-size: 2em; font-weight: bold; margin: 0.67em 0; }
h2 { font-size: 1.5em; font-weight: bold; margin: 0.83em 0; }
h3 { font-size: 1.17em; font-weight: bold; margin: 1em 0; }
h4 { font-weight: bold; margin: 1.33em 0; }
h5 { font-size: 0.83em; font-weight: bold; margin: 1.67em 0; }
h6 { font-size: 0.67em; font-weight: bold; margin: 2.33em 0; }
ul, ol { margin: 1em 0; padding-left: 40px; }
b, strong, th { font-weight: bold; }
i, em { font-style: italic; }
u { text-decoration: underline; }
s, strike { text-decoration: line-through; }
pre { white-space: pre; }
small { font-size: 0.83em; }
button, select { cursor: default; white-space: nowrap; }
button { text-align: center; }
)css";
}  // namespace

std::shared_ptr<const StyleSheet> UserAgentStyleSheet() {
  // Parsed on the first call only; later calls return the same object, so each StyleEngine, and
  // each SetAuthorSheets that asks again, shares one sheet. Engines keep raw pointers to its rules
  // and selectors, so it must stay unchanged once built.
  static const std::shared_ptr<const StyleSheet> sheet =
      ParseStyleSheet(kUserAgentCss, L"app://base/", Origin::UserAgent);
  return sheet;
}

}  // namespace UiEngine::css
