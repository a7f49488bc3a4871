// Real windows (under Xvfb) whose procedure asks the engine first: painting through
// WM_PAINT, clicks at element centres, caption hit tests, minimum sizes, re-entrant handlers.
#include "WindowTestSupport.h"

#include <cmath>

using namespace UiEngine;
using namespace WindowTestSupport;

namespace {

// The caption role sits on the body, so a hit test must exclude the controls and the scrolling
// list on its own. The label span inside the first button lets a click land on a child of the
// button. The six paragraphs are meant to overflow the 60px list so that the wheel has something
// to scroll.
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

// The click lands on the span inside the button, so the event's target is the span while the
// element that raises it is the button. The sinking phase is recorded first and the bubbling one
// second.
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

// The surface reference comes from the paint before the click, and the button's box is measured
// then too, so the probe reads a picture and a position that belong together.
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
  // Three pixels in from the left edge is past the 1px border and well before the 14px padding
  // ends, so the probe meets plain background. The channels are those of #c9cfd8 in the disabled
  // rule.
  EXPECT_TRUE(Near(px, 0xC9, 0xCF, 0xD8)) << std::hex << px;
  SaveScreenshot(w.Paint(), L"window-buttons");
}

TEST(WindowTest, CaptionAnswersHtCaptionButNotOverControlsOrTheScrollingList) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  // WM_NCHITTEST carries screen coordinates, while Centre answers in client ones, hence the
  // conversion before the message is packed.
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
  ASSERT_TRUE(w.Load("<html><body style='margin:0'><button id='b' style='cursor:pointer;width:80px;height:30px'>x</button>"
                     "<p id='t' style='height:40px'>text</p></body></html>"));
  // The answer is a set of flags, so it is masked first: other bits may be set without failing the
  // test.
  EXPECT_EQ(SendMessageW(w.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
  // WM_SETCURSOR carries no position, so the real pointer has to be over the element before the
  // message is sent. The handles can be compared directly because LoadCursorW gives the same
  // shared handle each time for a system cursor.
  auto cursorOver = [&](const char* id) {
    POINT p = w.Centre(id);
    ClientToScreen(w.hwnd, &p);
    SetCursorPos(p.x, p.y);
    EXPECT_TRUE(SendMessageW(w.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    return GetCursor();
  };
  EXPECT_EQ(cursorOver("b"), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(cursorOver("t"), LoadCursorW(nullptr, IDC_ARROW));
}

// The window has no size and is never shown or painted, so the minimum sizes must come from the
// body's declared box, with nothing between the load and the question.
TEST(WindowTest, MinimumSizesFollowTheBodyBoxRightAfterLoadingOnAHiddenEmptyWindow) {
  TestWindow w(0, 0, WS_POPUP);
  ASSERT_TRUE(w.Load("<html><body style='margin:0;width:880dip;height:589dip'><p>x</p></body></html>"));
  UINT width = Api()->SciterGetMinWidth(w.hwnd);
  float dip = w.Host()->layout().dipScale();
  // Taking 0.01 off before rounding up keeps float noise just above a whole number from adding a
  // pixel. At a scale of 1.25, 880dip gives 1100 and stays 1100, while 589dip gives 736.25 and
  // becomes 737.
  EXPECT_EQ(width, static_cast<UINT>(std::ceil(880 * dip - 0.01f)));
  EXPECT_EQ(Api()->SciterGetMinHeight(w.hwnd, width), static_cast<UINT>(std::ceil(589 * dip - 0.01f)));
}

// The window dies while the engine is still inside its own button-up handling, but the TestWindow
// object lives on, so its counter and its old handle can still be examined afterwards.
TEST(WindowTest, ClickHandlerThatDestroysTheWindowEndsTheDispatchSafely) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  w.onEvent = [&](HELEMENT, UINT group, void* params) -> BOOL {
    auto* bp = static_cast<BEHAVIOR_EVENT_PARAMS*>(params);
    // The comparison is with the plain command, without the SINKING flag, so the window is
    // destroyed in the bubbling phase only.
    if (group == HANDLE_BEHAVIOR_EVENT && bp->cmd == BUTTON_CLICK) DestroyWindow(w.hwnd);
    return FALSE;
  };
  w.Click(w.Centre("ok"));
  EXPECT_EQ(w.destroyed, 1);
  EXPECT_FALSE(IsWindow(w.hwnd));
  EXPECT_EQ(FindWindowState(w.hwnd), nullptr);
}


// A dialog run from inside a click handler: its loop dispatches the page window's messages.
struct Modal {
  // Borrowed, not owned: the page's window must outlive the dialog.
  TestWindow* page = nullptr;
  // Counts timer ticks and selects what each one does. The outer dialog starts at 0 and rewrites
  // at 1, opens the inner one at 2 and closes at 3. The inner one starts at 10, so its first tick
  // makes 11 and closes it at once, without rewriting anything.
  int step = 0;
  int nested = 0;
  std::vector<std::string> log;

  // Messages can arrive before WM_INITDIALOG has stored the pointer, so it may still be null here
  // and is checked before use.
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      SetTimer(dlg, 1, 10, nullptr);
      return TRUE;
    }
    auto* self = reinterpret_cast<Modal*>(GetWindowLongPtrW(dlg, DWLP_USER));
    if (msg == WM_TIMER && self) {
      ++self->step;
      if (self->step == 1) {
        // What posted calls do meanwhile: rewrite the list, change states, repaint the page.
        Element* list = self->page->Find("list");
        std::string rows = "<p id='n1'>new one</p><p id='n2'>new two</p>";
        // Setting an empty text clears the old rows first, since the HTML that follows is appended
        // after the last child. Without this step the list would not end up with exactly the two
        // new rows.
        Api()->SciterSetElementText(list->handle(), nullptr, 0);
        Api()->SciterSetElementHtml(list->handle(), reinterpret_cast<const BYTE*>(rows.data()),
                                    static_cast<UINT>(rows.size()), SIH_APPEND_AFTER_LAST);
        // This disables the very button whose click handler is still on the stack.
        Api()->SciterSetElementState(self->page->Find("ok")->handle(), STATE_DISABLED, 0, TRUE);
        // UpdateWindow sends WM_PAINT straight to the page's procedure, so the page lays out and
        // draws its changed content before the click that opened the dialog has returned.
        InvalidateRect(self->page->hwnd, nullptr, FALSE);
        UpdateWindow(self->page->hwnd);
        self->log.push_back("rewritten");
      } else if (self->step == 2 && self->nested == 0) {
        // A second popup from inside the first.
        ++self->nested;
        Modal inner;
        inner.page = self->page;
        inner.step = 10;
        // This call blocks in a second modal loop, which still dispatches the outer dialog's
        // timer. The outer step may therefore reach 3 and call EndDialog while the inner dialog is
        // open; the outer loop then ends once this call has returned, and the log entry below is
        // written either way.
        RunDialog(&inner, dlg);
        self->log.push_back("nested closed");
      } else if (self->step >= 11 || self->step == 3) {
        KillTimer(dlg, 1);
        EndDialog(dlg, 1);
      }
      return TRUE;
    }
    return FALSE;
  }
  static INT_PTR RunDialog(Modal* m, HWND owner) {
    // A dialog template is followed in memory by its menu, class and title. Three zero words mean
    // no menu, the standard dialog class and an empty title, and the zeroed item count means no
    // controls.
    struct {
      DLGTEMPLATE t;
      WORD menu, cls, title;
    } tpl{};
    tpl.t.style = WS_POPUP | WS_VISIBLE;
    tpl.t.cx = 50;
    tpl.t.cy = 20;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tpl.t, owner, &Modal::Proc, reinterpret_cast<LPARAM>(m));
  }
};

