// Neighbours with the same tag, attributes and state share one style without matching,
// except where a rule tells them apart by their place among their siblings, and the
// restyle after a change reaches the rows it must.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "css/SpecifiedStyle.h"
#include "css/StyleEngine.h"
#include "dom/Document.h"

namespace {

using namespace UiEngine;

// Builds a page whose author rules all come from one style element. The loader is null, so a case
// must not depend on linked sheets or pictures.
std::unique_ptr<Document> Page(const std::string& css, const std::string& body) {
  return ParseDocument("<style>" + css + "</style>" + body, L"app://base/page.htm", nullptr);
}

// Searches depth first with its own stack and returns null when the id is absent; the callers
// dereference the result unchecked, so each body must contain id=list. The last child is popped
// first, so with a duplicate id the match found need not be the first in the document.
Element* ById(Element& root, const std::string& id) {
  std::vector<Element*> stack{&root};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e->id() == id) return e;
    for (auto& c : e->children())
      if (Element* ce = c->AsElement()) stack.push_back(ce);
  }
  return nullptr;
}

// Text nodes are skipped, so an index into the result counts elements only, whereas InsertChild
// and RemoveChild work on the child list itself. The pointers do not own the rows and are good
// only while the tree keeps them.
std::vector<Element*> Rows(Element& list) {
  std::vector<Element*> out;
  for (auto& c : list.children())
    if (Element* e = c->AsElement()) out.push_back(e);
  return out;
}

// The property's value on each element child of #list, space separated ("-" when absent).
std::string Values(Document& doc, Property p) {
  // Restyling here means a case can change the tree and simply call Values again to see the
  // effect.
  doc.Restyle();
  std::string out;
  for (Element* e : Rows(*ById(doc.root(), "list"))) {
    const SpecifiedValue* v = e->specifiedStyle().Get(p);
    if (!out.empty()) out += ' ';
    // This is the text of the specified value, so a plain 0 prints as "0" and not "0px". Some
    // cases expect "0" for margin-top on rows that none of their rules match, because p has that
    // value without the page's help.
    out += v ? v->text : "-";
  }
  return out;
}

// Makes a row that is not yet in a tree and has no text. A null cls leaves the class attribute off
// altogether, which is not the same as an empty one when attributes are compared.
RefPtr<Element> Row(const char* tag, const char* cls) {
  RefPtr<Element> e = MakeRef<Element>(tag);
  if (cls) e->SetAttribute("class", cls);
  return e;
}

// One page with the values expected on the rows of #list, in order, and optionally a change with
// the values expected after it. Both table tests below use it.
struct Case {
  const char* label;
  const char* css;
  const char* body;  // holds #list, whose element children are looked at
  Property property;
  const char* expected;
  std::function<void(Element& list)> change = nullptr;  // then restyled again
  // Has to be given whenever change is, because it is compared with a std::string, which cannot be
  // compared with a null pointer.
  const char* expectedAfter = nullptr;
};

