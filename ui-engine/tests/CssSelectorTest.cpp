// Selector parsing, specificity and the matcher over a small page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Utf.h"
#include "css/Selector.h"
#include "dom/Document.h"
#include "html/HtmlParser.h"

namespace {

using namespace UiEngine;

// The ids (or tags) of the body's descendants a selector matches, in document order.
std::string Select(Document& doc, const std::string& selector) {
  auto list = css::ParseSelectorList(selector);
  // The marker keeps a refused selector apart from one that parses and matches nothing, which
  // gives an empty string.
  if (!list) return "<invalid>";
  std::string out;
  // Children are pushed last to first, so the first child is popped next and its whole subtree is
  // finished before its sibling comes up. That yields document order without recursion.
  std::vector<Element*> stack{doc.body()};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e != doc.body() && css::Matches(*e, *list)) out += (out.empty() ? "" : " ") + (e->id().empty() ? e->tag() : e->id());
    const auto& ch = e->children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (Element* c = (*it)->AsElement()) stack.push_back(c);
  }
  return out;
}

// gtest builds a fresh fixture for each test, so state bits set in one test do not reach the page
// another test sees.
class CssSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    html::ParsePage(doc, R"(
<div id="top" class="top-bar" role="window-caption">
  <button id="close" class="close-btn"><span id="s1"></span><span id="s2"></span></button>
  <button id="min" class="minimize-btn btn"><span id="s3"></span></button>
</div>
<div id="content" caption-area>
  <select id="product" type="select-dropdown"><option id="o1" value="0">K</option><option id="o2">L</option></select>
  <div id="list" class="remove-list"><p id="r1" class="path">a</p><p id="r2">b</p></div>
</div>)");
  }
  // Visits the last child first, which does no harm because the page uses each id once. Gives null
  // when no element has the id.
  Element* ById(const std::string& id) {
    std::vector<Element*> stack{&doc.root()};
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      if (e->id() == id) return e;
      for (auto& c : e->children())
        if (Element* ce = c->AsElement()) stack.push_back(ce);
    }
    return nullptr;
  }
  Document doc{L"app://base/page.htm"};
};

TEST_F(CssSelector, MatchesInDocumentOrder) {
  // The class rows set two comparisons apart on the value "minimize-btn btn": ~= looks for a whole
  // word, so btn matches and minimize does not, while = compares the full value, so btn alone
  // fails. For #min,#close the result follows the page, not the order in the list.
  struct Case {
    const char* selector;
    const char* expected;
  } cases[] = {
      {"button", "close min"},
      {"*", "top close s1 s2 min s3 content product o1 o2 list r1 r2"},
      {"#product", "product"},
      {".btn", "min"},
      {"button.close-btn", "close"},
      {".close-btn.btn", ""},
      {"[caption-area]", "content"},
      {"[type=select-dropdown]", "product"},
      {"select[type=\"select-dropdown\"] option", "o1 o2"},
      {"[class~=btn]", "min"},
      {"[class~=minimize]", ""},
      {"[class=btn]", ""},
      {"div span", "s1 s2 s3"},
      {"div > span", ""},
      {"button > span", "s1 s2 s3"},
      {".top-bar button span", "s1 s2 s3"},
      {"span + span", "s2"},
      {"span ~ span", "s2"},
      {"span:first-child", "s1 s3"},
      {"span:last-child", "s2 s3"},
      {".remove-list p", "r1 r2"},
      {".remove-list > p.path", "r1"},
      {"#close, #min, title", "close min"},
      {"#min,#close", "close min"},
      {"[role=window-caption] #s3", "s3"},
      {"p div", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Select(doc, c.selector), c.expected);
  }
}

TEST_F(CssSelector, StatesAreMatchedFromTheStateBits) {
  Element* close = ById("close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Select(doc, "button:hover"), "");
  close->SetState(STATE_HOVER | STATE_ACTIVE, 0);
  EXPECT_EQ(Select(doc, "button:hover"), "close");
  // The states sit on the button and not on the spans, so the matcher has to test them on an
  // ancestor.
  EXPECT_EQ(Select(doc, ".close-btn:hover:active span"), "s1 s2");
  EXPECT_EQ(Select(doc, ":focus"), "");
  close->SetState(STATE_DISABLED | STATE_FOCUS | STATE_CHECKED, STATE_HOVER);
  EXPECT_EQ(Select(doc, ":disabled"), "close");
  EXPECT_EQ(Select(doc, "button:focus"), "close");
  EXPECT_EQ(Select(doc, ":checked"), "close");
  EXPECT_EQ(Select(doc, ":hover"), "");
}

TEST(CssSelectorParse, InvalidSelectorsAreRefused) {
  // One bad part refuses the whole list: "a," starts with a valid selector and still gives no
  // value. "#a#b" is refused for asking two ids of one element.
  const char* invalid[] = {"", " ", ",", "a,", ",a", "a >", "> a", "#", ".", "a..b", "[", "[x", "[x=]", "[x=\"y]",
                           "[=y]", "a:unknown", "a::before", "a:", "#a#b", "a | b", "a{", "1a"};
  for (const char* s : invalid) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(css::ParseSelectorList(s).has_value());
  }
}

