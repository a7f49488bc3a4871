// Style sheets as the cascade sees them: which declaration wins, what is inherited, how
// shorthands expand, and how bad CSS is recovered from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/SpecifiedStyle.h"
#include "css/StyleSheet.h"
#include "dom/Document.h"

namespace {

using namespace UiEngine;

// Depth-first search with an explicit stack instead of recursion. The root itself is tested too.
// Children are pushed in document order and popped from the back, so the last child's subtree is
// searched first; if an id occurred twice among siblings, the later one would be returned. The
// pointer is borrowed from the tree, not owned by the caller.
Element* ById(Element& root, const std::string& id) {
  std::vector<Element*> stack{&root};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e->id() == id) return e;
    // Text and other non-element nodes give null from AsElement and are left out, so the stack
    // holds elements alone.
    for (auto& c : e->children())
      if (Element* ce = c->AsElement()) stack.push_back(ce);
  }
  // Reached once the stack runs dry without a match. Value checks for this null, but the tests
  // that call ById directly dereference the result at once, so their ids must exist in the markup.
  return nullptr;
}

// The specified value of a property of #id ("-" when absent, "^" prefix when inherited).
std::string Value(Document& doc, const std::string& id, Property p) {
  // Restyling on every call lets a test change a state, an attribute or the tree and then simply
  // ask again; without it the lookup could read a style computed before the change.
  doc.Restyle();
  Element* e = ById(doc.root(), id);
  if (!e) return "<no element>";
  const SpecifiedValue* v = e->specifiedStyle().Get(p);
  // A property that no declaration reached gives "-", which keeps it apart from one set to an
  // empty or default-looking text such as "0".
  if (!v) return "-";
  // The prefix reports how the value arrived: with color:red on a div, its child p reads "^red"
  // while the div itself reads "red".
  return (v->inherited ? "^" : "") + v->text;
}

std::unique_ptr<Document> Page(const std::string& css, const std::string& body) {
  return ParseDocument("<style>" + css + "</style>" + body, L"app://base/page.htm", nullptr);
}

// One row of a table test. Rows are written as plain brace lists, so the field order here must
// match every table below. The pointers refer to string literals, which outlive the vector.
struct Case {
  const char* label;
  const char* css;
  const char* body;
  const char* id;
  Property property;
  // Written in the notation of Value, so "-" and a leading "^" have their special meaning here.
  const char* expected;
};

// Builds a fresh document per row, so no row sees the style sheet or the state of an earlier one.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the label to a failure message; otherwise every failing row would report the same
    // source line.
    SCOPED_TRACE(c.label);
    auto doc = Page(c.css, c.body);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The left side is a
    // std::string, so this compares characters, not pointers.
    EXPECT_EQ(Value(*doc, c.id, c.property), c.expected);
  }
}

TEST(CssCascade, WinningDeclaration) {
  using P = Property;
  // Order of strength expected here: importance first, then inline style, then specificity, then
  // position in the sheet. An id outweighs three classes, since (1,0,0) beats (0,3,0) before the
  // lower columns count. The built-in sheet contributes too: a p has margin-top "0" with no author
  // CSS, which is why later tables expect "0" and not "-". A declared inherit stays as the keyword
  // and carries no "^".
  RunCases({
      {"later rule wins at equal specificity", "p{color:red} p{color:blue}", "<p id=x>a</p>", "x", P::Color, "blue"},
      {"class beats type", ".a{color:red} p{color:blue}", "<p id=x class=a>a</p>", "x", P::Color, "red"},
      {"id beats classes", "#x{color:red} .a.b.c{color:blue}", "<p id=x class='a b c'>a</p>", "x", P::Color, "red"},
      {"!important beats specificity", "p{color:red !important} #x{color:blue}", "<p id=x>a</p>", "x", P::Color,
       "red"},
      {"inline beats id", "#x{color:red}", "<p id=x style='color: green'>a</p>", "x", P::Color, "green"},
      {"important beats inline", "#x{color:red!important}", "<p id=x style='color: green'>a</p>", "x", P::Color,
       "red"},
      {"inline important beats all", "#x{color:red!important}", "<p id=x style='color: green ! important'>a</p>",
       "x", P::Color, "green"},
      {"author beats user agent", "body{margin-top:5px}", "<p id=x>a</p>", "x", P::Display, "block"},
      {"user agent body margin", "", "<p id=x>a</p>", "x", P::MarginTop, "0"},
      {"user agent button", "", "<button id=x>a</button>", "x", P::Display, "inline-block"},
      {"author overrides user agent", "p{margin-top:3px}", "<p id=x>a</p>", "x", P::MarginTop, "3px"},
      {"state rule applies with the state", "button:disabled{color:gray}", "<button id=x disabled>a</button>", "x",
       P::Color, "gray"},
      {"state rule waits for the state", "button:hover{color:gray}", "<button id=x>a</button>", "x", P::Color, "-"},
      {"selector list", "h1, #x {color:red}", "<p id=x>a</p>", "x", P::Color, "red"},
      {"value text trimmed and blanks collapsed", "p{font-family:  \"Roboto\",   Arial  }", "<p id=x>a</p>", "x",
       P::FontFamily, "\"Roboto\", Arial"},
      {"inherit passes through", "p{color:inherit}", "<p id=x>a</p>", "x", P::Color, "inherit"},
  });
}