// The rows of a case are mostly alike, so a style wrongly taken from the neighbour shows up as the
// neighbour's value. With p:first-child{color:red} over three paragraphs, careless sharing would
// print "red red red" where "red blue blue" is right.
TEST(StyleSharing, NeighboursThatRulesTellApartGetTheirOwnStyle) {
  using P = Property;
  // The long case has 34 positional rules. Its three rows all carry data-n=9, so the only
  // margin-top rule that can match is the :last-child one for 9, and only on the third row, giving
  // "0 0 9px". A rule forgotten for lack of room would let that row copy the second.
  const std::vector<Case> cases = {
      {"first-child", "p{color:blue} p:first-child{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>",
       P::Color, "red blue blue"},
      {"last-child", "p:last-child{margin-top:9px}", "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::MarginTop,
       "0 0 9px"},
      {"the list's heading and its path rows", ".list p{color:blue} .list p:first-child{color:red}",
       "<div class=list id=list><p>Files found:</p><p class=path>a</p><p class=path>b</p><p class=path>c</p></div>",
       P::Color, "red blue blue blue"},
      {"first-child of a span in a row", "p span{color:blue} p span:first-child{color:red}",
       "<p id=list><span>k</span><span>v</span><span>w</span></p>", P::Color, "red blue blue"},
      {"next-sibling", ".btn span + span{margin-left:4px}",
       "<button class=btn id=list><span>a</span><span>b</span><span>c</span></button>", P::MarginLeft, "- 4px 4px"},
      {"next-sibling of another kind", ".a + p{color:red}",
       "<div id=list><p class=a>a</p><p>b</p><p>c</p><p>d</p></div>", P::Color, "- red - -"},
      {"next-sibling across text", "p + p{color:red}", "<div id=list><p>a</p> text <p>b</p> more <p>c</p></div>",
       P::Color, "- red red"},
      {"subsequent-sibling", "p ~ p{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color,
       "- red red"},
      {"subsequent-sibling after a marker", "h1 ~ p{color:red}",
       "<div id=list><p>a</p><p>b</p><h1>h</h1><p>c</p><p>d</p></div>", P::Color, "- - - red red"},
      {"a positional ancestor", "div:first-child p{color:red} div:last-child p{margin-top:1px}",
       "<div><div id=list><p>a</p><p>b</p><p>c</p></div><div><p>d</p></div></div>", P::Color, "red red red"},
      {"more positional rules than the share remembers",
       "p[data-n='0']:last-child{margin-top:0px} p[data-n='1']:last-child{margin-top:1px} "
       "p[data-n='2']:last-child{margin-top:2px} p[data-n='3']:last-child{margin-top:3px} "
       "p[data-n='4']:last-child{margin-top:4px} p[data-n='5']:last-child{margin-top:5px} "
       "p[data-n='6']:last-child{margin-top:6px} p[data-n='7']:last-child{margin-top:7px} "
       "p[data-n='8']:last-child{margin-top:8px} p[data-n='9']:last-child{margin-top:9px} "
       "p:first-child{margin-left:1px} p:last-child{margin-left:2px} "
       "p:first-child{margin-right:1px} p:last-child{margin-right:2px} "
       "p[data-n='10']:first-child{margin-top:10px} p[data-n='11']:first-child{margin-top:11px} "
       "p[data-n='12']:first-child{margin-top:12px} p[data-n='13']:first-child{margin-top:13px} "
       "p[data-n='14']:first-child{margin-top:14px} p[data-n='15']:first-child{margin-top:15px} "
       "p[data-n='16']:first-child{margin-top:16px} p[data-n='17']:first-child{margin-top:17px} "
       "p[data-n='18']:first-child{margin-top:18px} p[data-n='19']:first-child{margin-top:19px} "
       "p[data-n='20']:first-child{margin-top:20px} p[data-n='21']:first-child{margin-top:21px} "
       "p[data-n='22']:first-child{margin-top:22px} p[data-n='23']:first-child{margin-top:23px} "
       "p[data-n='24']:first-child{margin-top:24px} p[data-n='25']:first-child{margin-top:25px} "
       "p[data-n='26']:first-child{margin-top:26px} p[data-n='27']:first-child{margin-top:27px} "
       "p[data-n='28']:first-child{margin-top:28px} p[data-n='9']:first-child{margin-bottom:3px}",
       "<div id=list><p data-n=9>a</p><p data-n=9>b</p><p data-n=9>c</p></div>", P::MarginTop, "0 0 9px"},
      {"one row hovered", "p:hover{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color, "- - -",
       [](Element& list) { Rows(list)[1]->SetState(STATE_HOVER, 0); }, "- red -"},
      {"the hover moves on", "p:hover{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color,
       "- - -",
       [](Element& list) {
         // SetState takes the bits to set first and the bits to clear second.
         Rows(list)[0]->SetState(STATE_HOVER, 0);
         // Without this restyle in between, the first row would never have been styled as hovered,
         // and the case would not show that the red goes away again.
         list.document()->Restyle();
         Rows(list)[0]->SetState(0, STATE_HOVER);
         // The row that loses the hover and the row that gains it are both pending for the same
         // restyle, with an untouched row between them.
         Rows(list)[2]->SetState(STATE_HOVER, 0);
       },
       "- - red"},
      {"a hovered row among the rows a parent change restyles", ".dark p{color:white} .dark p:hover{color:red}",
       "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color, "- - -",
       [](Element& list) {
         // Both changes wait for one restyle, in which the new class on the parent affects all
         // three rows. The middle row must not take white from the first, nor the last take red
         // from the middle, although their attributes are the same.
         Rows(list)[1]->SetState(STATE_HOVER, 0);
         list.SetAttribute("class", "dark");
       },
       "white red white"},
      {"a row disabled by its state among the rows a parent change restyles",
       ".dark button{color:white} .dark button:disabled{color:gray}",
       "<div id=list><button>a</button><button>b</button><button>c</button></div>", P::Color, "- - -",
       [](Element& list) {
         // The button is disabled by state alone and gets no disabled attribute. Comparing
         // attributes would call the three buttons equal, so the state has to count too.
         Rows(list)[1]->SetState(STATE_DISABLED, 0);
         list.SetAttribute("class", "dark");
       },
       "white gray white"},
      {"disabled in the middle", "button:disabled{color:gray}",
       "<div id=list><button>a</button><button disabled>b</button><button>c</button></div>", P::Color, "- gray -"},
      {"attribute values", "[data-x='1']{color:red}",
       "<div id=list><p data-x=1>a</p><p data-x=2>b</p><p data-x=1>c</p></div>", P::Color, "red - red"},
      {"attribute present or not", "[hidden]{color:red}", "<div id=list><p>a</p><p hidden>b</p><p>c</p></div>",
       P::Color, "- red -"},
      {"inline styles", "p{color:blue}",
       "<div id=list><p style='color:red'>a</p><p>b</p><p style='color:green'>c</p><p>d</p></div>", P::Color,
       "red blue green blue"},
      {"ids", "#x{color:red}", "<div id=list><p>a</p><p id=x>b</p><p>c</p></div>", P::Color, "- red -"},
      {"classes", ".on{color:red}",
       "<div id=list><p>a</p><p class=on>b</p><p class='on'>c</p><p class='on off'>d</p></div>", P::Color,
       "- red red red"},
      {"ids and classes that rules name or not", "#a{color:red} .a{color:blue} .b.c{color:green}",
       "<div id=list><p id=a>1</p><p class=a>2</p><p id=q class=a>3</p><p class='c b'>4</p><p class=b>5</p>"
       "<p class='zz a'>6</p><p id=a class=a>7</p><p id=z>8</p><p id=y>9</p></div>",
       P::Color, "red blue blue green - blue red - -"},
      {"tags", "span{color:red}", "<div id=list><p>a</p><span>b</span><p>c</p></div>", P::Color, "- red -"},
      {"a row inserted in the middle", ".a + p{color:red}", "<div id=list><p class=a>a</p><p>b</p><p>c</p></div>",
       P::Color, "- red -", [](Element& list) { list.InsertChild(1, Row("p", nullptr)); }, "- red - -"},
      {"a marker inserted in the middle", ".a + p{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>",
       P::Color, "- - -", [](Element& list) { list.InsertChild(2, Row("p", "a")); }, "- - - red"},
      {"a row inserted at the start", "p:first-child{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>",
       P::Color, "red - -", [](Element& list) { list.InsertChild(0, Row("p", nullptr)); }, "red - - -"},
      {"a row appended", "p:last-child{color:red}", "<div id=list><p>a</p><p>b</p></div>", P::Color, "- red",
       [](Element& list) { list.SetHtml("<p>c</p><p>d</p>", SIH_APPEND_AFTER_LAST); }, "- - - red"},
      {"the last row removed", "p:last-child{color:red}", "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color,
       "- - red", [](Element& list) { list.RemoveChild(2); }, "- red"},
      {"the row after a marker removed", ".a + p{color:red}",
       "<div id=list><p>a</p><p class=a>b</p><p>c</p><p>d</p></div>", P::Color, "- - red -",
       [](Element& list) { list.RemoveChild(1); }, "- - -"},
      {"the parent changes for every row", ".dark p{color:white} p:first-child{margin-top:0}",
       "<div id=list><p>a</p><p>b</p><p>c</p></div>", P::Color, "- - -",
       [](Element& list) { list.SetAttribute("class", "dark"); }, "white white white"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new document for each case, so no style or state is carried over from the one before.
    auto doc = Page(c.css, c.body);
    EXPECT_EQ(Values(*doc, c.property), c.expected);
    // Cases without a change are done after the first comparison; an empty std::function would
    // throw if called.
    if (!c.change) continue;
    c.change(*ById(doc->root(), "list"));
    // The second call restyles a tree that already has styles, so it tests what the change
    // invalidates and not just the matching.
    EXPECT_EQ(Values(*doc, c.property), c.expectedAfter);
  }
}

// The sheet of the real list: rows 3..n have one style object, as do the rows a parent
// change restyles, and a hovered row gets one of its own while the rest keep theirs.
// A change of an element reaches the later siblings that + and ~ rules read it through.
TEST(StyleSharing, ChangesOfAnElementRestyleTheSiblingsAfterItThatItsRulesReach) {
  using P = Property;
  // The case lambdas hold this by reference, so it must be declared before the table and outlive
  // it. The index counts element children, as Rows does.
  auto at = [](Element& list, std::size_t i) { return Rows(list)[i]; };
  // In most cases the changed element is not the one whose value should change. For ".a + p + p"
  // the class goes on row 0, row 1 stays "-" and row 2 turns red, so the restyle must look past
  // the next sibling. The last case climbs from #list to the body, sets the class on its first
  // child, and expects paragraphs inside the following div to turn red.
  const std::vector<Case> cases = {
      {"a class gained by the one before", ".a + p{color:red}", "<div id=list><p>0</p><p>1</p><p>2</p></div>", P::Color,
       "- - -", [&](Element& l) { at(l, 0)->SetAttribute("class", "a"); }, "- red -"},
      {"a class lost by the one before", ".a + p{color:red}", "<div id=list><p class=a>0</p><p>1</p><p>2</p></div>",
       P::Color, "- red -", [&](Element& l) { at(l, 0)->RemoveAttribute("class"); }, "- - -"},
      {"hover on the one before", "p:hover + p{color:red}", "<div id=list><p>0</p><p>1</p><p>2</p></div>", P::Color,
       "- - -", [&](Element& l) { at(l, 1)->SetState(STATE_HOVER, 0); }, "- - red"},
      {"~ reaches every later sibling", ".a ~ p{color:red}", "<div id=list><p>0</p><p>1</p><p>2</p><p>3</p></div>",
       P::Color, "- - - -", [&](Element& l) { at(l, 1)->SetAttribute("class", "a"); }, "- - red red"},
      {"+ + reaches two along", ".a + p + p{color:red}", "<div id=list><p>0</p><p>1</p><p>2</p><p>3</p></div>",
       P::Color, "- - - -", [&](Element& l) { at(l, 0)->SetAttribute("class", "a"); }, "- - red -"},
      {"~ after the one removed", ".a ~ p{color:red}", "<div id=list><p class=a>0</p><p>1</p><p>2</p><p>3</p></div>",
       P::Color, "- red red red", [&](Element& l) { l.RemoveChild(0); }, "- - -"},
      {"~ after the one inserted", ".a ~ p{color:red}", "<div id=list><p>1</p><p>2</p><p>3</p></div>", P::Color,
       "- - -", [&](Element& l) { l.InsertChild(0, Row("p", "a")); }, "- red red red"},
      {"descendants of the sibling", ".on + div p{color:red}",
       "<div id=a></div><div><div id=list><p>x</p><p>y</p></div></div>", P::Color, "- -",
       [&](Element& l) { l.parent()->parent()->firstChild()->AsElement()->SetAttribute("class", "on"); }, "red red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto doc = Page(c.css, c.body);
    EXPECT_EQ(Values(*doc, c.property), c.expected);
    // Called without a check, so a case added to this table must have a change and an
    // expectedAfter.
    c.change(*ById(doc->root(), "list"));
    EXPECT_EQ(Values(*doc, c.property), c.expectedAfter);
  }
}

// Compares addresses of style objects, not just their values: equal values could also come from
// matching each row separately, which is the work that sharing saves.
TEST(StyleSharing, RowsOfTheListShareOneStyleObject) {
  std::string rows = "<p>Files and folders found:</p>";
  // The line break after each row puts a text node between neighbours, and each row has its own
  // text. Neither may prevent sharing.
  for (int i = 0; i < 40; ++i) rows += "<p class=\"path\">C:\\f" + std::to_string(i) + ".dll</p>\n";
  auto doc = Page(".remove-list p{margin-top:6px; color:#1f2a37} .remove-list p:first-child{margin-top:0} "
                  ".remove-list p.path{margin-top:0; color:#3a4757} .remove-list p:hover{color:red} "
                  ".remove-list p span:first-child{color:blue} .close-btn span + span{margin-left:2px} "
                  ".dark p{background-color:black}",
                  "<div class=remove-list id=list>" + rows + "</div>");
  doc->Restyle();
  // These pointers are used to the end of the test, which is possible because it changes only
  // states and attributes and never removes a row.
  std::vector<Element*> r = Rows(*ById(doc->root(), "list"));
  // The heading plus 40 path rows.
  ASSERT_EQ(r.size(), 41u);
  // Row 1 is the first path row and the model for the rest. The heading at 0 has no class and is
  // the first child, so its style differs.
  const SpecifiedStyle* row = &r[1]->specifiedStyle();
  // ".remove-list p.path" outranks ".remove-list p" by one class, which gives #3a4757. The heading
  // matches only the weaker rule for colour and stays at #1f2a37.
  EXPECT_EQ(row->Text(Property::Color, ""), "#3a4757");
  EXPECT_EQ(r[0]->specifiedStyle().Text(Property::Color, ""), "#1f2a37");
  for (std::size_t i = 2; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(&r[i]->specifiedStyle(), row);
  }

  // The hover rule and the p.path rule are equally specific, a class more than the plain one, so
  // the later of the two wins and the row turns red.
  r[20]->SetState(STATE_HOVER, 0);
  doc->Restyle();
  EXPECT_EQ(r[20]->specifiedStyle().Text(Property::Color, ""), "red");
  // The neighbours on both sides must keep the very same object, so hovering one row may not cause
  // new styles for the others.
  EXPECT_EQ(&r[19]->specifiedStyle(), row);
  EXPECT_EQ(&r[21]->specifiedStyle(), row) << "a row after the hovered one is not left with its style";
  r[20]->SetState(0, STATE_HOVER);
  doc->Restyle();
  // Only the value is checked: once the hover ends the row has to look like the others again, but
  // this line does not ask that it share their object.
  EXPECT_EQ(r[20]->specifiedStyle().Text(Property::Color, ""), "#3a4757");

  // Matched once for the heading and once for the first path row; the rest are taken.
  css::StyleEngine engine;
  // A separate engine begins with its own statistics, so the count below covers a single pass and
  // not the restyles that the document has already done.
  engine.SetAuthorSheets(doc->styleSheets());
  // Nothing has changed since the last restyle, so the rows are styled again only because this
  // pass covers the whole tree from the root.
  engine.Restyle(doc->root(), true);
  // 41 rows less the heading and the first path row leaves 39. The number is exact, so no element
  // outside the list may be counted as taken from a sibling.
  EXPECT_EQ(engine.stats().fromSibling, 39u);
  EXPECT_EQ(&r[1]->specifiedStyle(), &r[40]->specifiedStyle());
  EXPECT_EQ(r[1]->specifiedStyle().Text(Property::Color, ""), "#3a4757");
  row = &r[1]->specifiedStyle();

  // SetAttribute replaces the whole value, so remove-list is repeated; without it the .remove-list
  // rules would stop matching. The rows themselves are untouched and must be restyled because of
  // their parent.
  ById(doc->root(), "list")->SetAttribute("class", "remove-list dark");
  doc->Restyle();
  const SpecifiedStyle* dark = &r[1]->specifiedStyle();
  // The background can only come from ".dark p", which proves that the change reached the rows
  // before their addresses are compared.
  EXPECT_EQ(dark->Text(Property::BackgroundColor, ""), "black");
  for (std::size_t i = 2; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    // Rows restyled through their parent must end up on one object again, not 40 equal copies.
    EXPECT_EQ(&r[i]->specifiedStyle(), dark);
  }
}

}  // namespace
