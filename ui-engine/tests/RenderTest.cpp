// Pages painted into a DIB, checked by pixel probes; what is outside the clip is not drawn.
#include <gtest/gtest.h>

#include "RenderSupport.h"
#include "paint/RecordingPainter.h"

using namespace UiEngine;
using namespace RenderSupport;

namespace {

TEST(RenderTest, DisabledButtonPaintsInItsDisabledColourAndEnabledInItsOwn) {
  Page page(ControlsPage(), 760, 330);
  SetControlStates(page);
  DibSurface& s = page.Paint();
  struct Probe {
    const char* id;
    std::uint32_t rgb;
  } probes[] = {
      {"p-normal", 0x2F6BD8}, {"p-hover", 0x3B78E6}, {"p-active", 0x2556B0}, {"p-disabled", 0xA9BBD8},
      {"s-normal", 0xFFFFFF}, {"s-hover", 0xEEF3FC},
  };
  for (auto& pr : probes) {
    SCOPED_TRACE(pr.id);
    RectF r = page.Rect(pr.id);
    // Left of the centred text, inside the rounded end.
    std::uint32_t px = s.Pixel(static_cast<int>(r.x + 5), static_cast<int>(r.y + r.height / 2));
    EXPECT_TRUE(Near(px, pr.rgb)) << std::hex << px;
  }
}

TEST(RenderTest, ScrolledListDrawsOnlyInsideItsPaddingBox) {
  std::string rows;
  for (int i = 0; i < 50; ++i) rows += "<p style='margin:0;height:20px;background:#d03030'></p>";
  Page page("<html><body style='margin:0;background:#ffffff'><div style='height:30px'></div>"
            "<div id='list' style='height:100px;overflow-y:auto;border:2px solid #000;scrollbar-width:none'>" +
                rows + "</div><div style='height:100px'></div></body></html>",
            200, 300);
  page.layout().ScrollTo(*page.ById("list"), 333);
  DibSurface& s = page.Paint();
  EXPECT_TRUE(Near(s.Pixel(50, 15), 0xFFFFFF));   // above the list
  EXPECT_TRUE(Near(s.Pixel(50, 31), 0x000000));   // its border
  EXPECT_TRUE(Near(s.Pixel(50, 60), 0xD03030));   // rows inside
  EXPECT_TRUE(Near(s.Pixel(50, 133), 0x000000));  // bottom border
  EXPECT_TRUE(Near(s.Pixel(50, 140), 0xFFFFFF));  // rows scrolled below it are clipped
  EXPECT_TRUE(Near(s.Pixel(50, 200), 0xFFFFFF));
}

TEST(RenderTest, LongListPaintsOnlyTheRowsInView) {
  std::string rows;
  for (int i = 0; i < 5000; ++i) rows += "<p style='margin:0'>C:\\Folder\\file-" + std::to_string(i) + ".dll</p>";
  Page page("<html><body style='margin:0;font-family:Roboto;font-size:12px;line-height:20px'>"
            "<div id='list' style='height:200px;overflow-y:auto'>" + rows + "</div></body></html>",
            300, 300);
  page.layout().ScrollTo(*page.ById("list"), 20.0f * 2500);
  RecordingPainter rec({0, 0, 300, 300});
  page.PaintWith(rec);
  int texts = 0;
  bool sawMiddle = false;
  for (const auto& call : rec.Calls()) {
    if (call.op != RecordingPainter::Op::DrawTextRun) continue;
    ++texts;
    if (call.text == L"C:\\Folder\\file-2500.dll") sawMiddle = true;
  }
  EXPECT_TRUE(sawMiddle);
  EXPECT_LE(texts, 20);  // ten rows in view and a few around them, not 5000
}

// Absolute and fixed boxes are placed on their own, so the row or line holding them may lie
// far out of view while they are in it: they still draw, are hit, and the rows in view
// around them are still the only ones drawn. They were left out with the row or line that
// held them.
TEST(RenderTest, FixedAndAbsoluteBoxesHeldByRowsAndLinesOutOfViewDrawAndAreHit) {
  const std::string fixed = "<div id='box' style='position:fixed;left:10px;top:10px;width:20px;height:20px;background:#d03030'></div>";
  const std::string absolute = "<div id='box' style='position:absolute;left:10px;top:10px;width:20px;height:20px;background:#d03030'></div>";
  std::string rows;
  for (int i = 0; i < 40; ++i) rows += "<div style='height:100px'>row</div>";
  struct Case {
    const char* label;
    std::string body;
  };
  const Case cases[] = {
      {"fixed in the last of 40 rows", rows + "<div>" + fixed + "</div>"},
      {"fixed deep in the last row", "<div>" + rows + "<div><p>" + fixed + "</p></div></div>"},
      {"absolute in the last row, the body its containing block", rows + "<div>" + absolute + "</div>"},
      {"fixed in a block on a second line 1000 px down", "<div style='line-height:1000px'><span>w <div>" + fixed + "</div></span></div>"},
      {"fixed in an inline-block on a line 1000 px down", "<div style='line-height:1000px'>w<br><span style='display:inline-block'>" + fixed + "</span></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Page page("<html><body style='margin:0;background:#ffffff;font-family:Roboto'>" + c.body + "</body></html>", 200, 150);
    DibSurface& s = page.Paint();
    EXPECT_TRUE(Near(s.Pixel(20, 20), 0xD03030)) << std::hex << s.Pixel(20, 20);
    EXPECT_TRUE(Near(s.Pixel(40, 20), 0xFFFFFF));
    EXPECT_EQ(page.layout().HitTest(page.doc(), {20, 20}), page.ById("box"));
  }
  // Rows out of view that hold nothing placed on its own are still left out.
  Page page("<html><body style='margin:0'>" + rows + "<div>" + fixed + "</div></body></html>", 200, 150);
  RecordingPainter rec({0, 0, 200, 150});
  page.PaintWith(rec);
  int texts = 0;
  for (const auto& call : rec.Calls()) texts += call.op == RecordingPainter::Op::DrawTextRun;
  EXPECT_LE(texts, 4);
}

TEST(RenderTest, RoundedCornerOfAPanelIsAntialiasedAndTheCanvasOutsideIt) {
  Page page("<html><body style='margin:0;background:#f4f6f9'><div id='card' style='margin:10px;width:100px;height:60px;"
            "background:#2f6bd8;border-radius:12px'></div></body></html>",
            140, 90);
  DibSurface& s = page.Paint();
  EXPECT_TRUE(Near(s.Pixel(10, 10), 0xF4F6F9));   // the corner's outside
  EXPECT_TRUE(Near(s.Pixel(60, 40), 0x2F6BD8));   // the inside
  // Along the diagonal into the corner the arc passes through a pixel of mixed colour.
  int mixed = 0;
  for (int d = 0; d < 12; ++d) {
    std::uint32_t px = s.Pixel(10 + d, 10 + d);
    if (!Near(px, 0xF4F6F9, 4) && !Near(px, 0x2F6BD8, 4)) ++mixed;
  }
  EXPECT_GE(mixed, 1);
}

// A tiled background starts at the first tile in view, however far away its position puts
// the pattern's origin: stepping there in floats never advanced (-1e9f + 16 == -1e9f).
TEST(RenderTest, TiledBackgroundsDrawTheTilesInViewWhereverTheyStart) {
  const std::string tile = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16'/></svg>";
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tile.begin(), tile.end());
  struct Case {
    const char* label;
    const char* background;
    std::size_t tiles;
    RectF first;  // the first tile drawn
  };
  const Case cases[] = {
      {"repeat-x from x = -1e9", "-1000000000px 0 repeat-x", 13, {0, 0, 16, 16}},
      {"repeat-x from x = +1e9", "1000000000px 0 repeat-x", 13, {0, 0, 16, 16}},
      {"repeated both ways from -1e7", "-10000000px -10000000px repeat", 13 * 4, {0, 0, 16, 16}},
      {"repeat-y at a fraction", "3.5px 5.25px repeat-y", 4, {3.5f, -10.75f, 16, 16}},
      {"a single tile far away", "1000000000px 0 no-repeat", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Page page(std::string("<html><body style='margin:0'><div style='width:200px;height:50px;background:url(/images/t.svg) ") +
                  c.background + "'></div></body></html>",
              300, 100);
    page.doc().AddResource(Resource{L"app://base/images/t.svg", RT_DATA_IMAGE, bytes});
    RecordingPainter rec({0, 0, 300, 100});
    page.PaintWith(rec);
    const std::vector<RecordingPainter::Call> draws = rec.CallsOf(RecordingPainter::Op::DrawImage);
    ASSERT_EQ(draws.size(), c.tiles);
    if (draws.empty()) continue;
    EXPECT_FLOAT_EQ(draws[0].rect.x, c.first.x);
    EXPECT_FLOAT_EQ(draws[0].rect.y, c.first.y);
    EXPECT_FLOAT_EQ(draws[0].rect.width, c.first.width);
    for (const auto& d : draws) EXPECT_TRUE(d.rect.Intersects({0, 0, 200, 50})) << d.rect.x << "," << d.rect.y;
  }
}

TEST(RenderTest, TranslucentBoxComposesItsClippedContentAsOneLayer) {
  Page page("<html><body style='margin:0;background:#ffffff'><div style='opacity:0.5;width:100px;height:60px;background:#000000'>"
            "<div style='margin:10px;width:40px;height:40px;overflow:hidden;border-radius:6px;background:#ff0000'>"
            "<div style='width:80px;height:80px;background:#0000ff'></div></div></div><p style='margin:0;height:10px;background:#00ff00'></p></body></html>",
            140, 90);
  DibSurface& s = page.Paint();
  EXPECT_TRUE(Near(s.Pixel(80, 30), 0x808080, 10));  // black at half
  EXPECT_TRUE(Near(s.Pixel(30, 30), 0x8080FF, 10));  // blue over black in the layer, then half over white
  EXPECT_TRUE(Near(s.Pixel(55, 30), 0x808080, 10));  // the blue child is clipped at 50
  EXPECT_TRUE(Near(s.Pixel(50, 65), 0x00FF00, 10));  // after the layer: opaque again
}

// A tree at the depth cap of each kind of box, built as a handler can build one (fragments of
// 300 levels put into the deepest element, again and again), is styled, laid out, measured,
// hit-tested, walked for focus and painted on this thread's stack, which is as large as the
// window thread's (2 MB). Without the cap the tree would be 40 times as deep.
TEST(RenderTest, ATreeAtTheDepthCapDraws) {
  struct Case {
    const char* level;
    const char* text;  // after the levels: it lands in the deepest element the fragment opens
  };
  const Case cases[] = {
      {"<div>", "x"},
      {"<span>", "x"},
      {"<div style='display:inline-block'>", "x"},
      {"<div style='position:relative;left:1px'>", "x"},
      {"<div style='position:absolute;top:1px'>", "x"},
      {"<div style='overflow-y:auto;height:150px'>", "x"},
      {"<div tabindex='0'>", "x"},
      {"<div style='border:1px solid red;border-radius:3px;box-shadow:0 0 2px #000;padding:1px'>", "x"},
      {"<div style='opacity:0.9;background:#eee'>", "x"},
      {"<pre style='text-align:center'>", "x"},
      // Kept out: columns of flex containers, whose layout time doubles with each level.
      {"<div style='display:flex'>", "x"},
      {"<div style='display:inline-flex;align-items:center'>", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Page page("<html><body style='margin:0;font:12px Roboto'></body></html>", 300, 200);
    std::string levels;
    for (int i = 0; i < 300; ++i) levels += c.level;
    Element* deepest = page.doc().body();
    for (int round = 0; round < 40; ++round) {
      deepest->SetHtml(levels + c.text, SIH_APPEND_AFTER_LAST);
      for (Element* down = deepest; down;) {
        deepest = down;
        down = nullptr;
        for (auto& n : deepest->children())
          if (n->isElement()) down = n->AsElement();
      }
    }
    DibSurface& surface = page.Paint();
    EXPECT_EQ(surface.Width(), 300);
    page.layout().MinWidth(page.doc());
    page.layout().HeightAt(page.doc(), 100);
    page.layout().HitTest(page.doc(), {5, 5});
    page.input().KeyDown(VK_TAB, 0);
    page.input().KeyDown(VK_TAB, SHIFT_KEY_PRESSED);
    EXPECT_EQ(deepest->depth(), kMaxTreeDepth);
  }
}

}  // namespace