// Rules that name ancestors, their siblings and the subject's siblings: what the walk knows
// of the ancestors must reject only rules that cannot match.
TEST(CssCascade, RulesThroughAncestorsAndTheirSiblings) {
  using P = Property;
  // A quick rejection may demand ancestors, but not siblings of ancestors. In ".a .b ~ div p" the
  // p has .a above it, while .b stands beside its parent div and never appears on the path to the
  // root. Requiring .a is therefore right, and requiring .b would wrongly lose the rule. The
  // "missing" rows guard the opposite mistake, accepting a rule whose ancestor really is absent.
  RunCases({
      {"class of a grandparent", ".a p{color:red}", "<div class=a><div><p id=x>a</p></div></div>", "x", P::Color,
       "red"},
      {"child combinator skips no level", ".a > p{color:red}", "<div class=a><div><p id=x>a</p></div></div>", "x",
       P::Color, "-"},
      {"sibling of an ancestor is no ancestor", ".a + div p{color:red}",
       "<div class=a></div><div><p id=x>a</p></div>", "x", P::Color, "red"},
      {"later sibling of an ancestor", ".a ~ div > p{color:red}",
       "<div class=a></div><span></span><div><p id=x>a</p></div>", "x", P::Color, "red"},
      {"ancestor of the subject's sibling", ".close-btn span + span{color:red}",
       "<button class=close-btn><span>a</span><span id=x>b</span></button>", "x", P::Color, "red"},
      {"ancestor of the subject's sibling missing", ".close-btn span + span{color:red}",
       "<button><span>a</span><span id=x>b</span></button>", "x", P::Color, "-"},
      {"id, tag and classes of one ancestor", "div#i.b.a p{color:red}",
       "<div id=i class='a b'><p id=x>a</p></div>", "x", P::Color, "red"},
      {"one of them missing", "div#i.b.c p{color:red}", "<div id=i class='a b'><p id=x>a</p></div>", "x",
       P::Color, "-"},
      {"the root and the body", "html body p{color:red}", "<p id=x>a</p>", "x", P::Color, "red"},
      {"ancestor beyond the sibling of an ancestor", ".a .b ~ div p{color:red}",
       "<div class=a><div class=b></div><div><p id=x>a</p></div></div>", "x", P::Color, "red"},
      {"that ancestor missing", ".a .b ~ div p{color:red}",
       "<div><div class=b></div><div><p id=x>a</p></div></div>", "x", P::Color, "-"},
      {"parent of an ancestor's sibling", ".a > .s + div p{color:red}",
       "<div class=a><span class=s></span><div><p id=x>a</p></div></div>", "x", P::Color, "red"},
      {"siblings of siblings of an ancestor are no ancestors", ".u ~ .v + div p{color:red}",
       "<div class=u></div><div class=v></div><div><p id=x>a</p></div>", "x", P::Color, "red"},
  });
}

