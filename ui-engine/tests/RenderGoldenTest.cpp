// Whole pages laid out and painted, compared with their expected images: text and fonts,
// borders and radii, flex rows, the scrolling list, and the controls in every state.
#include <gtest/gtest.h>

#include "RenderSupport.h"
#include "golden/GoldenImage.h"

using namespace UiEngine;
using namespace RenderSupport;

namespace {

// Renders small HTML pages without a window and compares each resulting surface with a stored
// image. A Page parses and lays out its markup when it is built; a test may then scroll it, set
// element states or send mouse input, and Paint lays it out again before drawing, so those changes
// reach the picture. The markup fixes sizes and colours itself, and the page size given after it
// is both the layout viewport and the size of the image.
TEST(RenderGolden, TextInThePagesFontsWrappedAlignedAndCut) {
  // In a raw string the backslashes of the path stay as they are. The paragraphs are 330 px wide
  // inside 12 px of padding, so wrapping, centring and the ellipsis happen at x = 342, within the
  // 360 px page.
  Page page(R"HTML(<html><body style="margin:0;padding:12px;background:#ffffff;font-family:Roboto;color:#1f2a37">
    <p style="margin:0 0 6px 0;font-size:20px;font-weight:500">Tessary Software Removal Tool</p>
    <p style="margin:0 0 6px 0;font-size:13px;font-weight:300;color:#4a5868;width:330px">Finds every file, folder, registry key and installed module that the chosen product leaves on this computer.</p>
    <p style="margin:0 0 6px 0;font-size:13px;font-weight:700;color:#e8730c">Bold 700: Some files have not been deleted.</p>
    <p style="margin:0 0 6px 0;font-size:13px;font-style:italic;text-align:center;width:330px">centred italic text</p>
    <p style="margin:0 0 6px 0;font-size:13px;text-align:right;width:330px">right aligned <b>bold</b> and <u>underlined</u></p>
    <p style="margin:0;font-size:12px;width:330px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">C:\Program Files (x86)\Tessary\Kaleon 12\Modules\Imaging\Filters\Legacy\component.dll</p>
    <p style="margin:6px 0 0 0;font-size:13px;white-space:pre">pre   keeps   blanks</p>
  </body></html>)HTML",
            360, 210);
  EXPECT_TRUE(Golden::MatchesExpected("render-text", page.Paint()));
}

TEST(RenderGolden, BordersRadiiShadowsAndGradients) {
  // The HTML delimiter is needed here: the shadow colours end in a parenthesis followed by a
  // quote, which would close a plain raw string. With their borders the four boxes take 82 + 80 +
  // 84 + 88 px, and with three gaps of 14 that makes 376 of the 392 px available, so the row has
  // no need to shrink them.
  Page page(R"HTML(<html><body style="margin:0;padding:14px;background:#f4f6f9;font-family:Roboto;font-size:12px">
    <div style="display:flex;gap:14px">
      <div style="width:80px;height:60px;background:#ffffff;border:1px solid #c9d1dc;border-radius:8px"></div>
      <div style="width:80px;height:60px;background:#2f6bd8;border-radius:30px 4px;box-shadow:0 4px 10px rgba(20,35,60,0.35)"></div>
      <div style="width:80px;height:60px;background:linear-gradient(to bottom, #ffffff, #c9d6ea);border:2px solid #8fa9d6;border-radius:12px"></div>
      <div style="width:80px;height:60px;border-top:4px solid #e8730c;border-right:2px dashed #2f6bd8;border-bottom:1px solid #1f2a37;border-left:6px solid #16a34a;background:#ffffff"></div>
    </div>
    <div style="margin-top:16px;width:200px;padding:10px;background:#ffffff;border:1px solid #d5dce6;border-radius:8px;box-shadow:0 6px 18px rgba(20,35,60,0.18)">
      A card with a soft shadow</div>
  </body></html>)HTML",
            420, 180);
  EXPECT_TRUE(Golden::MatchesExpected("render-boxes", page.Paint()));
}

