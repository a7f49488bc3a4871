// Modal popups: the dialog host's set-up, placement, ending and the modal loop's dispatch.
#include "Desktop.h"
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/HtmlDialog.h>
#include <GuiFramework/SendExitStrategy.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using Desktop::BringToTop;
using Desktop::Drag;
using Desktop::WindowRect;
using Desktop::WorkArea;
using GuiFramework::HtmlDialogImpl;
using GuiFramework::HtmlView;
using Recording::Element;
using testing::ElementsAre;

namespace {

// What a posted call saw of the running popup.
struct Seen {
  // Stays null if the posted call never ran, which a test can check before it trusts the other
  // fields.
  HWND dialog = nullptr;
  RECT dialogRect = {};
  RECT viewRect = {};
  LONG viewStyle = 0;
  bool viewVisible = false;
  // Keeps this value for a popup without an owner, since there is no window to ask.
  bool ownerEnabled = true;
  LRESULT dialogHitTest = 0;
};

// Matches on #32770, the window class of Windows dialog boxes. Returning TRUE goes on to the next
// window; FALSE stops at the first match, whose handle is written through the pointer carried in
// the LPARAM.
BOOL CALLBACK FindDialog(HWND window, LPARAM out) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (lstrcmpW(name, L"#32770") != 0)
    return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

// The dialog box of a popup that the test thread runs, if any.
HWND ThreadDialog() {
  HWND found = nullptr;
  // Looks only at windows of the calling thread, so it has to be called on the thread that runs
  // the popup.
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A global, because a timer procedure has no argument through which it could reach the test.
// RunGuarded resets it before each run.
bool hungPopup = false;

// Ends a popup that would otherwise hang the test.
void CALLBACK EndHungPopup(HWND, UINT, UINT_PTR, DWORD) {
  if (const HWND dialog = ThreadDialog()) {
    hungPopup = true;
    // Ends the modal loop directly, without the view's help, as the view may be what failed to
    // close.
    EndDialog(dialog, 0);
  }
}

class HtmlDialogTest : public Recording::ViewFixture {
protected:
  // Runs the host; true when it had to be ended from outside.
  static bool RunGuarded(HtmlDialogImpl& host, bool closeOwner = false) {
    hungPopup = false;
    // A timer without a window is delivered by whatever message loop this thread runs, so it fires
    // inside the popup's modal loop after five seconds.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5000, &EndHungPopup);
    host.Run(closeOwner);
    // Must be removed even after a normal end, or it could fire during a later popup and end that
    // one.
    KillTimer(nullptr, timer);
    return hungPopup;
  }

  void SetUp() override {
    ViewFixture::SetUp();
    // The page's smallest size decides the dialog's size, so 300 by 200 is what tests expect
    // unless they change it.
    engine().minWidth = 300;
    engine().minHeight = 200;
  }

  boost::shared_ptr<HtmlView> MakeView(const wchar_t* page) { return boost::shared_ptr<HtmlView>(new HtmlView(page, context)); }

  // Runs the popup; once it is up, records what it looks like, then does 'then' (which
  // must end it; by default the view closes).
  Seen RunPopup(HtmlDialogImpl& host, std::function<void(const Seen&)> then = nullptr, bool closeOwner = false) {
    // The calls below capture this by reference. That holds because Run is modal: it returns only
    // after the popup has ended, and the posted call has run by then.
    Seen seen;
    int initCalls = 0;
    host.initCall = [&] {
      ++initCalls;
      // Runs from the modal loop, after the view was shown.
      host.view->InvokeAsync([&] {
        const HWND viewWindow = host.view->GetHwnd();
        // The view has become a child of the dialog, so its parent is the dialog. For a layered
        // view, which stays on its own, this is not the way to find it.
        seen.dialog = GetParent(viewWindow);
        seen.dialogRect = WindowRect(seen.dialog);
        seen.viewRect = WindowRect(viewWindow);
        seen.viewStyle = GetWindowLongW(viewWindow, GWL_STYLE);
        seen.viewVisible = IsWindowVisible(viewWindow) != FALSE;
        if (host.owner)
          seen.ownerEnabled = IsWindowEnabled(host.owner->GetHwnd()) != FALSE;
        // The point 0,0 need not lie inside the dialog; the answer is expected to be the same
        // everywhere.
        seen.dialogHitTest = SendMessageW(seen.dialog, WM_NCHITTEST, 0, 0);
        if (then)
          then(seen);
        else
          host.view->Close();
      });
    };
    EXPECT_FALSE(RunGuarded(host, closeOwner)) << "the popup did not end";
    // Catches a set-up that never came as well as one that ran twice.
    EXPECT_EQ(1, initCalls);
    return seen;
  }
};

TEST_F(HtmlDialogTest, ThePopupBecomesTheOnlyChildOfADialogSizedToThePageAndEndsWithIt) {
  const boost::shared_ptr<HtmlView> owner = MakeView(L"main.htm");
  // Shows the owner, so that the popup disables a window that is really in use.
  owner->InitializeComplete();
  HtmlDialogImpl host;
  host.owner = owner;
  host.view = MakeView(L"popup.htm");
  // One lock for each of the two views.
  EXPECT_EQ(2, loop->locks);
  // Leaves out the calls made while both views were created.
  engine().calls.clear();

  const Seen seen = RunPopup(host);

  ASSERT_NE(nullptr, seen.dialog);
  EXPECT_EQ(300, seen.dialogRect.right - seen.dialogRect.left);
  EXPECT_EQ(200, seen.dialogRect.bottom - seen.dialogRect.top);
  // View and dialog share their top left corner and size, so the dialog adds no border or title
  // bar of its own.
  EXPECT_EQ(seen.dialogRect.left, seen.viewRect.left);
  EXPECT_EQ(seen.dialogRect.top, seen.viewRect.top);
  EXPECT_EQ(300, seen.viewRect.right - seen.viewRect.left);
  // WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS and WS_CLIPCHILDREN, and nothing else: no frame or popup
  // style may survive the move into the dialog.
  EXPECT_EQ(0x56000000, seen.viewStyle);
  EXPECT_TRUE(seen.viewVisible);
  EXPECT_FALSE(seen.ownerEnabled);
  // Every point of the dialog is caption, so a caption area let through drags it.
  EXPECT_EQ(HTCAPTION, seen.dialogHitTest);
  // The width is asked for first because the height depends on it: the 300 is passed to the second
  // call.
  EXPECT_THAT(engine().CallsStartingWith({"SciterGetMin", "SciterUpdateWindow"}),
              ElementsAre("SciterGetMinWidth(hwnd)", "SciterGetMinHeight(hwnd,300)", "SciterUpdateWindow(hwnd)"));

  // The popup ended with its view's window; the owner is back.
  EXPECT_EQ(nullptr, host.view->GetHwnd());
  EXPECT_FALSE(IsWindow(seen.dialog));
  EXPECT_TRUE(IsWindowEnabled(owner->GetHwnd()));
  // The popup's view gave its lock back; the owner keeps its own.
  EXPECT_EQ(1, loop->locks);
}

TEST_F(HtmlDialogTest, ThePopupIsCentredOverItsOwnerAndKeptInTheWorkArea) {
  // Read at run time, and every expected position is an offset from it, so the test does not
  // depend on the screen size or on where the taskbar is.
  const RECT area = WorkArea();
  const LONG areaW = area.right - area.left;
  const LONG areaH = area.bottom - area.top;
  struct Case {
    const char* label;
    bool ownerShown;
    bool ownerMinimised;
    // The last two fields hold width and height, not right and bottom, and go to SetWindowPos in
    // that way.
    RECT owner;  // left, top, width, height
    LONG w, h;
    LONG x, y;
  };
  // In the first case the popup's left is 100 + 600/2 - 300/2 = 250 from the work area's left, and
  // its top 100 + 400/2 - 200/2 = 200. With odd sizes each half is cut first: 601/2 is 300 and
  // 301/2 is 150, giving 251. Near the right edge the centred left would be 50 before the edge, so
  // it is pulled back to 300 before it. A popup larger than the area cannot fit, and then the left
  // and top edges win.
  const Case cases[] = {
      {"over a visible owner", true, false, {area.left + 100, area.top + 100, 600, 400}, 300, 200,
       area.left + 100 + 300 - 150, area.top + 100 + 200 - 100},
      {"odd sizes truncate toward zero", true, false, {area.left + 101, area.top + 101, 601, 401}, 301, 201,
       area.left + 101 + 300 - 150, area.top + 101 + 200 - 100},
      {"clamped at the right and bottom edges", true, false, {area.right - 200, area.bottom - 100, 600, 400}, 300, 200,
       area.right - 300, area.bottom - 200},
      {"clamped at the left and top edges", true, false, {area.left - 500, area.top - 350, 600, 400}, 300, 200,
       area.left, area.top},
      {"larger than the work area: at its left and top", true, false, {area.left + 100, area.top + 100, 600, 400},
       areaW + 100, areaH + 50, area.left, area.top},
      {"hidden owner: in the work area", false, false, {area.left + 10, area.top + 10, 600, 400}, 300, 200,
       (area.left + area.right) / 2 - 150, (area.top + area.bottom) / 2 - 100},
      {"minimised owner: in the work area", true, true, {area.left + 10, area.top + 10, 600, 400}, 300, 200,
       (area.left + area.right) / 2 - 150, (area.top + area.bottom) / 2 - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Must be set before the popup runs, as the dialog asks for the sizes during its set-up.
    engine().minWidth = static_cast<UINT>(c.w);
    engine().minHeight = static_cast<UINT>(c.h);
    // A new owner for each case, so that no position or minimised state carries over.
    const boost::shared_ptr<HtmlView> owner = MakeView(L"main.htm");
    SetWindowPos(owner->GetHwnd(), nullptr, c.owner.left, c.owner.top, c.owner.right, c.owner.bottom, SWP_NOZORDER);
    if (c.ownerShown)
      owner->InitializeComplete();
    // Comes after showing, because a minimised owner is one that was visible; its rectangle is
    // then no use for centring.
    if (c.ownerMinimised)
      owner->Minimize();
    HtmlDialogImpl host;
    host.owner = owner;
    host.view = MakeView(L"popup.htm");
    const Seen seen = RunPopup(host);
    EXPECT_EQ(c.x, seen.dialogRect.left);
    EXPECT_EQ(c.y, seen.dialogRect.top);
    EXPECT_EQ(c.w, seen.dialogRect.right - seen.dialogRect.left);
    EXPECT_EQ(c.h, seen.dialogRect.bottom - seen.dialogRect.top);
  }
}

TEST_F(HtmlDialogTest, TheDialogProcedureLeavesMessagesBeforeItsSetUpToTheDialogManager) {
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  DLGPROC procedure = nullptr;
  RunPopup(host, [&](const Seen& seen) {
    // Taken from the live dialog, because the procedure can only be read from a window that uses
    // it.
    procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(seen.dialog, DWLP_DLGPROC));
    // Passing an action replaces the default close, so the action has to end the popup itself.
    host.view->Close();
  });
  ASSERT_NE(nullptr, procedure);
  // A dialog whose set-up has not come yet: nothing in its user data. A non-zero answer
  // would tell the dialog manager "handled, with result 0", which ends the creation at
  // WM_NCCREATE.
  const HWND early = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, early);
  // Zeroed but real structures, so that the messages which carry a pointer are sent with a valid
  // one.
  CREATESTRUCTW creation = {};
  MINMAXINFO sizes = {};
  struct Case {
    const char* label;
    UINT message;
    LPARAM lParam;
  };
  const Case cases[] = {
      {"WM_NCCREATE", WM_NCCREATE, reinterpret_cast<LPARAM>(&creation)},
      {"WM_CREATE", WM_CREATE, reinterpret_cast<LPARAM>(&creation)},
      {"WM_GETMINMAXINFO", WM_GETMINMAXINFO, reinterpret_cast<LPARAM>(&sizes)},
      {"WM_SETFONT", WM_SETFONT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FALSE, procedure(early, c.message, 0, c.lParam));
  }
  DestroyWindow(early);
}

TEST_F(HtmlDialogTest, APopupWithoutAnOwnerViewIsCentredInTheWorkArea) {
  const RECT area = WorkArea();
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  const Seen seen = RunPopup(host);
  // 150 and 100 are half of the default page size of 300 by 200.
  EXPECT_EQ((area.left + area.right) / 2 - 150, seen.dialogRect.left);
  EXPECT_EQ((area.top + area.bottom) / 2 - 100, seen.dialogRect.top);
}

TEST_F(HtmlDialogTest, WmCloseToTheDialogClosesTheViewAndEndsThePopup) {
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  // Posted and not sent, so that the close is handled by the modal loop after this call has
  // returned.
  const Seen seen = RunPopup(host, [](const Seen& s) { PostMessageW(s.dialog, WM_CLOSE, 0, 0); });
  EXPECT_FALSE(IsWindow(seen.dialog));
  EXPECT_EQ(nullptr, host.view->GetHwnd());
  // There is no owner here, so the popup's view held the only lock.
  EXPECT_EQ(0, loop->locks);
}

TEST_F(HtmlDialogTest, ThePopupsCaptionAreaLetsTheHitTestThroughToTheDialog) {
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  LRESULT overCaption = 0;
  LRESULT overButton = 0;
  RunPopup(host, [&](const Seen&) {
    // The engine's answers are set by hand: which elements count as caption, and which element
    // lies under the point. The coordinates of the message therefore do not matter.
    engine().captionAreas = {Element("caption")};
    engine().elementAtPoint = Element("caption");
    overCaption = SendMessageW(host.view->GetHwnd(), WM_NCHITTEST, 0, 0);
    engine().elementAtPoint = Element("button");
    overButton = SendMessageW(host.view->GetHwnd(), WM_NCHITTEST, 0, 0);
    host.view->Close();
  });
  // HTTRANSPARENT makes Windows ask the next window of the same thread below the point, here the
  // dialog, which answers HTCAPTION. That is how a press on the page moves the whole popup.
  EXPECT_EQ(HTTRANSPARENT, overCaption);
  EXPECT_NE(HTTRANSPARENT, overButton);
  EXPECT_NE(HTCAPTION, overButton);
}

TEST_F(HtmlDialogTest, PressingACaptionAreaDragsThePopup) {
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  // Set before the popup runs, so the real mouse input below already finds a caption.
  engine().captionAreas = {Element("caption")};
  engine().elementAtPoint = Element("caption");
  RECT before = {};
  RECT after = {};
  std::thread user;
  RunPopup(host, [&](const Seen& seen) {
    before = seen.dialogRect;
    // Copied into a local and captured by value below, because this function returns while the
    // thread is still running.
    const HWND dialog = seen.dialog;
    BringToTop(dialog);
    // The mouse has to be driven from another thread: the popup's thread must stay free to handle
    // the input and the system's move loop.
    user = std::thread([&, dialog] {
      Drag({before.left + 20, before.top + 20}, {50, 30});
      // Gives the popup's thread time to finish the move before the position is read.
      Sleep(200);
      after = WindowRect(dialog);
      host.view->Close();
    });
  });
  // The thread writes after, so it must be finished before the comparison.
  user.join();
  EXPECT_EQ(before.left + 50, after.left);
  EXPECT_EQ(before.top + 30, after.top);
}

TEST_F(HtmlDialogTest, CallsPostedToTheOwnerFromWorkersRunWhileThePopupIsOpen) {
  const boost::shared_ptr<HtmlView> owner = MakeView(L"main.htm");
  HtmlDialogImpl host;
  host.owner = owner;
  host.view = MakeView(L"popup.htm");
  std::vector<std::string> ran;
  std::thread worker;
  RunPopup(host, [&](const Seen& seen) {
    const HWND dialog = seen.dialog;
    // The dialog handle is captured by value here and in both inner calls, since each outlives the
    // function that posted it.
    worker = std::thread([&, dialog] {
      owner->InvokeAsync([&, dialog] {
        ran.push_back(IsWindow(dialog) ? "state while open" : "state after");
        // A call posted from inside a posted call, while the popup is still open.
        owner->InvokeAsync([&, dialog] {
          ran.push_back(IsWindow(dialog) ? "finished while open" : "finished after");
          // Ends the popup only from the inner call. If calls to the owner were held back while
          // the popup is open, this would never run and the guard timer would end it.
          host.view->Close();
        });
      });
    });
  });
  // Joined after the popup has ended, not inside it, where waiting would block the loop that runs
  // the posted calls.
  worker.join();
  EXPECT_THAT(ran, ElementsAre("state while open", "finished while open"));
}

// Sees the owner's WM_CLOSE before the exit strategy takes it.
struct CloseWatch final : GuiFramework::HtmlViewStrategyDummy {
  unsigned int Priority() override { return 1; }
  // Only takes notes: it leaves the flag behind the last argument untouched and answers 0, so the
  // exit strategy still gets to deal with the message.
  LRESULT OnMessage(HWND, UINT message, WPARAM wParam, LPARAM, BOOL*) override {
    if (message == WM_CLOSE)
      closes.push_back(wParam);
    return 0;
  }
  std::vector<WPARAM> closes;
};

TEST_F(HtmlDialogTest, ClosingTheOwnerOnSetUpIsTheSystemCloseWhichTheExitStrategySwallows) {
  const boost::shared_ptr<HtmlView> owner = MakeView(L"main.htm");
  owner->AddStrategy(boost::shared_ptr<GuiFramework::SendExitStrategy>(new GuiFramework::SendExitStrategy(owner.get())));
  const boost::shared_ptr<CloseWatch> watch(new CloseWatch);
  owner->AddStrategy(watch);
  HtmlDialogImpl host;
  host.owner = owner;
  host.view = MakeView(L"popup.htm");
  // The last argument asks for the owner to be closed; the popup itself ends by the default close
  // of its view.
  RunPopup(host, nullptr, true);
  // The popup's modal loop is over, so messages still queued for the owner need a loop to be
  // delivered.
  Recording::PumpFor(std::chrono::milliseconds(100));
  // A wParam of 0 is the system's close; PostCloseMessage uses 1, as the last test shows.
  EXPECT_THAT(watch->closes, ElementsAre(0u)) << "the owner was asked to close, as the system asks";
  // The request arrived, yet the window is still there: the exit strategy took the message before
  // it could destroy it.
  EXPECT_TRUE(IsWindow(owner->GetHwnd()));
}

TEST_F(HtmlDialogTest, APopupWhoseViewHasNoWindowIsNotShownAndLeavesTheOwnerEnabled) {
  const boost::shared_ptr<HtmlView> owner = MakeView(L"main.htm");
  owner->InitializeComplete();
  HtmlDialogImpl host;
  host.owner = owner;
  host.view = MakeView(L"popup.htm");
  // Leaves the view object alive but without a window, so the host has nothing to put into its
  // dialog.
  host.view->Destroy();
  Recording::LogCapture log;
  // Called directly, because RunPopup posts its call through the view and expects the set-up to
  // happen, and neither applies here.
  EXPECT_FALSE(RunGuarded(host)) << "the dialog ran without a child";
  // The host must not leave the owner disabled, as no popup would ever end and enable it again.
  EXPECT_TRUE(IsWindowEnabled(owner->GetHwnd()));
  EXPECT_EQ(nullptr, ThreadDialog());
  EXPECT_THAT(log.MessagesAt("error"), ElementsAre("the popup's view has no window, the popup is not shown"));
}

TEST_F(HtmlDialogTest, ALayeredViewStaysAWindowOfItsOwnCentredOverAnEmptyDialogAndEndsIt) {
  const RECT area = WorkArea();
  HtmlDialogImpl host;
  host.view = MakeView(L"popup.htm");
  const HWND viewWindow = host.view->GetHwnd();
  // Has to be set before the run, as the host decides during set-up whether the view can become a
  // child.
  SetWindowLongW(viewWindow, GWL_EXSTYLE, GetWindowLongW(viewWindow, GWL_EXSTYLE) | WS_EX_LAYERED);
  HWND dialog = nullptr;
  RECT dialogRect = {};
  HWND viewParent = nullptr;
  RECT viewRect = {};
  RunPopup(host, [&](const Seen&) {
    // The view has not moved into the dialog, so the dialog is looked up by its window class
    // instead.
    dialog = ThreadDialog();
    dialogRect = WindowRect(dialog);
    // GA_PARENT gives the real parent. GetParent could return the owner of a top-level window,
    // which would blur the check that the view is not a child.
    viewParent = GetAncestor(viewWindow, GA_PARENT);
    viewRect = WindowRect(viewWindow);
    host.view->Close();
  });
  ASSERT_NE(nullptr, dialog);
  // The dialog manager shows a template with WS_VISIBLE after its set-up; it is never sized.
  EXPECT_TRUE(IsRectEmpty(&dialogRect));
  EXPECT_NE(dialog, viewParent);
  // The view takes the place the dialog would have had, centred in the work area at 300 by 200.
  EXPECT_EQ((area.left + area.right) / 2 - 150, viewRect.left);
  EXPECT_EQ((area.top + area.bottom) / 2 - 100, viewRect.top);
  EXPECT_EQ(300, viewRect.right - viewRect.left);
  EXPECT_EQ(200, viewRect.bottom - viewRect.top);
  // Closing the view moved it into the dialog first, so the dialog ended with it.
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, host.view->GetHwnd());
}

