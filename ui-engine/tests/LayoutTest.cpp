// Layout with fixed font metrics: every character is half its font size wide, ascent 0.8 em,
// descent 0.2 em, so "line-height: normal" is one em and positions can be worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/StyleSheet.h"
#include "dom/Document.h"
#include "layout/LayoutEngine.h"
#include "paint/RecordingPainter.h"
#include "render/Renderer.h"
#include "text/FixedTextMeasurer.h"

using namespace UiEngine;
using namespace UiEngine::layout;

namespace {

// An image source that finds nothing, which suits the tests that need no pictures. It empties the
// resolved address as well as returning null, so a caller's string does not keep an address from
// an earlier call.
class NoImages : public ImageSource {
 public:
  std::shared_ptr<Image> ImageFor(Document&, const std::string&, std::wstring& resolved) override {
    resolved.clear();
    return nullptr;
  }
};

// The measurer and the image source are declared before the document and the engine. Members are
// destroyed in reverse order, so the engine goes first, then the document, and the two objects
// handed to the engine's constructor go last. Keep that order when adding members.
class LayoutTest : public ::testing::Test {
 protected:
  // Can be called again and again within one test, as the table tests do for each case: every call
  // replaces the document and builds a new engine, so no boxes or scroll positions carry over.
  // Elements and boxes fetched before a call must not be used after it. It does not lay anything
  // out; the test calls Layout, MinWidth or HeightAt itself.
  void Load(const std::string& html, float dipScale = 1) {
    doc = ParseDocument(html, L"app://base/test.htm", nullptr);
    ASSERT_TRUE(doc);
    engine = std::make_unique<LayoutEngine>(text, images);
    engine->SetDipScale(dipScale);
  }
  Element* ById(const std::string& id) { return Find(doc->root(), id); }
  // Searches depth first, parents before children, so with a duplicate id the first element in
  // document order is returned. Text children give null from AsElement and are skipped.
  static Element* Find(Element& e, const std::string& id) {
    if (e.id() == id) return &e;
    for (auto& c : e.children())
      if (Element* ce = c->AsElement())
        if (Element* r = Find(*ce, id)) return r;
    return nullptr;
  }
  // Gives the border box, so padding and border count but margins do not. The position is in the
  // viewport, which means scrolling an ancestor moves the result. An unknown id records a failure
  // and gives an empty rectangle, so the test can carry on with its other checks.
  RectF Rect(const std::string& id) {
    Element* e = ById(id);
    EXPECT_TRUE(e) << id;
    return e ? engine->BorderBoxInViewport(*e) : RectF{};
  }
  // The id must exist and its element must have a box, so call this after a layout. The reference
  // points into the box tree and is not a copy: a later read through it shows the state after a
  // scroll, for example.
  Box& BoxById(const std::string& id) { return *BoxOf(ById(id)); }
  // Lines of the element's own inline content.
  std::size_t LineCount(const std::string& id) {
    // Adds up the lines of the items that hold inline content. Items without it add nothing, so
    // lines inside child blocks are not counted.
    std::size_t n = 0;
    for (auto& item : BoxById(id).items)
      if (item.inlines) n += item.inlines->lines.size();
    return n;
  }
  // Counts lines across the items that hold inline content, as LineCount does, so an index below
  // LineCount gives a line. Past the end it returns a marker text, which makes a failed comparison
  // easy to read.
  std::wstring LineText(const std::string& id, std::size_t line) {
    for (auto& item : BoxById(id).items) {
      if (!item.inlines) continue;
      InlineContent& ic = *item.inlines;
      if (line >= ic.lines.size()) {
        line -= ic.lines.size();
        continue;
      }
      std::wstring out;
      const LineBox& l = ic.lines[line];
      for (std::uint32_t k = 0; k < l.fragmentCount; ++k) {
        // The fragments of all lines lie in one array, and each line names its run by first index
        // and count.
        const Fragment& f = ic.fragments[l.firstFragment + k];
        // An atomic fragment has no characters to read, so a pair of brackets marks its place.
        // Other fragments are slices of the text the inline content holds. That text is already
        // processed: the tests below expect collapsed blanks and the ellipsis to show up here.
        if (f.kind == Fragment::Kind::Atomic) out += L"[]";
        else out.append(ic.text.data() + f.start, f.length);
      }
      return out;
    }
    return L"<none>";
  }