TEST(RenderGolden, FlexBarsAndButtonRows) {
  // The top and bottom bars set flex-shrink to 0 so that the column cannot squeeze them. Between
  // them, space-between leaves (456 - 180) / 2 = 138 px between the three blocks, whose different
  // heights show that flex-end lines up their lower edges.
  Page page(R"HTML(<html><body style="margin:0;width:480px;height:200px;display:flex;flex-direction:column;font-family:Roboto;font-size:13px">
    <div style="height:48px;flex-shrink:0;display:flex;align-items:center;padding:0 16px;background:#ffffff;border-bottom:1px solid #e2e7ee">
      <div style="width:24px;height:24px;border-radius:6px;background:#2f6bd8;margin-right:10px"></div>
      <span style="flex-grow:1;font-size:16px;font-weight:500">Title bar</span>
      <div style="width:28px;height:24px;border-radius:6px;background:#e8edf3"></div>
      <div style="width:28px;height:24px;border-radius:6px;background:#fbe1e2;margin-left:4px"></div></div>
    <div style="flex-grow:1;background:#f4f6f9;display:flex;justify-content:space-between;align-items:flex-end;padding:12px">
      <div style="width:60px;height:30px;background:#c9d6ea"></div><div style="width:60px;height:60px;background:#a9bbd8"></div>
      <div style="width:60px;height:90px;background:#8fa9d6"></div></div>
    <div style="height:56px;flex-shrink:0;display:flex;align-items:center;justify-content:flex-end;gap:12px;padding:0 16px">
      <p style="flex-grow:1;margin:0;color:#4a5868">Searching in registry...</p>
      <button style="width:120px;height:32px;border-radius:16px;background:#2f6bd8;color:#fff;border:1px solid #2a61c4;font-weight:500">FIND</button>
      <button style="width:120px;height:32px;border-radius:16px;background:#fff;color:#2f6bd8;border:1px solid #b9c8e0;font-weight:500">No</button></div>
  </body></html>)HTML",
            480, 200);
  EXPECT_TRUE(Golden::MatchesExpected("render-flex", page.Paint()));
}

TEST(RenderGolden, ScrolledResultListWithItsScrollbar) {
  std::string rows;
  for (int i = 0; i < 40; ++i)
    rows += "<p class='path'>C:\\Program Files (x86)\\Tessary\\Kaleon 12\\Modules\\Imaging\\Filters\\Legacy\\file-" +
            std::to_string(i) + ".dll</p>";
  // The style element follows the rows it styles, since a rule applies to the whole document
  // wherever it stands.
  Page page(std::string(R"HTML(<html><body style="margin:0;padding:12px;background:#f4f6f9;font-family:Roboto">
    <div id="list" style="height:150px;padding:8px 0;box-sizing:border-box;background:#fff;border:1px solid #d5dce6;border-radius:8px;
      overflow-y:auto;font-size:12px;line-height:20px;color:#2c3a4a;scrollbar-width:thin;scrollbar-color:#b4bfcd #f1f4f8">
      <p style="margin:0;padding:1px 14px;font-weight:500">Files and folders found:</p>)HTML") +
                rows + R"HTML(</div><style>.path { margin:0; padding:1px 14px 1px 26px; white-space:nowrap; overflow:hidden; text-overflow:ellipsis }</style>
  </body></html>)HTML",
            380, 174);
  // A row is 22 px high, 20 of line and 2 of padding. After 8 px of list padding, the heading and
  // the first four rows end at 118, so scrolling to 130 cuts 12 px off file-4 and the picture
  // shows a partly hidden row at the top.
  page.layout().ScrollTo(*page.ById("list"), 130);
  EXPECT_TRUE(Golden::MatchesExpected("render-list", page.Paint()));
}

TEST(RenderGolden, EveryControlState) {
  Page page(ControlsPage(), 760, 330);
  SetControlStates(page);
  EXPECT_TRUE(Golden::MatchesExpected("render-controls", page.Paint()));
  // The drop-down open over the list below it.
  RectF sel = page.Rect("sel");
  // Sends a real press through the input controller instead of setting a state, since the open
  // list belongs to the controller and not to the document.
  page.input().MouseDown({sel.x + 20, sel.y + sel.height / 2}, MAIN_MOUSE_BUTTON);
  // Stops here if the press opened nothing, as the move and the second image make sense only with
  // the list open.
  ASSERT_TRUE(page.input().dropDownOpen());
  // Options are 32 px high, so 45 px below the select's lower edge aims at the second one.
  page.input().MouseMove({sel.x + 20, sel.Bottom() + 45});
  EXPECT_TRUE(Golden::MatchesExpected("render-dropdown-open", page.Paint()));
}

}  // namespace