// Records the display changes the dialog hands on.
class DisplayWatchView : public HtmlView {
public:
  using HtmlView::HtmlView;
  void OnDisplayChange(LPARAM lParam) override { changes.push_back(lParam); }
  std::vector<LPARAM> changes;
};

TEST_F(HtmlDialogTest, ADisplayChangeReachesThePopupsView) {
  const boost::shared_ptr<DisplayWatchView> view(new DisplayWatchView(L"popup.htm", context));
  HtmlDialogImpl host;
  host.view = view;
  RunPopup(host, [&](const Seen& seen) {
    // Sent and not posted, so the view has recorded the change before it is closed. The lParam
    // packs the new width and height, 1024 and 768, and must come through unchanged.
    SendMessageW(seen.dialog, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    host.view->Close();
  });
  EXPECT_THAT(view->changes, ElementsAre(MAKELPARAM(1024, 768)));
}

// The dialog template over a popup's view interface and its presenter.
struct IPopupView {
  virtual void SetMessage(const std::wstring& text) = 0;

protected:
  // Protected and not virtual, so nobody can delete a view through this interface. A shared
  // pointer made from the concrete view still deletes it with the right type.
  ~IPopupView() = default;
};

class PopupView : public HtmlView, public IPopupView {
public:
  using HtmlView::HtmlView;
  void SetMessage(const std::wstring& text) override { message = text; }
  // Closes itself as soon as the dialog shows it.
  void OnShownModal() override {
    ++shownModal;
    // Ends the modal loop from inside, so the test below needs no posted call to finish.
    Close();
  }
  std::wstring message;
  int shownModal = 0;
};

struct PopupPresenter {
  // Keeps a shared pointer, so the view lives at least as long as its presenter.
  explicit PopupPresenter(boost::shared_ptr<IPopupView> view) : view(view) {}
  boost::shared_ptr<IPopupView> view;
};

// An owner that is an IView but no HtmlView and has no window, for the case where the host finds
// no view to centre over or to disable.
struct OtherOwner : GuiFramework::IView {
  void OnShown() override {}
  void OnHidden() override {}
  HWND GetHwnd() override { return nullptr; }
  void SetMediaVars(const std::wstring&, const std::wstring&) override {}
  GuiFramework::ViewContext GetContext() override { return {}; }
  void OnLocalized() override {}
};

TEST_F(HtmlDialogTest, TheDialogTemplatePairsTheViewWithItsPresenterAndRunsIt) {
  const boost::shared_ptr<PopupView> view(new PopupView(L"popup.htm", context));
  // An owner that is not a view: the desktop owns the popup.
  const boost::shared_ptr<GuiFramework::IView> owner(new OtherOwner);
  typedef GuiFramework::HtmlDialog<IPopupView, PopupPresenter> Dialog;
  const boost::shared_ptr<Dialog> dialog(new Dialog(owner, view));
  EXPECT_EQ(view, dialog->GetView());
  // View and presenter must be wired to the same object, or the presenter would drive a view that
  // is not on screen.
  EXPECT_EQ(view, dialog->GetPresenter()->view);
  dialog->GetView()->SetMessage(L"Code: 5");
  // Runs without the guard timer, so it relies on OnShownModal to close the view.
  dialog->Run(false);
  EXPECT_EQ(1, view->shownModal);
  EXPECT_EQ(L"Code: 5", view->message);
  EXPECT_EQ(nullptr, view->GetHwnd());
}

TEST_F(HtmlDialogTest, PostCloseMessageAsksWithWParam1) {
  const boost::shared_ptr<HtmlView> view = MakeView(L"main.htm");
  EXPECT_TRUE(GuiFramework::PostCloseMessage(view->GetHwnd()));
  MSG msg = {};
  // Takes the message out of the queue, so it is only inspected and never delivered to the view.
  ASSERT_TRUE(PeekMessageW(&msg, view->GetHwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  // The 1 sets this request apart from the system's own WM_CLOSE, whose wParam is 0.
  EXPECT_EQ(1u, msg.wParam);
  EXPECT_EQ(0, msg.lParam);
}

} // namespace
