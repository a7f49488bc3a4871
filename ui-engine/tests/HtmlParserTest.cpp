// The tokenizer and tree builder: pages, fragments, character references, whitespace and
// bad input, as the trees they build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DomDump.h"
#include "html/HtmlParser.h"

namespace {

using UiEngine::Document;
using UiEngineTest::Dump;

// One row of a table: markup and the tree it must give, in the notation of Dump. Text stands in
// quotes, attributes in brackets in their order, children in parentheses, siblings apart by
// commas: p[a=1]("x",br) is a p with a=1 that holds the text x and a br.
struct Case {
  const char* label;
  std::string html;
  std::string expected;
};

// Parses without a page around it and joins the dumps of the top-level nodes with commas, so
// a</div>b gives "ab" as one text node, and input that leaves no node gives an empty string.
std::string Fragment(const std::string& html) {
  std::string s;
  auto nodes = UiEngine::html::ParseFragment(html);
  for (std::size_t i = 0; i < nodes.size(); ++i) s += (i ? "," : "") + Dump(*nodes[i]);
  return s;
}

// In the row with many attributes, a and b come back after nineteen names, so a duplicate must be
// found in a long list too. There b was bare the first time, and the later b=3 must not fill it
// in.
TEST(HtmlParser, TokenizesTagsAndAttributes) {
  const Case cases[] = {
      {"nested elements", "<div><p>a</p></div>", "div(p(\"a\"))"},
      {"tag names lower-cased", "<DIV ID=x><P>a</P></DIV>", "div[id=x](p(\"a\"))"},
      {"double-quoted", "<p class=\"a b\">x</p>", "p[class=a b](\"x\")"},
      {"single-quoted", "<p title='it \"is\"'>x</p>", "p[title=it \"is\"](\"x\")"},
      {"unquoted", "<p data=v1 x=2>x</p>", "p[data=v1][x=2](\"x\")"},
      {"bare attribute", "<div caption-area>x</div>", "div[caption-area](\"x\")"},
      {"bare then valued", "<option value=\"0\" selected localize>K</option>",
       "option[value=0][selected][localize](\"K\")"},
      {"duplicate attribute: the first wins", "<p a=1 a=2>x</p>", "p[a=1](\"x\")"},
      {"duplicates among many attributes",
       "<p a=1 b c d e f g h i j k l m n o p q r s a=2 t b=3 u>x</p>",
       "p[a=1][b][c][d][e][f][g][h][i][j][k][l][m][n][o][p][q][r][s][t][u](\"x\")"},
      {"blanks around =", "<p a = \"1\">x</p>", "p[a=1](\"x\")"},
      {"void elements take no content", "<p>a<br>b<img src=x>c</p>", "p(\"a\",br,\"b\",img[src=x],\"c\")"},
      {"self-closing void", "<p>a<br/>b</p>", "p(\"a\",br,\"b\")"},
      {"comment dropped", "<p>a<!-- <b>not</b> -->b</p>", "p(\"ab\")"},
      {"doctype dropped", "<!DOCTYPE html><p>a</p>", "p(\"a\")"},
      {"processing instruction dropped", "<?xml version=\"1.0\"?><p>a</p>", "p(\"a\")"},
      {"script kept raw, never parsed", "<script>if (a<b) x='</p>';</script>",
       "script(\"if (a<b) x='</p>';\")"},
      {"style kept raw", "<style>p > a { color: red }</style>", "style(\"p > a { color: red }\")"},
      {"raw text end tag in capitals", "<style>a{}</STYLE><p>x</p>", "style(\"a{}\"),p(\"x\")"},
      {"attribute value references", "<p title=\"a&amp;b&lt;\">x</p>", "p[title=a&b<](\"x\")"},
  };
  // The label names the row in a failure, and EXPECT lets the remaining rows run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
}

// The byte order mark must vanish instead of opening the body as text, and the blanks between head
// elements are dropped. In the body they stay: the three newlines at the end of the expected tree
// come from after </p>, after </body> and after </html>, joined into one text node.
TEST(HtmlParser, PageGetsHtmlHeadAndBody) {
  Document doc(L"app://base/page.htm");
  UiEngine::html::ParsePage(doc,
                            "\xEF\xBB\xBF<html window-frame=\"transparent\">\n<head>\n  <meta charset=\"utf-8\">\n"
                            "  <title>Tessary</title>\n  <link rel=\"stylesheet\" href=\"/a.css\">\n</head>\n"
                            "<body role=\"window-caption\">\n  <p>x</p>\n</body>\n</html>\n");
  EXPECT_EQ(Dump(doc.root()),
            "html[window-frame=transparent](head(meta[charset=utf-8],title(\"Tessary\"),link[rel=stylesheet][href=/a.css]),"
            "body[role=window-caption](\"\n  \",p(\"x\"),\"\n\n\n\"))");
}

// A repeated html, head or body tag makes no new element; it adds the attributes the first one
// lacks. In the first row the second body tag brings c=2, f=2 and c=3, and only f=2 is taken. In
// the second, m0=x loses to the earlier m0=0, and m20 alone is added, at the end.
TEST(HtmlParser, HtmlHeadAndBodyKeepTheFirstOfEachAttributeOverAllTheirTags) {
  std::string many;
  for (int i = 0; i < 20; ++i) many += " m" + std::to_string(i) + "=" + std::to_string(i);
  const Case cases[] = {
      {"repeated tags", "<html a=1><head b=1><html a=2 d=2><head b=2 e=2><body c=1><body c=2 f=2 c=3>",
       "html[a=1][d=2](head[b=1][e=2],body[c=1][f=2])"},
      {"many attributes", "<body" + many + "><body m0=x" + many + " m20=20 m0=y>",
       "html(head,body[m0=0][m1=1][m2=2][m3=3][m4=4][m5=5][m6=6][m7=7][m8=8][m9=9][m10=10][m11=11][m12=12][m13=13]"
       "[m14=14][m15=15][m16=16][m17=17][m18=18][m19=19][m20=20])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Document doc(L"app://base/page.htm");
    UiEngine::html::ParsePage(doc, c.html);
    EXPECT_EQ(Dump(doc.root()), c.expected);
  }
}

// 400,000 attributes, a few repeated: comparing each with every earlier one takes minutes
// (on one element, and again on the body that two tags add to).
TEST(HtmlParser, TagsWithManyAttributesStayLinear) {
  std::string attrs;
  // Names wrap after a399989, so the last ten attributes repeat a0 to a9 and 399,990 different
  // names remain.
  for (int i = 0; i < 400000; ++i) attrs += " a" + std::to_string(i % 399990);
  Document doc(L"app://base/page.htm");
  UiEngine::html::ParsePage(doc, "<body" + attrs + "><body" + attrs + " last><p" + attrs + ">x</p>");
  // The second body tag repeats all the names and adds only "last", hence one more than the p has,
  // and in the last place.
  EXPECT_EQ(doc.body()->attributes().size(), 399991u);
  EXPECT_EQ(doc.body()->attributes().back().name, "last");
  // An ASSERT, since the next check goes through these pointers.
  ASSERT_TRUE(doc.body()->firstChild() && doc.body()->firstChild()->AsElement());
  EXPECT_EQ(doc.body()->firstChild()->AsElement()->attributes().size(), 399990u);
}

// What the markup leaves out is filled in by what comes first: a title goes to the head, while
// text or a p opens the body. Once the body has content, a style stays there and doesn't go back
// to the head. An empty page still gets html, head and body.
TEST(HtmlParser, ImpliedStructure) {
  const Case cases[] = {
      {"no html, head or body", "<title>T</title><p>a</p>", "html(head(title(\"T\")),body(p(\"a\")))"},
      {"text opens the body", "hello", "html(head,body(\"hello\"))"},
      {"head element after body content stays in body", "<p>a</p><style>x{}</style>",
       "html(head,body(p(\"a\"),style(\"x{}\")))"},
      {"empty page", "", "html(head,body)"},
      {"body attributes merged", "<body a=1><body b=2>x", "html(head,body[a=1][b=2](\"x\"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Document doc(L"app://base/page.htm");
    UiEngine::html::ParsePage(doc, c.html);
    EXPECT_EQ(Dump(doc.root()), c.expected);
  }
}

// Named references need their semicolon, and unknown ones stay as written; numeric ones do without
// it, so "&#65 x" gives "A x". Zero, surrogates and values past 0x10FFFF become U+FFFD. Some
// literals are split before a letter such as b, because a hex escape would take it in as one more
// digit.
TEST(HtmlParser, CharacterReferences) {
  const Case cases[] = {
      {"the named ones", "&amp;&lt;&gt;&quot;&apos;", "\"&<>\"'\""},
      {"nbsp", "a&nbsp;b", "\"a\xC2\xA0" "b\""},
      {"decimal", "&#65;&#x42;&#X43;", "\"ABC\""},
      {"beyond the BMP", "&#x1F600;", "\"\xF0\x9F\x98\x80\""},
      {"numeric without semicolon", "&#65 x", "\"A x\""},
      {"zero and surrogates replaced", "&#0;&#xD800;", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"out of range replaced", "&#x110000;", "\"\xEF\xBF\xBD\""},
      {"unknown kept as text", "&copy; &bogus; & x", "\"&copy; &bogus; & x\""},
      {"named without semicolon kept", "&amp x", "\"&amp x\""},
      {"ampersand at the end", "a&", "\"a&\""},
      {"escaped markup stays text", "&lt;b&gt;x&lt;/b&gt;", "\"<b>x</b>\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
}

// Text is read in runs up to the next '<', a few bytes at a time: what a run holds must not
// depend on where it starts or ends, nor on how long it is.
TEST(HtmlParser, TextRunsOfAnyLengthAndEnding) {
  // A tag ends whatever the text before it left unfinished. The bytes E2 82 are the start of one
  // three-byte character and give one U+FFFD; the AC inside the i element can't complete them and
  // gives another. A < that opens no tag doesn't end the text: what follows joins the same node.
  const Case cases[] = {
      {"invalid UTF-8 cut by a tag", "a\xC3<b>x</b>", "\"a\xEF\xBF\xBD\",b(\"x\")"},
      {"a sequence split by a tag", "\xE2\x82<i>\xAC</i>", "\"\xEF\xBF\xBD\",i(\"\xEF\xBF\xBD\")"},
      {"reference cut by a tag", "a&amp<b></b>", "\"a&amp\",b"},
      {"ampersand before a tag", "a&<b>c</b>", "\"a&\",b(\"c\")"},
      {"text after a stray < joins", "ab<3 cd<b></b>", "\"ab<3 cd\",b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
  // Every length up to past the first few words, a reference or a non-ASCII letter at each
  // place, before a tag and at the end; and runs longer than any buffer a reader may use.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  // Lengths at and around powers of two, where a reader working in blocks would pass from one to
  // the next, and one far longer.
  for (std::size_t n : {511u, 512u, 513u, 1024u, 1031u, 5000u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    // Up to 40 each place is tried. Longer runs take steps of n / 3 + 1, which gives three places:
    // for 512 they are 0, 171 and 342.
    for (std::size_t at = 0; at <= n; at += n > 40 ? n / 3 + 1 : 1) {
      // The empty one leaves a plain run as the control. The reference shrinks from five bytes to
      // one, and the letter keeps its two, so input and result differ in length in one case only.
      for (const char* special : {"", "&amp;", "\xC3\xBC"}) {
        std::string html, text;
        for (std::size_t k = 0; k < n; ++k) {
          if (k == at) {
            html += special;
            // Compared as a std::string, since == on the bare pointers would compare addresses.
            text += std::string(special) == "&amp;" ? "&" : special;
          }
          // The letters go round the alphabet, so a byte lost, doubled or moved changes the text
          // and not just its length.
          html += static_cast<char>('a' + k % 26);
          text += static_cast<char>('a' + k % 26);
        }
        SCOPED_TRACE("length " + std::to_string(n) + ", at " + std::to_string(at) + ", " + special);
        EXPECT_EQ(Fragment(html), "\"" + text + "\"");
        EXPECT_EQ(Fragment(html + "<b>x</b>"), "\"" + text + "\",b(\"x\")");
        // Stops at the first failure; one fault would otherwise be reported again for a great many
        // lengths and places.
        if (HasFailure()) return;
      }
    }
  }
}

// The parser keeps blanks as written, even a lone space between two spans, because only style can
// tell whether they count; inside select they are dropped. Collapsing is a separate step.
TEST(HtmlParser, WhitespaceBetweenInlineSiblingsSurvives) {
  const Case cases[] = {
      {"blank between spans", "<p><span>a</span> <span>b</span></p>", "p(span(\"a\"),\" \",span(\"b\"))"},
      {"the error row", "<p><span class=\"path\">C:\\x.</span> <span class=\"error-code\">Error code: 5.</span></p>",
       "p(span[class=path](\"C:\\x.\"),\" \",span[class=error-code](\"Error code: 5.\"))"},
      {"raw text kept for white-space pre", "<pre>a\n  b</pre>", "pre(\"a\n  b\")"},
      {"blanks inside select dropped", "<select>\n <option>a</option>\n</select>", "select(option(\"a\"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
  // Each run of blanks becomes one space, and those at the start and end stay as one space each;
  // trimming is left to VisibleText.
  EXPECT_EQ(UiEngine::CollapseWhitespace(L" a \n\t b  "), L" a b ");
}

// The two readings of the same p: TextContent gives the text as parsed, line breaks and indents
// included, while VisibleText collapses the blanks and trims the ends. In the second fragment the
// br becomes a newline and the spaces on both sides of it go.
TEST(HtmlParser, VisibleTextCollapsesAndTrims) {
  auto nodes = UiEngine::html::ParseFragment("<p>\n  <span>KEY found:</span> <span>x</span>\n</p>");
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->AsElement()->VisibleText(), L"KEY found: x");
  EXPECT_EQ(nodes[0]->AsElement()->TextContent(), L"\n  KEY found: x\n");
  auto message = UiEngine::html::ParseFragment("<span>Installation error. <br> Code: 1603 </span>");
  EXPECT_EQ(message[0]->AsElement()->VisibleText(), L"Installation error.\nCode: 1603");
}

// No input is refused; each row pins how the parser recovers. In the misnested row </b> closes the
// i inside it as well, so c lands outside both and </i> finds nothing to close. A tag or comment
// cut off by the end of input is dropped, while an unclosed script takes all that is left as raw
// text. A slash closes only void elements, so <div/> stays open and takes the a.
TEST(HtmlParser, BadInputGivesATree) {
  const Case cases[] = {
      {"unclosed tags", "<div><p><span>a", "div(p(span(\"a\")))"},
      {"misnested", "<b><i>a</b>c</i>", "b(i(\"a\")),\"c\""},
      {"stray end tag ignored", "a</div>b", "\"ab\""},
      {"stray <", "a < b <3 <", "\"a < b <3 <\""},
      {"< before a digit", "1<2", "\"1<2\""},
      {"empty end tag", "a</>b", "\"ab\""},
      {"bogus end tag", "a</ x>b", "\"ab\""},
      {"cut inside a tag", "a<p class=\"x", "\"a\""},
      {"cut inside a comment", "a<!-- b", "\"a\""},
      {"invalid UTF-8 replaced", "a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {"overlong UTF-8 replaced", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"p closed by a block", "<p>a<div>b</div>", "p(\"a\"),div(\"b\")"},
      {"li closes li", "<ul><li>a<li>b</ul>", "ul(li(\"a\"),li(\"b\"))"},
      {"option closes option", "<select><option>a<option>b</select>", "select(option(\"a\"),option(\"b\"))"},
      {"end br is a br", "a</br>b", "\"a\",br,\"b\""},
      {"unclosed script takes the rest", "<script>a<p>b", "script(\"a<p>b\")"},
      {"non-void self-closing is an open tag", "<div/>a", "div(\"a\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
}

TEST(HtmlParser, DeepNestingIsBounded) {
  std::string html;
  // Far more levels than a tree may have, none of them closed, with a text at the innermost point.
  for (int i = 0; i < 100000; ++i) html += "<div>";
  html += "x";
  auto nodes = UiEngine::html::ParseFragment(html);
  ASSERT_EQ(nodes.size(), 1u);
  std::size_t depth = 0;
  const UiEngine::Node* n = nodes[0].get();
  // Counts the steps down along the last children, the top node being 0; the walk ends at a text
  // node or at an element without children.
  while (n->isElement() && n->AsElement()->firstChild()) {
    n = n->AsElement()->lastChild();
    ++depth;
  }
  EXPECT_LE(depth, UiEngine::kMaxTreeDepth);
  // Freeing a tree this size must not recurse either.
  nodes.clear();
}

TEST(HtmlParser, FragmentsWithSeveralTopLevelNodes) {
  const Case cases[] = {
      {"rows", "<p class=\"path\">C:\\a.txt</p><p class=\"path\">C:\\b.txt</p>",
       "p[class=path](\"C:\\a.txt\"),p[class=path](\"C:\\b.txt\")"},
      {"text and br", "Installation error.<br>Code: 1603", "\"Installation error.\",br,\"Code: 1603\""},
      {"html, head and body tags ignored", "<html><body a=1><p>x</p></body></html>", "p(\"x\")"},
      {"module row", "<p><span>KEY found:</span><span>product code:</span>CODE <span>version</span> 1.2.3.4</p>",
       "p(span(\"KEY found:\"),span(\"product code:\"),\"CODE \",span(\"version\"),\" 1.2.3.4\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fragment(c.html), c.expected);
  }
}

// Parsing alone must set the states. selected on an option and checked on an input both give
// STATE_CHECKED, and comparing the whole state, not one bit, shows that no other is set with it.
TEST(HtmlParser, FormStatesFromAttributes) {
  auto nodes = UiEngine::html::ParseFragment("<button disabled>a</button><option selected>b</option><input checked>");
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->AsElement()->state(), STATE_DISABLED);
  EXPECT_EQ(nodes[1]->AsElement()->state(), STATE_CHECKED);
  EXPECT_EQ(nodes[2]->AsElement()->state(), STATE_CHECKED);
}

}  // namespace
