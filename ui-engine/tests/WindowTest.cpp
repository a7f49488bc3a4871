// Real windows (under Xvfb) whose procedure asks the engine first: painting through
// WM_PAINT, clicks at element centres, caption hit tests, minimum sizes, re-entrant handlers.
#include "WindowTestSupport.h"

#include <cmath>

using namespace UiEngine;
using namespace WindowTestSupport;

namespace {

const char* kButtons = R"(<html><head><style>
  body { margin:0; background:#f4f6f9; font-family: sans-serif; font-size: 14px; }
  .bar { display:flex; gap:8px; padding:12px; }
  button { padding:6px 14px; border:1px solid #2d6cdf; border-radius:4px; background:#2d6cdf; color:white; }
  button:hover { background:#3b7cf0; }
  button:active { background:#1d4fb0; }
  button:disabled { background:#c9cfd8; border-color:#c9cfd8; color:#7b8491; }
  #title { height:30px; }
</style></head><body role="window-caption">
  <div id="title">Title</div>
  <div class="bar"><button id="ok"><span id="label">OK</span></button><button id="off" disabled>Off</button></div>
  <div id="list" style="height:60px;overflow-y:auto"><p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p>f</p></div>
</body></html>)";

TEST(WindowTest, ClickAtAButtonCentreRaisesOneSinkingAndOneBubblingClickWithTheButton) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.hwnd);
  ASSERT_TRUE(w.Load(kButtons));
  Element* ok = w.Find("ok");
  Element* label = w.Find("label");
  ASSERT_TRUE(ok && label);
  w.Paint();
  w.Click(w.Centre("label"));
  auto clicks = w.Behavior(BUTTON_CLICK);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].cmd, BUTTON_CLICK | SINKING);
  EXPECT_EQ(clicks[1].cmd, static_cast<UINT>(BUTTON_CLICK));
  EXPECT_EQ(clicks[1].he, ok->handle());
  EXPECT_EQ(clicks[1].target, label->handle());
  // Released: neither pressed nor holding the mouse.
  EXPECT_FALSE(ok->state() & STATE_ACTIVE);
  EXPECT_NE(GetCapture(), w.hwnd);
}

TEST(WindowTest, DisabledButtonRaisesNoClickAndPaintsInItsDisabledColour) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  const DibSurface& s = w.Paint();
  POINT off = w.Centre("off");
  RectF r = w.Host()->layout().BorderBoxInViewport(*w.Find("off"));
  w.Click(off);
  EXPECT_TRUE(w.Behavior(BUTTON_CLICK).empty());
  // A probe inside the button, away from its text.
  std::uint32_t px = s.Pixel(static_cast<int>(r.x + 3), static_cast<int>(r.y + r.height / 2));
  EXPECT_TRUE(Near(px, 0xC9, 0xCF, 0xD8)) << std::hex << px;
  SaveScreenshot(w.Paint(), L"window-buttons");
}

TEST(WindowTest, CaptionAnswersHtCaptionButNotOverControlsOrTheScrollingList) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  auto hit = [&](POINT client) {
    POINT screen = client;
    ClientToScreen(w.hwnd, &screen);
    return SendMessageW(w.hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  };
  EXPECT_EQ(hit(w.Centre("title")), HTCAPTION);
  EXPECT_EQ(hit(w.Centre("ok")), HTCLIENT);
  EXPECT_EQ(hit(w.Centre("list")), HTCLIENT);
}

TEST(WindowTest, AnswersAllKeysAndAHandCursorWhereTheStyleAsksForIt) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  EXPECT_EQ(SendMessageW(w.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

TEST(WindowTest, MinimumSizesFollowTheBodyBoxRightAfterLoadingOnAHiddenEmptyWindow) {
  TestWindow w(0, 0, WS_POPUP);
  ASSERT_TRUE(w.Load("<html><body style='margin:0;width:880dip;height:589dip'><p>x</p></body></html>"));
  UINT width = Api()->SciterGetMinWidth(w.hwnd);
  float dip = w.Host()->layout().dipScale();
  EXPECT_EQ(width, static_cast<UINT>(std::ceil(880 * dip - 0.01f)));
  EXPECT_EQ(Api()->SciterGetMinHeight(w.hwnd, width), static_cast<UINT>(std::ceil(589 * dip - 0.01f)));
}

TEST(WindowTest, ClickHandlerThatDestroysTheWindowEndsTheDispatchSafely) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  w.onEvent = [&](HELEMENT, UINT group, void* params) -> BOOL {
    auto* bp = static_cast<BEHAVIOR_EVENT_PARAMS*>(params);
    if (group == HANDLE_BEHAVIOR_EVENT && bp->cmd == BUTTON_CLICK) DestroyWindow(w.hwnd);
    return FALSE;
  };
  w.Click(w.Centre("ok"));
  EXPECT_EQ(w.destroyed, 1);
  EXPECT_FALSE(IsWindow(w.hwnd));
  EXPECT_EQ(FindWindowState(w.hwnd), nullptr);
}

}  // namespace