// Relies on the "^" prefix: a color that merely matched the right text without being inherited
// would fail. The row for margin-top expects the built-in "0" of the p, not the 4px of its parent,
// and width reads "-" because nothing sets it on the p.
TEST(CssCascade, Inheritance) {
  using P = Property;
  RunCases({
      {"inherited property from the parent", "div{color:red}", "<div><p id=x>a</p></div>", "x", P::Color, "^red"},
      {"from further up", "body{font-size:13px}", "<div><p><span id=x>a</span></p></div>", "x", P::FontSize,
       "^13px"},
      {"own value wins", "div{color:red} span{color:blue}", "<div><span id=x>a</span></div>", "x", P::Color, "blue"},
      {"non-inherited not inherited", "div{margin-top:4px}", "<div><p id=x>a</p></div>", "x", P::MarginTop, "0"},
      {"width not inherited", "div{width:4px}", "<div><p id=x>a</p></div>", "x", P::Width, "-"},
      {"white-space inherited", ".l p{white-space:nowrap}", "<div class=l><p><span id=x>a</span></p></div>", "x",
       P::WhiteSpace, "^nowrap"},
  });
}

TEST(CssCascade, Shorthands) {
  using P = Property;
  // Shared by the rows below; the p has no class or inline style, so what differs between rows is
  // the CSS and the longhand asked for.
  const char* body = "<p id=x>a</p>";
  // Each row sets a shorthand and reads one longhand. Missing sides are copied: margin:1px 2px
  // gives left the 2px of right, and with three values the third is bottom. Missing parts are
  // reset, not left alone: border:1px solid turns an earlier border-top-color:red into
  // currentcolor, and flex:1 gives a basis of 0%. Importance passes to the longhands, so
  // margin:4px!important keeps its 4px against the 1px of #x.
  RunCases({
      {"margin one value", "p{margin:4px}", body, "x", P::MarginLeft, "4px"},
      {"margin two values", "p{margin:1px 2px}", body, "x", P::MarginLeft, "2px"},
      {"margin three values", "p{margin:1px 2px 3px}", body, "x", P::MarginBottom, "3px"},
      {"margin four values", "p{margin:1px 2px 3px 4px}", body, "x", P::MarginLeft, "4px"},
      {"padding", "p{padding:0 40px 0 14px}", body, "x", P::PaddingRight, "40px"},
      {"margin auto", "p{margin:0 auto 12px auto}", body, "x", P::MarginRight, "auto"},
      {"border all sides", "p{border:1px solid #c3ccd8}", body, "x", P::BorderLeftColor, "#c3ccd8"},
      {"border any order", "p{border:solid #fff 2px}", body, "x", P::BorderTopWidth, "2px"},
      {"border none", "p{border:none}", body, "x", P::BorderTopStyle, "none"},
      {"border resets missing parts", "p{border-top-color:red; border:1px solid}", body, "x", P::BorderTopColor,
       "currentcolor"},
      {"border-bottom", "p{border-bottom:1px solid #e2e7ee}", body, "x", P::BorderBottomStyle, "solid"},
      {"border-bottom leaves top", "p{border-bottom:1px solid #e2e7ee}", body, "x", P::BorderTopStyle, "-"},
      {"border-color four", "p{border-color:red green blue gray}", body, "x", P::BorderLeftColor, "gray"},
      {"border-width", "p{border-width:1px 2px}", body, "x", P::BorderRightWidth, "2px"},
      {"border-radius", "p{border-radius:8px}", body, "x", P::BorderBottomLeftRadius, "8px"},
      {"border-radius two", "p{border-radius:1px 2px}", body, "x", P::BorderTopRightRadius, "2px"},
      {"rgba colour kept whole", "p{border:1px solid rgba(0, 0, 0, 0.5)}", body, "x", P::BorderTopColor,
       "rgba(0, 0, 0, 0.5)"},
      {"background colour", "p{background:#f4f6f9}", body, "x", P::BackgroundColor, "#f4f6f9"},
      {"background image resolved", "p{background:#fff url(/images/bg.svg) no-repeat right top}", body, "x",
       P::BackgroundImage, "url(\"app://base/images/bg.svg\")"},
      {"background repeat", "p{background:#fff url(a.png) no-repeat right top}", body, "x", P::BackgroundRepeat,
       "no-repeat"},
      {"background position", "p{background:#fff url(a.png) no-repeat right 12px center}", body, "x",
       P::BackgroundPosition, "right 12px center"},
      {"background position / size", "p{background:url(a.png) center / 10px 20px}", body, "x", P::BackgroundSize,
       "10px 20px"},
      {"background resets colour", "p{background-color:red; background:url(a.png)}", body, "x", P::BackgroundColor,
       "transparent"},
      {"background gradient", "p{background:linear-gradient(to bottom, #fff 0%, #000 100%)}", body, "x",
       P::BackgroundImage, "linear-gradient(to bottom, #fff 0%, #000 100%)"},
      {"background transparent", "p{background:transparent}", body, "x", P::BackgroundColor, "transparent"},
      {"font size and family", "p{font:bold 14px/20px \"Roboto\", Arial}", body, "x", P::FontFamily,
       "\"Roboto\", Arial"},
      {"font weight", "p{font:bold 14px/20px Roboto}", body, "x", P::FontWeight, "bold"},
      {"font line-height", "p{font:italic 500 14px/20px Roboto}", body, "x", P::LineHeight, "20px"},
      {"font style", "p{font:italic 14px Roboto}", body, "x", P::FontStyle, "italic"},
      {"font without line-height", "p{font:14px Roboto}", body, "x", P::LineHeight, "normal"},
      {"flex number", "p{flex:1}", body, "x", P::FlexBasis, "0%"},
      {"flex none", "p{flex:none}", body, "x", P::FlexShrink, "0"},
      {"flex three", "p{flex:2 3 10px}", body, "x", P::FlexShrink, "3"},
      {"flex-flow", "p{flex-flow:column wrap}", body, "x", P::FlexWrap, "wrap"},
      {"overflow one", "p{overflow:hidden}", body, "x", P::OverflowY, "hidden"},
      {"overflow two", "p{overflow:hidden auto}", body, "x", P::OverflowY, "auto"},
      {"gap", "p{gap:4px 8px}", body, "x", P::ColumnGap, "8px"},
      {"inset", "p{inset:0}", body, "x", P::Left, "0"},
      {"outline", "p{outline:2px dashed blue}", body, "x", P::OutlineStyle, "dashed"},
      {"shorthand inherit", "p{margin:inherit}", body, "x", P::MarginBottom, "inherit"},
      {"later longhand overrides shorthand", "p{margin:4px; margin-left:1px}", body, "x", P::MarginLeft, "1px"},
      {"important shorthand", "p{margin:4px!important} #x{margin:1px}", body, "x", P::MarginTop, "4px"},
  });
}