TEST(CssSelectorParse, Specificity) {
  // Ids count from bit 16, classes, attributes and pseudo-classes from bit 8, tags from bit 0. In
  // "#x .a p:hover" there is one id, .a and :hover make two, and p makes one, which gives
  // 0x010201.
  struct Case {
    const char* selector;
    std::uint32_t specificity;
  } cases[] = {
      {"*", 0},
      {"p", 0x000001},
      {"p span", 0x000002},
      {".a", 0x000100},
      {"[x]", 0x000100},
      {":hover", 0x000100},
      {"p.a.b", 0x000201},
      {"#x", 0x010000},
      {"#x .a p:hover", 0x010201},
      {".remove-list p span:first-child", 0x000202},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    auto list = css::ParseSelectorList(c.selector);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->front().specificity, c.specificity);
  }
}

TEST(CssSelectorMatch, SiblingChainsAcrossLevels) {
  Document doc(L"app://base/x.htm");
  html::ParsePage(doc, R"(
<div id="d1" class="a"></div>
<div id="d2" class="b"><p id="p1" class="x"></p><p id="p2"></p>text<p id="p3"></p><p id="p4" class="y"></p></div>
<div id="d3"><p id="p5"></p><p id="p6" class="x"></p></div>)");
  // The bare text between p2 and p3 does not break adjacency, since + and ~ look at elements only.
  // In ".a ~ .b > .x + p ~ p" the .x is p1, the p right after it is p2, and p3 and p4 follow. ".b
  // + div > .x ~ p" is empty because p6 is the last child of d3.
  struct Case {
    const char* selector;
    const char* expected;
  } cases[] = {
      {".x ~ *", "p2 p3 p4"},
      {".x ~ * ~ *", "p3 p4"},
      {".x ~ * ~ * ~ *", "p4"},
      {".x ~ * ~ * ~ * ~ *", ""},
      {".x + * ~ *", "p3 p4"},
      {".x ~ * + .y", "p4"},
      {"p ~ .x", "p6"},
      {".a ~ div p", "p1 p2 p3 p4 p5 p6"},
      {".a + div > p ~ .y", "p4"},
      {".a + div ~ div > p", "p5 p6"},
      {".b ~ div > p + .x", "p6"},
      {".b + div > .x ~ p", ""},
      {".a ~ .b ~ div > .x", "p6"},
      {".a ~ .b > .x + p ~ p", "p3 p4"},
      {"div + .b p + p + p", "p3 p4"},
      {"#d2 ~ div > p ~ p", "p6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Select(doc, c.selector), c.expected);
  }
}

// A chain of ~ that fails only at its far end, over many siblings: trying every choice of
// the elements in between costs about n^4 / 24 steps per element.
TEST(CssSelectorParse, LongSiblingChainsStayLinear) {
  std::string html = "<div>";
  for (int i = 0; i < 2000; ++i) html += "<p></p>";
  Document doc(L"app://base/x.htm");
  html::ParsePage(doc, html + "</div>");
  // No element has class x, so each chain fails only at its leftmost part. With n = 2000 the
  // exhaustive search would take about 6.7e11 steps for one element.
  EXPECT_EQ(Select(doc, ".x ~ * ~ * ~ * ~ *"), "");
  EXPECT_EQ(Select(doc, ".x ~ * + * ~ * ~ p"), "");
}

TEST(CssSelectorParse, LongDescendantChainsStayLinear) {
  // A chain that fails only at its far end, over a deep tree: must not backtrack exponentially.
  std::string html, sel;
  for (int i = 0; i < 200; ++i) html += "<div>";
  for (int i = 0; i < 12; ++i) sel += "div ";
  // The page has no p, so the failure shows only after all twelve div parts have matched. Picking
  // 12 ancestors out of 200 allows about 6e18 combinations.
  sel = "p " + sel + "span";
  html += "<span>x</span>";
  Document doc(L"app://base/x.htm");
  html::ParsePage(doc, html);
  EXPECT_EQ(Select(doc, sel), "");
}

}  // namespace
