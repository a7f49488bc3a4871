// Selection by CSS selector and the operations on a selection.
#include "ViewFixture.h"

#include <GuiFramework/HtmlView.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using Recording::Element;
using testing::ElementsAre;

namespace {

class cppQueryTest : public Recording::ViewFixture {
protected:
  // The page is made up after the view exists: a root and two elements for ".row". The recorded
  // calls are cleared last, so each test sees only its own.
  void SetUp() override {
    ViewFixture::SetUp();
    view.reset(new GuiFramework::HtmlView(L"page.htm", context));
    engine().root = Element("root");
    engine().matches[".row"] = {Element("a"), Element("b")};
    engine().texts[Element("a")] = L"first";
    engine().texts[Element("b")] = L"second";
    engine().calls.clear();
  }
  // The view goes first, while the fixture it was built on is still set up.
  void TearDown() override {
    view.reset();
    ViewFixture::TearDown();
  }

  std::unique_ptr<GuiFramework::HtmlView> view;
};

TEST_F(cppQueryTest, SelectHoldsOneReferencePerMatchAndGivesEveryOneBack) {
  {
    cppQuery::selection rows = view->select(".row");
    EXPECT_EQ(2u, rows.size());
    // The root is held only during the search: used before it, released after both matches have
    // their own reference.
    EXPECT_THAT(engine().calls,
                ElementsAre("SciterGetRootElement(hwnd)", "Sciter_UseElement(root)", "SciterSelectElements(root,.row)",
                            "Sciter_UseElement(a)", "Sciter_UseElement(b)", "Sciter_UnuseElement(root)"));
    // A copy takes references of its own, so the count for "a" goes from 1 to 2, and both must be
    // gone after the block.
    cppQuery::selection copy = rows;
    EXPECT_EQ(2, engine().references[Element("a")]);
  }
  EXPECT_EQ(0, engine().references[Element("a")]);
  EXPECT_EQ(0, engine().references[Element("b")]);
  EXPECT_EQ(0, engine().references[Element("root")]);
}

TEST_F(cppQueryTest, AnEmptySelectorSelectsNothingWithoutAskingTheEngine) {
  cppQuery::selection none = view->select("");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(engine().CallsStartingWith({"SciterSelectElements"}).empty());
}

TEST_F(cppQueryTest, OperationsOnAnEmptySelectionDoNothingAndTextThrows) {
  cppQuery::selection none = view->select("#missing");
  engine().calls.clear();
  // Each operation returns the selection it was called on, not a copy; comparing the addresses
  // proves it through the whole chain.
  EXPECT_EQ(&none, &none.append(L"<p/>").html(L"<p/>").clear().set_state(0x80, 0, true));
  EXPECT_TRUE(engine().calls.empty());
  EXPECT_THROW(none.text(), std::out_of_range);
}

TEST_F(cppQueryTest, EachOperationActsOnEveryElementInOrder) {
  cppQuery::selection rows = view->select(".row");
  struct Case {
    const char* label;
    std::function<void(cppQuery::selection&)> operation;
    std::vector<std::string> calls;
  };
  // The number after the markup is its length in UTF-8 bytes, not characters: "<p>" is 3, the
  // accented letter 2 and "</p>" 4, which makes 9, though the wide string has 8 characters. The
  // states appear in decimal, so 0x80 is recorded as 128.
  const Case cases[] = {
      {"append converts once and appends after the last child",
       [](cppQuery::selection& s) { s.append(L"<p>\u00e9</p>"); },
       {"SciterSetElementHtml(a,<p>\xc3\xa9</p>,9,2)", "SciterSetElementHtml(b,<p>\xc3\xa9</p>,9,2)"}},
      {"html replaces the content", [](cppQuery::selection& s) { s.html(L"<b>x</b>"); },
       {"SciterSetElementHtml(a,<b>x</b>,8,0)", "SciterSetElementHtml(b,<b>x</b>,8,0)"}},
      {"an empty append empties", [](cppQuery::selection& s) { s.append(L""); },
       {"SciterSetElementText(a,<null>,0)", "SciterSetElementText(b,<null>,0)"}},
      {"an empty html empties", [](cppQuery::selection& s) { s.html(L""); },
       {"SciterSetElementText(a,<null>,0)", "SciterSetElementText(b,<null>,0)"}},
      {"clear", [](cppQuery::selection& s) { s.clear(); },
       {"SciterSetElementText(a,<null>,0)", "SciterSetElementText(b,<null>,0)"}},
      {"disable", [](cppQuery::selection& s) { s.set_state(0x80, 0, true); },
       {"SciterSetElementState(a,128,0,1)", "SciterSetElementState(b,128,0,1)"}},
      {"enable", [](cppQuery::selection& s) { s.set_state(0, 0x80, true); },
       {"SciterSetElementState(a,0,128,1)", "SciterSetElementState(b,0,128,1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The same selection serves all cases, so the record is emptied before each one.
    engine().calls.clear();
    c.operation(rows);
    EXPECT_EQ(c.calls, engine().calls);
  }
}

TEST_F(cppQueryTest, TextReadsTheFirstElementOnly) {
  cppQuery::selection rows = view->select(".row");
  engine().calls.clear();
  EXPECT_EQ(L"first", rows.text());
  EXPECT_THAT(engine().calls, ElementsAre("SciterGetElementTextCB(a)"));
  // With the first element's text gone the answer is empty; it does not move on to "second".
  engine().texts.erase(Element("a"));
  EXPECT_EQ(L"", rows.text());
}

// The refused element keeps its place, so size and positions still follow the matches. Operations
// do not skip it either: the engine is called with null for it.
TEST_F(cppQueryTest, AnElementTheEngineRefusesStaysInTheSelectionAsNull) {
  engine().refused.insert(Element("a"));
  cppQuery::selection rows = view->select(".row");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(nullptr, rows[0]);
  EXPECT_EQ(Element("b"), rows[1]);
  engine().calls.clear();
  rows.set_state(0x80, 0, false);
  EXPECT_THAT(engine().calls, ElementsAre("SciterSetElementState(null,128,0,0)", "SciterSetElementState(b,128,0,0)"));
}

TEST_F(cppQueryTest, AWindowWithoutAPageSelectsNothing) {
  // The selector still has matches in the fixture, so the empty result comes from the missing root
  // alone.
  engine().root = nullptr;
  EXPECT_TRUE(view->select(".row").empty());
}

} // namespace