TEST(CssCascade, ErrorRecovery) {
  using P = Property;
  // The class matters for the selector list ".a, p::after": .a alone would match this element, so
  // the expected "-" shows that one bad selector discards the entire rule.
  const char* body = "<p id=x class=a>a</p>";
  // Rows check how much is thrown away after an error. A bad declaration ends at its semicolon, so
  // the next one still counts. With the unclosed rgb( the block's brace still ends the rule, and
  // the second p rule gives green. Five margin values set no side at all, leaving the built-in
  // "0". Skipping @media has to count nested braces: stopping at the inner one would leave a stray
  // brace before the following rule.
  RunCases({
      {"unknown property skipped", "p{colr:red; color:blue}", body, "x", P::Color, "blue"},
      {"declaration without colon skipped", "p{color red; margin-top:1px}", body, "x", P::MarginTop, "1px"},
      {"empty value skipped", "p{color:; color:blue}", body, "x", P::Color, "blue"},
      {"bad shorthand skipped, rest kept", "p{margin:1px 2px 3px 4px 5px; color:blue}", body, "x", P::Color, "blue"},
      {"bad shorthand sets nothing", "p{margin:1px 2px 3px 4px 5px}", body, "x", P::MarginTop, "0"},
      {"unbalanced parenthesis skipped", "p{color:rgb(1,2; margin-top:1px} p{color:green}", body, "x", P::Color,
       "green"},
      {"bad selector drops the rule only", "p:unknown{color:red} p{color:blue}", body, "x", P::Color, "blue"},
      {"bad selector in a list drops the whole rule", ".a, p::after{color:red}", body, "x", P::Color, "-"},
      {"comments anywhere", "/* x */p/* y */{/* z */color:/**/blue}", body, "x", P::Color, "blue"},
      {"comment inside a string kept", "p{font-family:\"a/*b*/c\"}", body, "x", P::FontFamily, "\"a/*b*/c\""},
      {"unclosed comment ends the sheet", "p{color:blue} /* p{color:red}", body, "x", P::Color, "blue"},
      {"@media skipped whole", "@media screen { p{color:red} } p{margin-top:2px}", body, "x", P::Color, "-"},
      {"@media then rules", "@media screen { p{color:red} } p{margin-top:2px}", body, "x", P::MarginTop, "2px"},
      {"unknown at-rule statement", "@charset \"utf-8\"; p{color:blue}", body, "x", P::Color, "blue"},
      {"stray closing brace", "} p{color:blue}", body, "x", P::Color, "blue"},
      {"unclosed block keeps its declarations", "p{color:blue", body, "x", P::Color, "blue"},
      {"prelude without block dropped", "p{color:blue} div", body, "x", P::Color, "blue"},
      {"nested block skipped", "p{x{y:z} color:blue}", body, "x", P::Color, "blue"},
      {"last declaration without semicolon", "p{margin-top:1px;color:blue}", body, "x", P::Color, "blue"},
      {"important with blank", "p{color:red ! important} #x{color:blue}", body, "x", P::Color, "red"},
      {"html comment tokens ignored", "<!-- p{color:blue} -->", body, "x", P::Color, "blue"},
  });
}