  FixedTextMeasurer text;
  NoImages images;
  std::unique_ptr<Document> doc;
  std::unique_ptr<LayoutEngine> engine;
};

TEST_F(LayoutTest, BlockBoxesTakeWidthHeightPaddingBorderAndMargins) {
  Load(R"(<html><body style="margin:0">
    <div id="a" style="width:100px;height:50px;padding:5px;border:2px solid red;margin:10px"></div>
    <div id="b" style="width:100px;height:50px;padding:5px;border:2px solid red;box-sizing:border-box"></div>
    <div id="c" style="margin:0 20px;height:10px"></div>
    <div id="d" style="width:50%;margin:0 auto;height:4px"></div>
    <div id="e" style="width:300px;max-width:120px;min-height:30px"></div>
  </body></html>)");
  engine->Layout(*doc, 400, 300);
  // Expected border boxes in a 400px wide viewport. a is 100 + 2 * 5 + 2 * 2 = 114 wide and 50 +
  // 14 = 64 high; b has the same style with border-box and stays 100 x 50. b starts at 10 + 64 +
  // 10 = 84. c loses 20px on each side, leaving 360. d is half of 400, with the other 200 split by
  // its auto margins. e is capped at 120 and raised to 30.
  struct Row {
    const char* id;
    RectF rect;
  } rows[] = {
      {"a", {10, 10, 114, 64}},
      {"b", {0, 84, 100, 50}},  // a's bottom margin 10
      {"c", {20, 134, 360, 10}},
      {"d", {100, 144, 200, 4}},
      {"e", {0, 148, 120, 30}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.id);
    RectF got = Rect(r.id);
    EXPECT_FLOAT_EQ(got.x, r.rect.x);
    EXPECT_FLOAT_EQ(got.y, r.rect.y);
    EXPECT_FLOAT_EQ(got.width, r.rect.width);
    EXPECT_FLOAT_EQ(got.height, r.rect.height);
  }
}

TEST_F(LayoutTest, AdjacentVerticalMarginsCollapseToTheLarger) {
  Load(R"(<html><body style="margin:0">
    <div id="a" style="height:10px;margin-bottom:20px"></div>
    <div id="b" style="height:10px;margin-top:12px"></div></body></html>)");
  engine->Layout(*doc, 200, 100);
  // a ends at 10 and the gap is the larger of 20 and 12, which gives 30. Added margins would give
  // 42.
  EXPECT_FLOAT_EQ(Rect("b").y, 30);
}

// For "wraps", 40px hold 8 characters: "aaa bbb" takes 7, and adding " ccc" would make 11, so ccc
// moves down and the blank before it disappears. The 12-character word takes 60px in a 30px box;
// it is not broken, and the next word gets a line of its own.
TEST_F(LayoutTest, TextWrapsAtBlanksWhereTheLineIsFull) {
  // 10px font: 5px per character.
  struct Case {
    const char* label;
    const char* style;
    const char* text;
    float width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"fits", "", "aaa bbb", 100, {L"aaa bbb"}},
      {"wraps", "", "aaa bbb ccc", 40, {L"aaa bbb", L"ccc"}},
      {"collapses blanks", "", "  aaa    bbb  ", 100, {L"aaa bbb"}},
      {"long word overflows alone", "", "aaaaaaaaaaaa bb", 30, {L"aaaaaaaaaaaa", L"bb"}},
      {"nowrap", "white-space:nowrap", "aaa bbb ccc", 20, {L"aaa bbb ccc"}},
      {"pre keeps blanks and breaks", "white-space:pre", "a  b\nc", 100, {L"a  b", L"c"}},
      {"br breaks", "", "aaa<br>bbb", 100, {L"aaa", L"bbb"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cast to int makes to_string write 40 and not 40.000000. The case's own style follows the
    // width in the same attribute, so it could also override it.
    Load(std::string("<html><body style='margin:0;font-size:10px'><div id='t' style='width:") +
         std::to_string(static_cast<int>(c.width)) + "px;" + c.style + "'>" + c.text + "</div></body></html>");
    engine->Layout(*doc, 400, 300);
    // Has to stop the test on a mismatch, because the loop below indexes lines by the expected
    // count.
    ASSERT_EQ(LineCount("t"), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(LineText("t", i), c.lines[i]) << i;
    // A line is one em, 10px, high, so the height also shows that no empty line was added, for
    // instance by the trailing blanks in "collapses blanks".
    EXPECT_FLOAT_EQ(Rect("t").height, 10.0f * c.lines.size());
  }
}

TEST_F(LayoutTest, LineHeightAndTextAlignPlaceTheLines) {
  Load(R"(<html><body style="margin:0;font-size:10px">
    <div id="n" style="line-height:2">ab</div>
    <div id="p" style="line-height:30px;text-align:center;width:100px">abcd</div>
    <div id="r" style="text-align:right;width:100px">ab</div></body></html>)");
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(Rect("n").height, 20);
  EXPECT_FLOAT_EQ(Rect("p").height, 30);
  // n fills 0 to 20, so p starts at y 20 in the viewport, yet its baseline is expected at 18.
  // Fragment positions are therefore relative to the block's own box and do not include where the
  // block sits.
  InlineContent& center = *BoxById("p").items[0].inlines;
  EXPECT_FLOAT_EQ(center.fragments[0].x, 40);                  // (100 - 20) / 2
  EXPECT_FLOAT_EQ(center.fragments[0].baseline, 10 + 8);  // half-leading 10, ascent 8
  // The two characters take 10px, so they start at 100 - 10.
  EXPECT_FLOAT_EQ(BoxById("r").items[0].inlines->fragments[0].x, 90);
}

TEST_F(LayoutTest, EllipsisCutsAOneLinePathToTheBoxWidth) {
  Load(R"(<html><body style="margin:0;font-size:10px">
    <p id="p" style="width:50px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">C:\Program Files\Tessary\a.dll</p>
    <p id="q" style="width:500px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">C:\short</p>
  </body></html>)");
  engine->Layout(*doc, 600, 300);
  ASSERT_EQ(LineCount("p"), 1u);
  std::wstring line = LineText("p", 0);
  // 50px holds ten 5px characters: nine of the path and the ellipsis.
  EXPECT_EQ(line, std::wstring(L"C:\\Progra") + wchar_t(0x2026));
  // Eight characters take 40px of the 500 available, so the same ellipsis style must leave a
  // fitting line untouched.
  EXPECT_EQ(LineText("q", 0), L"C:\\short");
}


TEST_F(LayoutTest, PopupHeightFollowsItsQuestionWrappedAtTheBlockWidth) {
  // 14px text: 7px a character; 280px of content hold 40.
  struct Case {
    const char* label;
    std::string question;
    int lines;
  } cases[] = {
      {"one line", "Do you want to exit now?", 1},
      {"two lines", std::string(30, 'a') + " " + std::string(30, 'b'), 2},
      {"three lines", std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c'), 3},
      {"forced break", "Installation error.<br>Code: 1603", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The width is given in dip, which equals px here because Load sets a scale of 1. With
    // border-box the padding comes out of the 320: 320 - 2 * 20 = 280 for the text. Two words of
    // 30 letters and a blank are 61 characters, more than the 40 that fit, so each word takes its
    // own line.
    Load(R"(<html><body style="margin:0;font-size:14px"><div style="width:320dip;box-sizing:border-box;padding:20px;line-height:20px">
      <p style="margin:0;text-align:center">)" + c.question + R"(</p></div>
      <div style="display:flex;height:40px"><button style="width:100px">Yes</button></div></body></html>)");
    // Both measurements are made without a Layout call before them. The minimum is the block's
    // given width, not that of the longest word.
    EXPECT_FLOAT_EQ(engine->MinWidth(*doc), 320);
    // The first 40 is the block's top and bottom padding, the last 40 the button row. With three
    // lines the height is 40 + 60 + 40 = 140.
    EXPECT_FLOAT_EQ(engine->HeightAt(*doc, 320), 40 + 20 * c.lines + 40);
  }
}

// At 5px a character, "bbbbbb" needs 30px and the whole nowrap line of 13 characters 65px. The
// padded box adds both sides to its text: 20 + 10 + 2 = 32. The flex row adds the gap between its
// items: 50 + 10 + 70 = 130.
TEST_F(LayoutTest, MinWidthIsTheWidestUnbreakablePieceOrTheGivenWidth) {
  struct Case {
    const char* label;
    const char* body;
    float width;
  } cases[] = {
      {"longest word", "<p style='font-size:10px'>aa bbbbbb ccc</p>", 30},
      {"nowrap line", "<p style='font-size:10px;white-space:nowrap'>aa bbbbbb ccc</p>", 65},
      {"given width", "<div style='width:880dip;height:589dip'><p>x</p></div>", 880},
      {"padding and border count", "<div style='padding:0 5px;border:1px solid;font-size:10px'>abcd</div>", 32},
      {"flex row sums its items", "<div style='display:flex;gap:10px'><div style='width:50px'></div><div style='width:70px'></div></div>", 130},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load(std::string("<html><body style='margin:0'>") + c.body + "</body></html>");
    EXPECT_FLOAT_EQ(engine->MinWidth(*doc), c.width);
  }
}

// The items take 50 + 40 of 350px, which leaves 260 to hand out. At the end, a starts at 260;
// centred, at 130; with grow, b becomes 40 + 260 = 300; an auto margin puts the 260 before b, at
// 50 + 260 = 310. Unless a case sets a height, b is stretched to a's 30px, which is the height of
// the row.
TEST_F(LayoutTest, FlexRowsPlaceTheirItemsByJustifyAlignGapAndGrow) {
  struct Case {
    const char* label;
    const char* container;
    const char* second;
    float ax, bx, bwidth, by, bheight;
  } cases[] = {
      {"start with gap", "gap:10px", "", 0, 60, 40, 0, 30},
      {"end", "justify-content:flex-end", "", 260, 310, 40, 0, 30},
      {"center", "justify-content:center", "", 130, 180, 40, 0, 30},
      {"space-between", "justify-content:space-between", "", 0, 310, 40, 0, 30},
      {"grow takes the rest", "", "flex-grow:1", 0, 50, 300, 0, 30},
      {"align center", "align-items:center", "height:10px", 0, 50, 40, 10, 10},
      {"align end", "align-items:flex-end", "height:10px", 0, 50, 40, 20, 10},
      {"auto margin pushes right", "", "margin-left:auto", 0, 310, 40, 0, 30},
      {"shrink to fit", "width:60px", "flex-shrink:1", 0, 30, 30, 0, 30},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The case's style comes after the defaults in the same attribute, so a case can replace the
    // 350px width. a has flex-shrink:0 and keeps its 50px, and min-width:0 on b takes away the
    // floor that could stop it from shrinking.
    Load(std::string("<html><body style='margin:0'><div id='row' style='display:flex;width:350px;") + c.container +
         "'><div id='a' style='width:50px;height:30px;flex-shrink:0'></div><div id='b' style='width:40px;min-width:0;" +
         c.second + "'></div></div></body></html>");
    engine->Layout(*doc, 400, 300);
    if (std::string(c.label) == "shrink to fit") {
      // 60px for 50 + 40: the shrinkable item gives up what is missing.
      EXPECT_FLOAT_EQ(Rect("b").width, 10);
      continue;
    }
    EXPECT_FLOAT_EQ(Rect("a").x, c.ax);
    EXPECT_FLOAT_EQ(Rect("b").x, c.bx);
    EXPECT_FLOAT_EQ(Rect("b").width, c.bwidth);
    EXPECT_FLOAT_EQ(Rect("b").y, c.by);
    EXPECT_FLOAT_EQ(Rect("b").height, c.bheight);
  }
}

// In the row cases 210px are free: from the right edge a starts at 300 - 50 = 250 and b at 250 -
// 40 = 210. In the column cases 150px are free: a starts at 200 - 30 = 170 and b at 150. An auto
// margin on the side of a that faces the main start moves both items, one on the far side moves b
// alone. So margin-bottom:auto lifts a to 200 - 150 - 30 = 20 and b to 0.
TEST_F(LayoutTest, ReversedFlexContainersJustifyFromTheirMainStartAtTheFarEdge) {
  // a (50 x 30) then b (40 x 20) in a 300 x 200 container: row-reverse starts at the right
  // edge, column-reverse at the bottom edge.
  struct Case {
    const char* label;
    const char* container;
    const char* a;
    float a0, b0;  // main-axis offsets of a and b in the container
  } cases[] = {
      {"row-reverse flex-start", "flex-direction:row-reverse", "", 250, 210},
      {"row-reverse flex-end", "flex-direction:row-reverse;justify-content:flex-end", "", 40, 0},
      {"row-reverse center", "flex-direction:row-reverse;justify-content:center", "", 145, 105},
      {"row-reverse space-between", "flex-direction:row-reverse;justify-content:space-between", "", 250, 0},
      {"row-reverse gap", "flex-direction:row-reverse;gap:10px", "", 250, 200},
      {"row-reverse auto margin", "flex-direction:row-reverse", "margin-left:auto", 250, 0},
      {"column-reverse flex-start", "flex-direction:column-reverse", "", 170, 150},
      {"column-reverse flex-end", "flex-direction:column-reverse;justify-content:flex-end", "", 20, 0},
      {"column-reverse center", "flex-direction:column-reverse;justify-content:center", "", 95, 75},
      {"column-reverse space-between", "flex-direction:column-reverse;justify-content:space-between", "", 170, 0},
      {"column-reverse gap", "flex-direction:column-reverse;gap:10px", "", 170, 140},
      {"column-reverse auto margin", "flex-direction:column-reverse", "margin-bottom:auto", 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Load(std::string("<html><body style='margin:0'><div id='f' style='display:flex;width:300px;height:200px;"
                     "align-items:flex-start;") + c.container +
         "'><div id='a' style='width:50px;height:30px;flex-shrink:0;" + c.a +
         "'></div><div id='b' style='width:40px;height:20px;flex-shrink:0'></div></div></body></html>");
    engine->Layout(*doc, 400, 300);
    // The axis is read from the case's style text. Any "row" in it counts, even the one inside
    // "flex-grow", so a column case must not have such a property in its container style.
    const bool row = std::string(c.container).find("row") != std::string::npos;
    auto main = [&](const char* id) { return row ? Rect(id).x : Rect(id).y; };
    auto cross = [&](const char* id) { return row ? Rect(id).y : Rect(id).x; };
    EXPECT_FLOAT_EQ(main("a"), c.a0);
    EXPECT_FLOAT_EQ(main("b"), c.b0);
    // Reversing the main axis leaves the cross axis alone: with align-items:flex-start both items
    // stay at 0 there.
    EXPECT_FLOAT_EQ(cross("a"), 0);
    EXPECT_FLOAT_EQ(cross("b"), 0);
  }
}

// The list's height of 1px is just its starting size. It grows by the free space, 300 - 64 - 1 -
// 72 = 163, to 164. Its width comes from being stretched across the column.
TEST_F(LayoutTest, ColumnFlexGivesTheGrowingListTheRestOfTheBody) {
  Load(R"(<html><body style="margin:0;width:400px;height:300px;display:flex;flex-direction:column">
    <div id="top" style="height:64px;flex-shrink:0"></div>
    <div id="list" style="flex-grow:1;height:1px;overflow-y:auto"></div>
    <div id="bottom" style="height:72px;flex-shrink:0"></div></body></html>)");
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(Rect("list").y, 64);
  EXPECT_FLOAT_EQ(Rect("list").height, 300 - 64 - 72);
  EXPECT_FLOAT_EQ(Rect("bottom").y, 300 - 72);
  EXPECT_FLOAT_EQ(Rect("list").width, 400);
}

TEST_F(LayoutTest, ScrollExtentAndScrollbarOfAnOverflowingList) {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<p id='r" + std::to_string(i) + "' style='margin:0;height:20px'>row</p>";
  Load("<html><body style='margin:0'><div id='list' style='height:100px;overflow-y:auto;scrollbar-width:10px'>" + rows +
       "</div><div id='short' style='height:100px;overflow-y:auto;scrollbar-width:10px'><p style='margin:0;height:20px'></p></div></body></html>");
  engine->Layout(*doc, 200, 400);
  // This reference stays in use across the scroll below, where it shows the new scroll position.
  Box& list = BoxById("list");
  EXPECT_FLOAT_EQ(list.contentHeight, 200);
  // Content height less visible height: 200 - 100.
  EXPECT_FLOAT_EQ(list.MaxScrollY(), 100);
  EXPECT_FLOAT_EQ(list.scrollbarWidth, 10);
  EXPECT_FLOAT_EQ(Rect("r0").width, 190);  // rows make room for the bar
  EXPECT_FLOAT_EQ(BoxById("short").scrollbarWidth, 0);
  // The geometry is a copy and does not follow the scrolling, so it is fetched again after
  // ScrollTo.
  ScrollbarGeometry g = engine->Scrollbar(list);
  EXPECT_TRUE(g.visible);
  EXPECT_FLOAT_EQ(g.thumb.height, 50);  // half the rows are visible
  EXPECT_TRUE(engine->ScrollTo(*ById("list"), 1000));
  EXPECT_FLOAT_EQ(list.scrollY, 100);  // clamped
  // r5 begins 5 * 20 = 100 down the content, exactly the distance scrolled.
  EXPECT_FLOAT_EQ(Rect("r5").y, 0);
  g = engine->Scrollbar(list);
  // At the end of the scroll range the 50px thumb touches the bottom of the 100px track.
  EXPECT_FLOAT_EQ(g.thumb.y, 50);
}

TEST_F(LayoutTest, HitTestFindsTheDeepestElementUnderScrollingAndClipping) {
  std::string rows;
  for (int i = 0; i < 10; ++i)
    rows += "<p id='r" + std::to_string(i) + "' style='margin:0;height:20px;font-size:10px'><span id='s" +
            std::to_string(i) + "'>text</span></p>";
  Load("<html><body style='margin:0'><div id='list' style='height:100px;overflow-y:auto;scrollbar-width:10px'>" + rows +
       "</div><div id='after' style='height:50px'><button id='b' style='width:60px;height:30px'><span id='in'>ok</span></button></div></body></html>");
  engine->Layout(*doc, 200, 400);
  // At scroll 0 a row is 190px wide, with 20px of text in its upper 10px and the bar from 190 to
  // 200. Row r5 would cover y 100 to 120, but the list is clipped at 100, so the point at 105
  // belongs to the block that follows.
  struct Probe {
    const char* label;
    PointF p;
    const char* id;
  } before[] = {
      {"text is its span", {5, 5}, "s0"},
      {"beside the text is the row", {150, 5}, "r0"},
      {"the scrollbar is the list", {195, 50}, "list"},
      {"a row below the clip is hidden", {150, 105}, "after"},
      {"span inside a button", {30, 115}, "in"},
      {"the button around it", {55, 125}, "b"},
  };
  for (auto& pr : before) {
    SCOPED_TRACE(pr.label);
    Element* hit = engine->HitTest(*doc, pr.p);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id(), pr.id);
  }
  // Now 60 is added to a point's y to find its row: 5 + 60 = 65 falls in r3 (60 to 80), and 85 +
  // 60 = 145 in the text of r7 (140 to 150).
  engine->ScrollTo(*ById("list"), 60);
  Element* hit = engine->HitTest(*doc, {150, 5});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id(), "r3");
  hit = engine->HitTest(*doc, {5, 85});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id(), "s7");
  // A point outside the 400px high viewport has no element, not even the root.
  EXPECT_EQ(engine->HitTest(*doc, {5, 500}), nullptr);
}

// The button is positioned and sits at (100, 40), so the icon lands at 100 + 11 and 40 + 7. The
// corner has no positioned ancestor and is set against the 400 x 300 viewport; the content in the
// flow ends at 40 + 28 = 68, so a box measured from there would sit much higher.
TEST_F(LayoutTest, AbsoluteBoxesAreSetAgainstTheirPositionedAncestor) {
  Load(R"(<html><body style="margin:0"><div style="height:40px"></div>
    <button id="btn" style="position:relative;width:36px;height:28px;padding:0;border:none;display:block;margin-left:100px">
      <span id="icon" style="display:block;position:absolute;left:11px;top:7px;width:14px;height:14px"></span></button>
    <div id="corner" style="position:absolute;right:10px;bottom:20px;width:30px;height:5px"></div></body></html>)");
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(Rect("icon").x, 111);
  EXPECT_FLOAT_EQ(Rect("icon").y, 47);
  EXPECT_FLOAT_EQ(Rect("corner").x, 400 - 10 - 30);
  EXPECT_FLOAT_EQ(Rect("corner").y, 300 - 20 - 5);
}

TEST_F(LayoutTest, InlineBlocksSitOnTheBaselineAndMiddleAlignedOnesAroundIt) {
  Load(R"(<html><body style="margin:0;font-size:10px">
    <div id="line">ab<span id="ib" style="display:inline-block;width:20px;height:30px"></span><span id="mid" style="display:inline-block;width:10px;height:10px;vertical-align:middle"></span></div>
  </body></html>)");
  engine->Layout(*doc, 400, 300);
  // No lines inside: its bottom edge sits on the baseline, 30px down.
  EXPECT_FLOAT_EQ(Rect("ib").x, 10);
  EXPECT_FLOAT_EQ(Rect("ib").y, 0);
  // With the baseline at 30, the strut's descent ends at 32. The middle box is centred at 27.5 and
  // 10px high, so it ends at 32.5 and decides the line's height.
  EXPECT_FLOAT_EQ(Rect("line").height, 30 + 2.5f);  // the middle box reaches below the strut
  RectF mid = Rect("mid");
  EXPECT_FLOAT_EQ(mid.x, 30);
  EXPECT_FLOAT_EQ(mid.y + mid.height / 2, 30 - 2.5f);  // centred half an x-height above the baseline
}

TEST_F(LayoutTest, AppendedRowsAreLaidOutAloneAndEarlierRowsKeepTheirBoxes) {
  std::string rows;
  for (int i = 0; i < 500; ++i) rows += "<p class='path' style='margin:0'>C:\\Folder\\file.dll</p>";
  Load("<html><body style='margin:0'><div id='list' style='height:100px;overflow-y:auto'>" + rows + "</div></body></html>");
  engine->Layout(*doc, 300, 200);
  // The rows follow the list's opening tag with no blank between, so the first child is an element
  // and not a text node.
  Element* first = ById("list")->firstChild()->AsElement();
  ASSERT_TRUE(first);
  Box* firstBox = BoxOf(first);
  // Cleared after the first layout, so that the count below covers the second one alone.
  engine->stats() = {};
  ASSERT_TRUE(ById("list")->SetHtml("<p style='margin:0'>one more</p><p style='margin:0'>and another</p>", SIH_APPEND_AFTER_LAST));
  engine->Layout(*doc, 300, 200);
  // The same address means that the row kept its box and was not rebuilt.
  EXPECT_EQ(BoxOf(first), firstBox);
  // The two rows and their ancestors (list, body, html), not the 500 before them.
  EXPECT_LE(engine->stats().boxesLaidOut, 8u);
  // Each row is one line of the default 16px font. The rows that were not laid out again must
  // still count towards the height.
  EXPECT_FLOAT_EQ(BoxById("list").contentHeight, 502 * 16);
}

TEST_F(LayoutTest, ListRowsOutOfViewWaitForTheirLinesAndMatchRowsLaidOutAtOnce) {
  // The same rows in a scrolling list and in a box that shows them all at the list's width.
  const char* kinds[] = {
      "<p class='r'>C:\\Program Files\\Tessary\\file.dll</p>",
      "<p class='r'>C:\\a\\very\\long\\path\\that\\is\\cut\\with\\an\\ellipsis\\name.dll</p>",
      "<p class='r big'>bigger text</p>",
      "<p class='r'> </p>",
      "<p class='r'>with <span>a span</span></p>",
      "<p class='r' style='text-align:right'>right</p>",
      "<p class='r'>  spaces   inside  </p>",
  };
  std::string list, all;
  for (int i = 0; i < 300; ++i) {
    // The first rule that matches wins, so the order matters: row 71 is a big one by 71 % 17 == 3,
    // although 71 % 5 == 1 would also pick the long path. The different periods mix the kinds
    // irregularly over the 300 rows.
    std::string row = kinds[i % 17 == 3 ? 2 : i % 23 == 5 ? 3 : i % 31 == 7 ? 4 : i % 37 == 9 ? 5 : i % 5 == 1 ? 1 : i % 7 == 2 ? 6 : 0];
    // The id carries its closing quote, and substr(2) drops the "<p" of the row. Row 5 of the list
    // thus begins with <p id='l5' class='r'>, and its twin in the other box has the id a5.
    std::string id = std::to_string(i) + "'";
    list += "<p id='l" + id + row.substr(2);
    all += "<p id='a" + id + row.substr(2);
  }
  Load("<html><head><style>.r{margin:0;padding:1px 4px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;"
       "font-size:10px;line-height:14px} .big{font-size:20px;line-height:normal}</style></head><body style='margin:0'>"
       "<div id='list' style='width:200px;height:100px;overflow-y:auto;scrollbar-width:10px'>" + list +
       "</div><div id='all' style='width:190px'>" + all + "</div></body></html>");
  engine->Layout(*doc, 400, 300);
  Box& lb = BoxById("list");
  ASSERT_FLOAT_EQ(lb.scrollbarWidth, 10);
  // Most rows in the list have no lines yet, so their heights must be right before the lines
  // exist. Otherwise the scroll range would be wrong.
  EXPECT_FLOAT_EQ(lb.contentHeight, BoxById("all").height);
  auto waiting = [&](int i) { return BoxById("l" + std::to_string(i)).deferred; };
  EXPECT_TRUE(waiting(250));  // far out of view
  EXPECT_FALSE(waiting(0));
  // Compares a list row with its twin. Position, height and baseline must agree even while the row
  // waits; lines and fragments are compared once it has them. A failed ASSERT leaves this lambda,
  // not the whole test.
  auto same = [&](int i) {
    std::string l = "l" + std::to_string(i), a = "a" + std::to_string(i);
    SCOPED_TRACE(l);
    EXPECT_FLOAT_EQ(BoxById(l).y, BoxById(a).y);
    EXPECT_FLOAT_EQ(BoxById(l).height, BoxById(a).height);
    EXPECT_FLOAT_EQ(BoxById(l).firstBaseline, BoxById(a).firstBaseline);
    if (waiting(i)) return;
    ASSERT_EQ(LineCount(l), LineCount(a));
    for (std::size_t k = 0; k < LineCount(l); ++k) EXPECT_EQ(LineText(l, k), LineText(a, k));
    // A row may have no items, so this is checked before the first one is read. Both twins must
    // then agree on having no inline content.
    const InlineContent* li = BoxById(l).items.empty() ? nullptr : BoxById(l).items[0].inlines.get();
    const InlineContent* ai = BoxById(a).items.empty() ? nullptr : BoxById(a).items[0].inlines.get();
    ASSERT_EQ(!li, !ai);
    if (!li) return;
    ASSERT_EQ(li->fragments.size(), ai->fragments.size());
    for (std::size_t k = 0; k < li->fragments.size(); ++k) {
      EXPECT_FLOAT_EQ(li->fragments[k].x, ai->fragments[k].x);
      EXPECT_FLOAT_EQ(li->fragments[k].width, ai->fragments[k].width);
      EXPECT_FLOAT_EQ(li->fragments[k].baseline, ai->fragments[k].baseline);
    }
  };
  for (int i = 0; i < 300; ++i) same(i);
  // Scrolled anywhere, the rows in view have their lines.
  for (float y : {1500.0f, 3000.0f, 1e6f}) {
    SCOPED_TRACE(y);
    engine->ScrollTo(*ById("list"), y);
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
      Box& b = BoxById("l" + std::to_string(i));
      // Passes over rows that lie wholly above or below the 100px window; rows cut by an edge, or
      // just touching it, count as in view.
      if (b.y + b.height < lb.scrollY || b.y > lb.scrollY + 100) continue;
      ++shown;
      EXPECT_FALSE(waiting(i)) << i;
      same(i);
    }
    // Without this the loop would pass even if no row were in view. The tallest rows are 22px, so
    // 100px show more than three.
    EXPECT_GT(shown, 3);
  }
  // Rows changed while they wait: laid out like the same change where all is shown.
  for (int i : {130, 132, 133}) {
    ASSERT_TRUE(waiting(i)) << i;
    const wchar_t* text = i == 130 ? L" " : i == 132 ? L"a new and longer text for this row of the list" : L"x";
    ById("l" + std::to_string(i))->SetText(text);
    ById("a" + std::to_string(i))->SetText(text);
  }
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(lb.contentHeight, BoxById("all").height);
  // Brings the changed rows into view, so that they get their lines and same compares those as
  // well.
  engine->ScrollTo(*ById("list"), BoxById("l129").y);
  for (int i = 125; i < 140; ++i) same(i);
}


TEST_F(LayoutTest, RandomChangesBetweenLayoutsNeverLeaveStaleBoxesBehind) {
  Load(R"(<html><body style="margin:0;font-size:10px"><div id="bar" style="display:flex;gap:4px"></div>
    <div id="list" style="height:80px;overflow-y:auto"></div><p id="text"></p></body></html>)");
  const char* pieces[] = {
      "<p>plain row</p>",
      "<p class='x' style='white-space:nowrap;overflow:hidden;text-overflow:ellipsis'>C:\\a\\very\\long\\path\\name.dll</p>",
      "<span>inline <b>bold</b> text</span>",
      "<button style='width:30px'>ok</button>",
      "<div style='position:absolute;right:0;top:0;width:5px;height:5px'></div>",
      "<img style='width:10px;height:10px'>",
      "<div style='display:none'>hidden</div>",
      "text only ",
      "<select><option>one</option><option selected>two</option></select>",
      "<div style='display:flex'><span>a</span><span style='flex-grow:1'>b</span></div>",
      "<br>",
  };
  const char* targets[] = {"bar", "list", "text"};
  // Uses the engine that Load has just built. Loading again would replace that engine, so the test
  // keeps one document for all rounds.
  render::Renderer renderer(*engine);
  unsigned seed = 12345;
  auto next = [&](unsigned n) {
    // A fixed seed gives the same changes on every run of a build, so a failing round can be
    // repeated. Unsigned overflow wraps by the rules of the language. The upper bits are taken
    // because the low bits of such a generator repeat after few steps. n must not be 0.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Element* target = ById(targets[next(3)]);
    ASSERT_TRUE(target);
    switch (next(5)) {
      case 0: target->SetHtml(pieces[next(11)], SIH_APPEND_AFTER_LAST); break;
      case 1: target->SetHtml(pieces[next(11)], SIH_REPLACE_CONTENT); break;
      case 2:
        // The check for children also keeps next from dividing by zero.
        if (!target->children().empty()) target->RemoveChild(next(static_cast<unsigned>(target->children().size())));
        break;
      case 3: target->SetState(next(2) ? STATE_DISABLED : STATE_HOVER, next(2) ? STATE_DISABLED | STATE_HOVER : 0); break;
      // This replaces the element's whole style attribute, so the bar can stop being a flex
      // container and the list can stop scrolling in the middle of the run.
      case 4: target->SetAttribute("style", next(2) ? "display:block" : "width:50%;padding:3px"); break;
    }
    float width = static_cast<float>(50 + next(400));
    engine->Layout(*doc, width, 200);
    // Hit tests and painting walk what the layout left behind, so a box that still refers to a
    // removed element would be used here. Some points lie outside the viewport on purpose of the
    // range: x goes up to 499 and y up to 299.
    for (int k = 0; k < 5; ++k) engine->HitTest(*doc, {static_cast<float>(next(500)), static_cast<float>(next(300))});
    RecordingPainter painter({0, 0, width, 200});
    renderer.Paint(*doc, painter, {0, 0, width, 200});
    // Scrolling comes after painting, so the next round changes and lays out a document that may
    // be scrolled.
    if (next(4) == 0) engine->ScrollTo(*ById("list"), static_cast<float>(next(200)));
    if (next(8) == 0) {
      // Measuring between two layouts uses other widths than the last layout did, and the next
      // round must still lay out correctly after it.
      EXPECT_GE(engine->MinWidth(*doc), 0);
      EXPECT_GE(engine->HeightAt(*doc, width), 0);
    }
  }
}


// A flex item's inline content takes in the content of the inlines inside it; replacing what
// an inner inline holds changes the item's content, and the item measures what it holds now.
// The item kept its pieces from before, one of them the inline block just removed.
TEST_F(LayoutTest, AFlexItemMeasuresTheNewContentOfAnInlineInsideIt) {
  Load(R"(<html><body style="margin:0;font-size:10px"><div style="display:flex">
    <div id="item">a <span id="inner">b <i style="display:inline-block;width:80px">c</i></span></div></div></body></html>)");
  engine->Layout(*doc, 400, 100);
  EXPECT_FLOAT_EQ(Rect("item").width, 20 + 80);  // "a b " and the inline block
  // Replaces all that the inner span held, the "b " and the inline block, so the item is left with
  // four characters of 5px.
  ById("inner")->SetText(L"bb");
  engine->Layout(*doc, 400, 100);
  EXPECT_FLOAT_EQ(Rect("item").width, 20);  // "a bb"
}

// An image with a fixed 2:1 shape. Drawing does nothing, since the tests look at sizes alone.
class StubImage : public Image {
 public:
  SizeF IntrinsicSize() const override { return {40, 20}; }
  void Draw(const DrawTarget&, const RectF&, float) const override {}
};

// Knows one picture by its exact url. The resolved address is filled in for unknown urls too.
// Characters are widened one by one, which is enough for the plain ASCII names used here.
class OneImage : public ImageSource {
 public:
  std::shared_ptr<Image> ImageFor(Document&, const std::string& url, std::wstring& resolved) override {
    resolved = L"app://base/" + std::wstring(url.begin(), url.end());
    return url == "logo.svg" ? image : nullptr;
  }
  std::shared_ptr<Image> image = std::make_shared<StubImage>();
};

TEST_F(LayoutTest, ImagesTakeTheirIntrinsicSizeOrTheGivenOneKeepingTheirShape) {
  OneImage source;
  doc = ParseDocument(R"(<html><body style="margin:0">
    <img id="plain" src="logo.svg"><br>
    <img id="wide" src="logo.svg" style="width:80px"><br>
    <img id="low" src="logo.svg" style="height:10px"><br>
    <img id="both" src="logo.svg" style="width:10px;height:30px"><br>
    <img id="missing" src="nothing.png"></body></html>)",
                      L"app://base/test.htm", nullptr);
  // Built by hand, because Load would give the engine the source that finds no images.
  engine = std::make_unique<LayoutEngine>(text, source);
  engine->Layout(*doc, 400, 300);
  // One given side sets the other by the 40:20 shape: width 80 gives height 40, height 10 gives
  // width 20. With both given the shape is ignored, and a picture that is not found takes no
  // space.
  struct Row {
    const char* id;
    float width, height;
  } rows[] = {{"plain", 40, 20}, {"wide", 80, 40}, {"low", 20, 10}, {"both", 10, 30}, {"missing", 0, 0}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_FLOAT_EQ(Rect(r.id).width, r.width);
    EXPECT_FLOAT_EQ(Rect(r.id).height, r.height);
  }
  engine->SetDipScale(2);  // intrinsic sizes are dip
  // The new scale shows in the boxes after another layout: 40 dip become 80px.
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(Rect("plain").width, 80);
}

TEST_F(LayoutTest, UrlsOfAStyleSheetReachTheComputedStyleResolvedAgainstTheSheet) {
  // The page and its sheet sit in different folders: only the sheet's folder finds the pictures.
  doc = ParseDocument("<html><body><p id=a class=a>x</p><p id=b class=b>y</p><p id=c class=c>z</p></body></html>",
                      L"app://base/pages/page.htm", nullptr);
  doc->AddStyleSheet(css::ParseStyleSheet(".a { background-image: url(../images/a.svg) }\n"
                                          ".b { background: url(\"/images/it's \\\"b\\\".svg\") no-repeat }\n"
                                          ".c { background-image: url(icons/c.svg) }",
                                          L"app://base/styles/main.css", css::Origin::Author));
  const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>";
  // One less than sizeof leaves out the zero that ends the string literal.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(svg, svg + sizeof(svg) - 1);
  doc->AddResource(Resource{L"app://base/images/a.svg", RT_DATA_IMAGE, bytes});
  doc->AddResource(Resource{L"app://base/styles/icons/c.svg", RT_DATA_IMAGE, bytes});
  // Same file name, other folders: a match on the path's end would take these.
  doc->AddResource(Resource{L"app://base/pages/icons/c.svg", RT_DATA_IMAGE,
                            std::make_shared<const std::vector<std::uint8_t>>()});
  DocumentImageSource source;
  engine = std::make_unique<LayoutEngine>(text, source);
  engine->Layout(*doc, 400, 300);
  // No resource is added for b, so its picture is not found, but its address must still be
  // resolved.
  struct Row {
    const char* id;
    const char* url;
    bool found;
  } rows[] = {{"a", "app://base/images/a.svg", true},
              {"b", "app://base/images/it's \"b\".svg", false},
              {"c", "app://base/styles/icons/c.svg", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    // Styles are read after the layout. The url in the style is already the full address, so
    // looking it up must give the same address back.
    const style::ComputedStyle* s = engine->StyleOf(*ById(r.id));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->backgroundImageUrl, r.url);
    std::wstring resolved;
    EXPECT_EQ(source.ImageFor(*doc, s->backgroundImageUrl, resolved) != nullptr, r.found);
    EXPECT_EQ(resolved, style::Widen(r.url));
  }
}

TEST_F(LayoutTest, TextBesideElementsOfAFlexContainerIsAnItemOfItsOwn) {
  // 10px font: text one em tall, 5px a character.
  struct Case {
    const char* label;
    const char* container;
    const char* children;
    std::size_t textItem;
    RectF text;  // the anonymous item, in the container's border box
  } cases[] = {
      {"row, after an element", "", "<div style='width:30px;height:20px'></div>text", 1, {30, 0, 20, 10}},
      {"row, between elements", "", "<div style='width:30px'></div>text<div style='width:10px'></div>", 1, {30, 0, 20, 10}},
      {"row-reverse", "flex-direction:row-reverse", "<div style='width:30px'></div>text", 1, {250, 0, 20, 10}},
      {"column, after an element", "flex-direction:column", "<div style='height:15px'></div>text", 1, {0, 15, 20, 10}},
      {"column, before an element", "flex-direction:column", "text<div style='height:15px'></div>", 0, {0, 0, 20, 10}},
      {"column-reverse", "flex-direction:column-reverse", "<div style='height:15px'></div>text", 1, {0, 0, 20, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load(std::string("<html><body style='margin:0;font-size:10px'><div id='f' style='display:flex;width:300px;"
                     "align-items:flex-start;") + c.container + "'>" + c.children + "</div></body></html>");
    engine->Layout(*doc, 400, 300);
    Box& f = BoxById("f");
    // Items keep document order even in reversed containers: in the row-reverse case the text is
    // item 1, although it lies to the left of item 0 at 300 - 30 - 20 = 250. In column-reverse it
    // ends up above the 15px block, at y 0.
    ASSERT_LT(c.textItem, f.items.size());
    const Item& it = f.items[c.textItem];
    ASSERT_TRUE(it.inlines);
    EXPECT_FLOAT_EQ(it.x, c.text.x);
    EXPECT_FLOAT_EQ(it.y, c.text.y);
    EXPECT_FLOAT_EQ(it.width, c.text.width);
    EXPECT_FLOAT_EQ(it.height, c.text.height);
    ASSERT_EQ(it.inlines->fragments.size(), 1u);
    // The fragment's x equals the item's own x, 30 in the first case. Fragments are therefore
    // placed from the container's box and not from the item, and adding the two would count the
    // offset twice.
    EXPECT_FLOAT_EQ(it.inlines->fragments[0].x, c.text.x);
  }
}

// The body's right alignment would reach the buttons by inheritance, but the default sheet sets
// centre on the button itself, which wins: (100 - 10) / 2 = 45. The style on the second button
// beats the default sheet in turn.
TEST_F(LayoutTest, ButtonLabelsAreCentredByTheDefaultSheetUnlessAPageAlignsThem) {
  Load(R"(<html><body style="margin:0; font-size:10px; text-align:right">
    <button id="inherits" style="width:100px; padding:0; border:0">ab</button>
    <button id="own" style="width:100px; padding:0; border:0; text-align:left">ab</button></body></html>)");
  engine->Layout(*doc, 400, 300);
  for (auto [id, x] : {std::pair<const char*, float>{"inherits", 45}, {"own", 0}}) {
    SCOPED_TRACE(id);
    const InlineContent* ic = BoxById(id).items.empty() ? nullptr : BoxById(id).items[0].inlines.get();
    ASSERT_TRUE(ic && !ic->fragments.empty());
    EXPECT_FLOAT_EQ(ic->fragments[0].x, x);
    // The expected alignment is derived from x: 0 stands for left, anything else for centre. A new
    // row with another alignment needs its own value here.
    EXPECT_EQ(engine->StyleOf(*ById(id))->textAlign, x ? style::TextAlign::Center : style::TextAlign::Left);
  }
}

}  // namespace