// The nested loops run inside the bubbling click, so the click must survive changed content, a
// repaint and a disabled button before its handler returns.
TEST(WindowTest, ModalLoopInAClickHandlerRepaintsAndRewritesThePageBeneathIt) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  Modal modal;
  modal.page = &w;
  int clicks = 0;
  w.onEvent = [&](HELEMENT, UINT group, void* params) -> BOOL {
    auto* bp = static_cast<BEHAVIOR_EVENT_PARAMS*>(params);
    if (group == HANDLE_BEHAVIOR_EVENT && bp->cmd == BUTTON_CLICK) {
      ++clicks;
      // Capture and the pressed look are gone before the handler runs.
      EXPECT_NE(GetCapture(), w.hwnd);
      EXPECT_FALSE(w.Find("ok")->state() & STATE_ACTIVE);
      Modal::RunDialog(&modal, w.hwnd);
    }
    return FALSE;
  };
  w.Click(w.Centre("ok"));
  EXPECT_EQ(clicks, 1);
  // Both entries come from the outer dialog, as the inner one has a log of its own that stays
  // empty.
  ASSERT_EQ(modal.log.size(), 2u);
  EXPECT_EQ(modal.log[0], "rewritten");
  EXPECT_EQ(modal.log[1], "nested closed");
  // The page shows what was written under the dialog, and the disabled button clicks no more.
  ASSERT_TRUE(w.Find("n1"));
  EXPECT_EQ(w.Find("list")->children().size(), 2u);
  // The first click's events are still recorded, and without clearing them the check for no
  // further click would find those two.
  w.events.clear();
  w.Click(w.Centre("ok"));
  EXPECT_TRUE(w.Behavior(BUTTON_CLICK).empty());
  const DibSurface& s = w.Paint();
  RectF r = w.Host()->layout().BorderBoxInViewport(*w.Find("ok"));
  EXPECT_TRUE(Near(s.Pixel(static_cast<int>(r.x + 3), static_cast<int>(r.y + r.height / 2)), 0xC9, 0xCF, 0xD8));
}