TEST(CssCascade, FontFaceAndImportAreRead) {
  auto sheet = css::ParseStyleSheet(
      "@import url(\"base.css\");\n@import 'other.css';\n"
      "@font-face { font-family: \"Roboto\"; font-weight: 500; src: url(../fonts/roboto-medium.ttf); }\n"
      "@font-face { font-family: icomoon; src: url(/fonts/icomoon.ttf) format('truetype'); }\n"
      "@font-face { src: url(/fonts/nameless.ttf); }\n"
      ".a { background-image: url('../images/a.svg'); } .b { background: url(/images/a.svg) }\n"
      "@import url(late.css);",
      L"app://base/styles/main.css", css::Origin::Author);
  // ASSERT because the next lines index the vector; carrying on with a shorter list would read
  // past its end. Both the url() and the plain string form of @import count.
  ASSERT_EQ(sheet->imports.size(), 2u) << "an @import after the rules is ignored";
  EXPECT_EQ(sheet->imports[0], L"app://base/styles/base.css");
  EXPECT_EQ(sheet->imports[1], L"app://base/styles/other.css");
  ASSERT_EQ(sheet->fontFaces.size(), 2u) << "a face without family is dropped";
  EXPECT_EQ(sheet->fontFaces[0].family, L"Roboto");
  // The weight is kept as the text written in the sheet, not converted to a number.
  EXPECT_EQ(sheet->fontFaces[0].weight, "500");
  EXPECT_EQ(sheet->fontFaces[0].sources, std::vector<std::wstring>{L"app://base/fonts/roboto-medium.ttf"});
  EXPECT_EQ(sheet->fontFaces[1].family, L"icomoon");
  // This face declares no font-weight, so the default is filled in.
  EXPECT_EQ(sheet->fontFaces[1].weight, "normal");
  // The two rules spell the address differently, '../images/a.svg' and /images/a.svg, so
  // duplicates must be found after resolving. Font sources do not appear in this list.
  EXPECT_EQ(sheet->images, std::vector<std::wstring>{L"app://base/images/a.svg"}) << "each image once";
}

// 300,000 pictures, eight to a rule, some used twice: looking each up among those listed
// before takes minutes.
TEST(CssCascade, ManyImagesAreListedOnceInLinearTime) {
  std::string css;
  // 300000 is a multiple of 8, so the last round starts at 299992 and its inner loop ends exactly
  // at 299999.
  for (int i = 0; i < 300000; i += 8) {
    css += ".r{background-image:url(i" + std::to_string(i) + ".png)";
    for (int k = 1; k < 8; ++k) css += ",url(i" + std::to_string(i + k) + ".png)";
    // The repeated picture is number i / 2, never above i, so it has already been listed: round 16
    // repeats i8.png from the round before. These 37,500 repeats must add no entries.
    css += "}.s{background-image:url(i" + std::to_string(i / 2) + ".png)}";
  }
  // A slow lookup would show as running time of this call; the checks below look at the resulting
  // list.
  auto sheet = css::ParseStyleSheet(css, L"app://base/styles/main.css", css::Origin::Author);
  ASSERT_EQ(sheet->images.size(), 300000u);
  EXPECT_EQ(sheet->images[0], L"app://base/styles/i0.png");
  // The .s rule of the first round names i0.png again between i7 and i8; if repeats were listed,
  // index 8 would hold i0.png.
  EXPECT_EQ(sheet->images[8], L"app://base/styles/i8.png") << "in order of first use";
  EXPECT_EQ(sheet->images.back(), L"app://base/styles/i299999.png");
}