// Unlike Click, which sends messages straight to the window, this goes through the system's input
// queue. The window therefore has to lie under the pointer, and the messages arrive only while the
// queue is pumped.
TEST(WindowTest, RealMouseInputAtAButtonCentreClicksIt) {
  TestWindow w(320, 200);
  ASSERT_TRUE(w.Load(kButtons));
  w.Paint();
  SetForegroundWindow(w.hwnd);
  POINT p = w.Centre("ok");
  ClientToScreen(w.hwnd, &p);
  SetCursorPos(p.x, p.y);
  // Lets the pointer's move reach the window before the button goes down.
  TestWindow::Pump(100);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
  // Input arrives asynchronously, so the loop waits for both phases of the click, at most 40
  // rounds of 25 ms or about one second, and stops as soon as they are there.
  for (int i = 0; i < 40 && w.Behavior(BUTTON_CLICK).size() < 2; ++i) TestWindow::Pump(25);
  auto clicks = w.Behavior(BUTTON_CLICK);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].he, w.Find("ok")->handle());
  // The pointer over the button asks for the style's cursor (none given: the arrow).
  EXPECT_TRUE(w.Find("ok")->state() & STATE_HOVER);
}


TEST(WindowTest, FindElementHonoursScrollingAndAChildViewLeavesTheHitTestToOthers) {
  TestWindow w(320, 200, WS_POPUP);
  ASSERT_TRUE(w.Load(kButtons));
  SetWindowPos(w.hwnd, nullptr, 0, 0, 320, 200, SWP_NOZORDER | SWP_NOMOVE);
  Element* list = w.Find("list");
  w.Host()->EnsureLayout();
  RectF r = w.Host()->layout().BorderBoxInViewport(*list);
  // Five pixels below the list's top edge lies over its first row as long as nothing is scrolled.
  POINT inList{static_cast<LONG>(r.x + 20), static_cast<LONG>(r.y + 5)};
  HELEMENT he = nullptr;
  ASSERT_EQ(Api()->SciterFindElement(w.hwnd, inList, &he), SCDOM_OK);
  Element* before = Element::FromHandle(he);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->parent(), list);
  EXPECT_EQ(before, list->children()[0]->AsElement());
  // Scrolled by the wheel: the same point is over a later row.
  POINT screen = inList;
  ClientToScreen(w.hwnd, &screen);
  // A wheel message carries screen coordinates, unlike the button messages, and a negative delta
  // scrolls towards the end of the list.
  SendMessageW(w.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
  ASSERT_EQ(Api()->SciterFindElement(w.hwnd, inList, &he), SCDOM_OK);
  Element* after = Element::FromHandle(he);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->parent(), list);
  // Nothing outside the page.
  ASSERT_EQ(Api()->SciterFindElement(w.hwnd, POINT{5000, 5000}, &he), SCDOM_OK);
  EXPECT_EQ(he, nullptr);

  // As a dialog's child the view never answers caption itself.
  TestWindow parent(400, 300, WS_POPUP);
  // The parent is declared last and so is destroyed first, taking this child window with it; the
  // IsWindow check in the child's destructor then finds nothing left to destroy.
  SetParent(w.hwnd, parent.hwnd);
  SetWindowLongW(w.hwnd, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  POINT title = w.Centre("title");
  ClientToScreen(w.hwnd, &title);
  // Starts as TRUE so that FALSE afterwards can only have been written by the engine. The engine
  // is asked directly because the window procedure would pass an unhandled message on to
  // DefWindowProcW.
  BOOL handled = TRUE;
  Api()->SciterProcND(w.hwnd, WM_NCHITTEST, 0, MAKELPARAM(title.x, title.y), &handled);
  EXPECT_FALSE(handled);
}

TEST(WindowTest, ResizingLaysThePageOutAgainAtTheNewWidth) {
  TestWindow w(320, 200, WS_POPUP);
  ASSERT_TRUE(w.Load("<html><body style='margin:0'><div id='full' style='height:20px'></div>"
                     "<div id='half' style='width:50%;height:20px'></div></body></html>"));
  w.Host()->EnsureLayout();
  // A popup without a frame has a client area as wide as the window, so half of 320 is 160 here
  // and half of 500 is 250 after the resize.
  EXPECT_FLOAT_EQ(w.Host()->layout().BorderBoxInViewport(*w.Find("half")).width, 160);
  SetWindowPos(w.hwnd, nullptr, 0, 0, 500, 200, SWP_NOZORDER | SWP_NOMOVE);
  Api()->SciterUpdateWindow(w.hwnd);
  EXPECT_FLOAT_EQ(w.Host()->layout().BorderBoxInViewport(*w.Find("full")).width, 500);
  EXPECT_FLOAT_EQ(w.Host()->layout().BorderBoxInViewport(*w.Find("half")).width, 250);
}


TEST(WindowTest, ANewPageLoadedFromAClickHandlerTakesOverSafely) {
  TestWindow w(320, 200, WS_POPUP);
  ASSERT_TRUE(w.Load(kButtons));
  w.Host()->EnsureLayout();
  bool loaded = false;
  w.onEvent = [&](HELEMENT, UINT group, void* params) -> BOOL {
    auto* bp = static_cast<BEHAVIOR_EVENT_PARAMS*>(params);
    if (group == HANDLE_BEHAVIOR_EVENT && bp->cmd == BUTTON_CLICK && !loaded) {
      // Set before loading, so a click raised again during the load could not start a second one.
      loaded = true;
      EXPECT_TRUE(w.Load("<html><body style='margin:0'><button id='second' style='width:100px;height:40px'>2</button></body></html>"));
    }
    return FALSE;
  };
  w.Click(w.Centre("ok"));
  EXPECT_TRUE(loaded);
  ASSERT_TRUE(w.Find("second"));
  EXPECT_EQ(w.Find("ok"), nullptr);
  w.events.clear();
  w.Click(w.Centre("second"));
  auto clicks = w.Behavior(BUTTON_CLICK);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].he, w.Find("second")->handle());
}

// Every element of a tree that shows the hover state.
int HoveredIn(const Element& e) {
  int n = (e.state() & STATE_HOVER) ? 1 : 0;
  for (const auto& c : e.children())
    if (const Element* ce = c->AsElement()) n += HoveredIn(*ce);
  return n;
}

// The third page's document takes the first one's freed block (as it does under this heap);
// the first page's host, still on the stack, must not take it for its own.
TEST(WindowTest, TwoPagesLoadedFromAWheelHandlerLeaveTheOldPagesHostBehind) {
  TestWindow w(320, 200, WS_POPUP);
  ASSERT_TRUE(w.Load(kButtons));
  // The button fills the whole 320x200 client area, so a hover state applied to this page at any
  // point of it would show up in the count at the end.
  const char* kCovered = "<html><body style='margin:0'><button id='all' style='width:320px;height:200px'>x</button></body></html>";
  int loads = 0;
  w.onEvent = [&](HELEMENT, UINT group, void* params) -> BOOL {
    // The pages are replaced in the sinking phase, before the wheel event has finished its way
    // through the old tree.
    if (group == HANDLE_MOUSE && static_cast<MOUSE_PARAMS*>(params)->cmd == (MOUSE_WHEEL | SINKING) && !loads) {
      loads = 2;
      EXPECT_TRUE(w.Load("<html><body><p>between</p></body></html>"));
      EXPECT_TRUE(w.Load(kCovered));
    }
    return FALSE;
  };
  POINT at = w.Centre("list");
  POINT screen = at;
  ClientToScreen(w.hwnd, &screen);
  SendMessageW(w.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
  ASSERT_EQ(loads, 2);
  // The pointer leaves: nothing of the page may look hovered.
  SendMessageW(w.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(HoveredIn(w.Doc()->root()), 0);
}

}  // namespace