// Compares addresses, not contents: fifty siblings that match the same rules and differ merely in
// their text must point to a single style object.
TEST(CssCascade, EqualElementsShareOneStyle) {
  std::string rows;
  // The rows are joined without blanks, so the list contains no text nodes between the paragraphs;
  // the unchecked AsElement calls below depend on that.
  for (int i = 0; i < 50; ++i) rows += "<p class=path>C:\\f" + std::to_string(i) + "</p>";
  auto doc = Page(".list p.path{color:#3a4757; white-space:nowrap}", "<div class=list id=l>" + rows + "</div>");
  doc->Restyle();
  Element* list = ById(doc->root(), "l");
  // Taken after Restyle, with no further restyle before the comparison, so the address stays
  // comparable throughout the loop.
  const SpecifiedStyle* first = &list->firstChild()->AsElement()->specifiedStyle();
  for (auto& c : list->children()) EXPECT_EQ(&c->AsElement()->specifiedStyle(), first);
  // Guards against sharing a style that the rule never reached.
  EXPECT_EQ(first->Text(Property::Color, ""), "#3a4757");
}

TEST(CssCascade, RestyleFollowsStateAttributeAndTreeChanges) {
  // The hover rule comes first yet must win by specificity, (0,2,1) against (0,1,1), so a change
  // of colour comes from the state and not from rule order. The p with id p is followed by a div,
  // so it is not a last child and the 9px rule leaves it alone.
  auto doc = Page(".btn:hover span{color:red} .btn span{color:blue} .on{margin-top:1px} p:last-child{margin-top:9px}",
                  "<button class=btn id=b><span id=s>x</span></button><p id=p>a</p><div id=d><p id=q>a</p></div>");
  EXPECT_EQ(Value(*doc, "s", Property::Color), "blue");
  // The first argument holds the states to set, the second those to clear; the call further down
  // swaps them to end the hover.
  ById(doc->root(), "b")->SetState(STATE_HOVER, 0);
  EXPECT_EQ(Value(*doc, "s", Property::Color), "red") << "a state of an ancestor restyles its descendants";
  ById(doc->root(), "b")->SetState(0, STATE_HOVER);
  EXPECT_EQ(Value(*doc, "s", Property::Color), "blue");

  // Before this the class rule did not match; the new attribute must cause selectors to be matched
  // again.
  ById(doc->root(), "p")->SetAttribute("class", "on");
  EXPECT_EQ(Value(*doc, "p", Property::MarginTop), "1px");

  EXPECT_EQ(Value(*doc, "q", Property::MarginTop), "9px");
  // Appends r behind q. Nothing about q itself changes, yet it stops matching p:last-child, so the
  // restyle has to reach existing siblings of an inserted element.
  ById(doc->root(), "d")->SetHtml("<p id=r>b</p>", SIH_APPEND_AFTER_LAST);
  EXPECT_EQ(Value(*doc, "q", Property::MarginTop), "0") << "no longer the last child";
  EXPECT_EQ(Value(*doc, "r", Property::MarginTop), "9px");
}

// Neither the p nor the span matches a rule, before or after the change, so a restyle that stopped
// at elements whose own matches are unchanged would miss the new colour.
TEST(CssCascade, ParentChangeReachesInheritedValues) {
  auto doc = Page(".dark{color:white}", "<div id=d><p><span id=s>x</span></p></div>");
  // Also computes styles once before the change, so the later check exercises an update rather
  // than a first pass.
  EXPECT_EQ(Value(*doc, "s", Property::Color), "-");
  ById(doc->root(), "d")->SetAttribute("class", "dark");
  // The value crosses two levels, from the div through the p to the span, and keeps its inherited
  // mark.
  EXPECT_EQ(Value(*doc, "s", Property::Color), "^white");
}

}  // namespace
