// A view's construction, window procedure and window operations, against the recording engine.
#include "Desktop.h"
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/HtmlView.h>
#include <GuiFramework/IHtmlViewStrategy.h>
#include <GuiFramework/Localizer.h>

#include <boost/signals2/signal.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <functional>
#include <new>
#include <stdexcept>

using Desktop::Title;
using Desktop::WindowRect;
using Desktop::WorkArea;
using GuiFramework::HtmlView;
using Recording::Element;
using Recording::LogCapture;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The fixture supplies the context, storage, loop and recording engine that the tests lean on.
// Creating the window, loading, sizing and titling all happen inside HtmlView's constructor, so a
// test must set up the engine's answers and the context before it declares a view.
class HtmlViewTest : public Recording::ViewFixture {};

// A strategy that records what it is asked and answers as told.
struct TestStrategy final : GuiFramework::HtmlViewStrategyDummy {
  // The log is held by reference, so the vector must outlive the strategy. Several strategies
  // share one vector, and that is how the tests see the order in which they were asked.
  TestStrategy(std::string name, unsigned priority, std::vector<std::string>& log) : name(name), priority(priority), log(log) {}

  unsigned int Priority() override { return priority; }
  // Only the watched message is recorded, so the other messages Windows sends to the window do not
  // disturb the exact log comparisons. When the strategy declines, it leaves *handled untouched
  // and its return value of 0 is not an answer.
  LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM, BOOL* handled) override {
    if (message == watched) {
      log.push_back(name + " message");
      if (handles) {
        *handled = TRUE;
        return result;
      }
    }
    return 0;
  }
  bool OnMouse(HWND, HELEMENT, MOUSE_PARAMS*) override {
    log.push_back(name + " mouse");
    return consumesMouse;
  }
  // The log tells a real window from a null one, so a test can see whether a strategy was attached
  // before or after the window existed.
  bool Attach(HWND hwnd) override {
    log.push_back(name + (hwnd ? " attach hwnd" : " attach null"));
    return true;
  }

  std::string name;
  unsigned priority;
  std::vector<std::string>& log;
  UINT watched = WM_USER + 7;
  bool handles = false;
  // This is returned only while handles is set; otherwise OnMessage returns 0 whatever stands
  // here.
  LRESULT result = 0;
  bool consumesMouse = false;
};

// The caller keeps its own pointer to the object it hands to AddStrategy, so a test can flip
// handles, result or consumesMouse while the view is already using the strategy.
boost::shared_ptr<TestStrategy> MakeStrategy(std::string name, unsigned priority, std::vector<std::string>& log) {
  return boost::shared_ptr<TestStrategy>(new TestStrategy(name, priority, log));
}

// A view that records its size hook and its shown hook.
class RecordingView : public HtmlView {
public:
  using HtmlView::HtmlView;
  // The base version is not called, so its log line is missing for this class. Sizing done inside
  // HtmlView's constructor goes to the base version, because the derived part does not exist yet;
  // nothing is recorded here until construction ends.
  void OnSize(WPARAM type) override { sizes.push_back(static_cast<unsigned>(type)); }
  void OnShown() override { ++shown; }
  std::vector<unsigned> sizes;
  int shown = 0;
};

// The expected list is exact and ordered, so an added, dropped or moved engine call fails the
// test. The callback and event handler are connected before the page loads, and the size is asked
// only after loading, since it depends on the content.
TEST_F(HtmlViewTest, CreationConnectsTheEngineLoadsThePageFromTheStorageThenSizesAndTitlesTheWindow) {
  storage->files[L"page.htm"] = "<html/>";
  engine().minWidth = 400;
  engine().minHeight = 300;
  engine().root = Element("root");
  engine().matches["title"] = {Element("title")};
  engine().texts[Element("title")] = L"Tessary";

  HtmlView view(L"page.htm", context);

  // The 7 passed to SciterLoadHtml is the byte length of <html/>, and the 400 passed to
  // SciterGetMinHeight is the width the preceding call returned. Each Sciter_UseElement on root
  // and title is paired with a Sciter_UnuseElement, which keeps the element references balanced.
  EXPECT_THAT(engine().calls, ElementsAre("Lock(1)", "SciterSetCallback(hwnd)", "SciterWindowAttachEventHandler(hwnd,65535)",
                                          "SciterSetOption(hwnd,10,1)", "Load(page.htm)",
                                          "SciterLoadHtml(hwnd,<html/>,7,app://base/page.htm)", "SciterGetMinWidth(hwnd)",
                                          "SciterGetMinHeight(hwnd,400)", "SciterGetRootElement(hwnd)",
                                          "Sciter_UseElement(root)", "SciterSelectElements(root,title)",
                                          "Sciter_UseElement(title)", "Sciter_UnuseElement(root)",
                                          "SciterGetElementTextCB(title)", "Sciter_UnuseElement(title)"));
  // Messages before WM_CREATE never reach the view (nor the engine).
  ASSERT_FALSE(engine().procMessages.empty());
  EXPECT_EQ(static_cast<UINT>(WM_CREATE), engine().procMessages.front());

  const HWND hwnd = view.GetHwnd();
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(L"Tessary", Title(hwnd));
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  EXPECT_STREQ(L"GuiFramework::HtmlView", className);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  // Only the upper sixteen bits are compared, where the general WS_ styles live. The actual style
  // is streamed in hex, so a mismatch shows which bits differ.
  EXPECT_EQ(0x860F0000u, style & 0xFFFF0000u) << std::hex << style;
  EXPECT_FALSE(IsWindowVisible(hwnd));

  const RECT area = WorkArea();
  const RECT rect = WindowRect(hwnd);
  // The window is centred in the work area. With a work area of 1920 by 1040 at the origin, left
  // is (1920 - 400) / 2 = 760 and top is (1040 - 300) / 2 = 370.
  EXPECT_EQ(area.left + (area.right - area.left - 400) / 2, rect.left);
  EXPECT_EQ(area.top + (area.bottom - area.top - 300) / 2, rect.top);
  EXPECT_EQ(400, rect.right - rect.left);
  EXPECT_EQ(300, rect.bottom - rect.top);
  EXPECT_EQ(1, loop->locks);
}

TEST_F(HtmlViewTest, AWindowThatIsLayeredWhenTheEngineTakesItGetsTheAlphaOption) {
  // The hook runs inside SciterSetCallback, which the view calls before it sets any option. The
  // layered bit is therefore already on the window when the options are chosen.
  engine().onSetCallback = [](HWND hwnd) {
    SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  };
  HtmlView layered(L"page.htm", context);
  EXPECT_THAT(engine().CallsStartingWith({"SciterSetOption"}),
              ElementsAre("SciterSetOption(hwnd,12,1)", "SciterSetOption(hwnd,10,1)"));
  // The hook must go before the second view is built, or that window would become layered too and
  // the comparison with a plain window would be lost.
  engine().onSetCallback = nullptr;
  engine().calls.clear();
  HtmlView plain(L"page.htm", context);
  EXPECT_THAT(engine().CallsStartingWith({"SciterSetOption"}), ElementsAre("SciterSetOption(hwnd,10,1)"));
}

// The minimum sizes are derived from the real work area, so the free space is the same on each
// screen: 1121 pixels across and -101 down. Both are odd, which makes the rounding direction
// visible.
TEST_F(HtmlViewTest, PlacementTruncatesTowardZeroAndIsNotClampedToTheWorkArea) {
  const RECT area = WorkArea();
  // A free width of 1121 pixels: x is the left edge plus 560. A page taller than the area
  // starts above it.
  engine().minWidth = static_cast<UINT>(area.right - area.left - 1121);
  engine().minHeight = static_cast<UINT>(area.bottom - area.top + 101);
  // The capture has to start before the view is constructed, because the position is set and
  // logged within the constructor.
  LogCapture log;
  HtmlView view(L"page.htm", context);
  const RECT rect = WindowRect(view.GetHwnd());
  EXPECT_EQ(area.left + 560, rect.left);
  // Rounding down instead of toward zero would give -51 here. Clamping to the work area would give
  // area.top.
  EXPECT_EQ(area.top - 50, rect.top);  // -101 / 2 truncates to -50
  std::ostringstream expected;
  expected << "SetWindowPos(" << static_cast<const void*>(view.GetHwnd()) << ", 0, " << area.left + 560 << ", "
           << area.top - 50 << ", " << engine().minWidth << ", " << engine().minHeight << ");";
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::SetDefaultPosition"), ElementsAre(expected.str()));
}

// The filter also lets through "Load(", the storage's own entry, so a single SciterLoadFile line
// proves that the storage was not asked for the page.
TEST_F(HtmlViewTest, WebPagesAreLoadedByTheEngineAloneWhateverTheSchemeLetters) {
  for (const std::wstring page : {L"HTTPS://example.org/page.htm", L"http://example.org/page.htm"}) {
    SCOPED_TRACE(Recording::Narrow(page));
    // Both views report to the same engine, so the calls of the previous page have to be dropped
    // first.
    engine().calls.clear();
    HtmlView view(page, context);
    EXPECT_THAT(engine().CallsStartingWith({"Load(", "SciterLoad"}),
                ElementsAre("SciterLoadFile(hwnd," + Recording::Narrow(page) + ")"));
  }
}

// A storage may answer a missing page with a null item or with an empty one. Both must end in the
// same call, with null data and length 0, while the page's address is still passed on.
TEST_F(HtmlViewTest, APageTheStorageLacksGivesAnEmptyDocumentAndNoException) {
  for (const bool nullItem : {false, true}) {
    SCOPED_TRACE(nullItem ? "no item at all" : "empty item");
    storage->nullForMissing = nullItem;
    engine().calls.clear();
    HtmlView view(L"missing.htm", context);
    EXPECT_TRUE(IsWindow(view.GetHwnd()));
    EXPECT_THAT(engine().CallsStartingWith({"SciterLoad"}), ElementsAre("SciterLoadHtml(hwnd,<null>,0,app://base/missing.htm)"));
  }
}

TEST_F(HtmlViewTest, TheTitleStaysTheInitialOneWithoutANonEmptyTitleElement) {
  struct Case {
    const char* label;
    std::vector<HELEMENT> titles;
    std::wstring firstText;
    std::wstring expected;
  };
  // In the second case t2 has the text "Second", yet the initial title stays: only the first match
  // is consulted, and an empty text does not make the view try the next one.
  const Case cases[] = {
      {"no title element", {}, L"", L"SciterViewTitle"},
      {"empty first title", {Element("t1"), Element("t2")}, L"", L"SciterViewTitle"},
      {"first of two titles", {Element("t1"), Element("t2")}, L"First", L"First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset drops the matches and texts of the previous case, so the root has to be given again
    // before each view is built.
    engine().Reset();
    engine().root = Element("root");
    engine().matches["title"] = c.titles;
    engine().texts[Element("t1")] = c.firstText;
    engine().texts[Element("t2")] = L"Second";
    HtmlView view(L"page.htm", context);
    EXPECT_EQ(c.expected, Title(view.GetHwnd()));
  }
}

TEST_F(HtmlViewTest, EveryViewUsesTheOneWindowClass) {
  HtmlView first(L"a.htm", context);
  WNDCLASSEXW registered = {};
  registered.cbSize = sizeof registered;
  // The lookup goes by instance and name, so it succeeds only if the class was registered under
  // context.instance. cbSize must be filled in before the call.
  ASSERT_TRUE(GetClassInfoExW(context.instance, L"GuiFramework::HtmlView", &registered));
  EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS), registered.style);
  EXPECT_EQ(&HtmlView::StaticWndProc, registered.lpfnWndProc);
  HtmlView second(L"b.htm", context);
  // A window class has one atom per registration, so equal atoms show that the second view reused
  // the class instead of registering another.
  EXPECT_EQ(GetClassLongPtrW(first.GetHwnd(), GCW_ATOM), GetClassLongPtrW(second.GetHwnd(), GCW_ATOM));
  // Each living view with a window holds one lock on the loop, so two views make two.
  EXPECT_EQ(2, loop->locks);
}

TEST_F(HtmlViewTest, DestroyingTheWindowUnlocksTheLoopAndLaterMessagesOnlyWarn) {
  LogCapture log;
  HtmlView view(L"page.htm", context);
  // The handle is copied because GetHwnd returns null once the window is gone, and both the
  // IsWindow check and the expected log line still need the old value.
  const HWND hwnd = view.GetHwnd();
  engine().calls.clear();
  view.Destroy();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(nullptr, view.GetHwnd());
  // Destruction makes no engine call that the recorder sees; the loop's unlock, which brings the
  // count from 1 to 0, is the only entry.
  EXPECT_THAT(engine().calls, ElementsAre("UnLock(0)"));
  // WM_NCDESTROY comes after WM_DESTROY: answered by the warning alone.
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), engine().procMessages.back());
  const auto messages = log.Messages("GuiFramework::HtmlView::WndProc");
  std::ostringstream destroyLine;
  destroyLine << "window handle " << static_cast<const void*>(hwnd) << " recive WM_DESTROY unlock gui loop";
  EXPECT_THAT(messages, testing::Contains(destroyLine.str()));
  EXPECT_EQ("wnd proc call for destroyed window", messages.back()) << log.Dump();
  for (const auto& statement : log.Statements()) {
    if (statement.message == "wnd proc call for destroyed window")
      EXPECT_EQ("warning", statement.severity);
  }
  // Destroy and the destructor destroy nothing more; each writes its line.
  view.Destroy();
  // The check runs before the view goes out of scope, so the two lines come from the two explicit
  // calls. The second call finds no window left and still logs.
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::Destroy"), ElementsAre("HtmlView Destroy", "HtmlView Destroy"));
}

TEST_F(HtmlViewTest, WmCloseDestroysTheWindowUnlessAStrategyTakesIt) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  auto keeper = MakeStrategy("keeper", 0, log);
  // Watching WM_CLOSE and claiming it keeps the default close from running, so the window
  // survives. Once handles is cleared the strategy is still asked, but the message goes on and the
  // window is destroyed.
  keeper->watched = WM_CLOSE;
  keeper->handles = true;
  view.AddStrategy(keeper);
  SendMessageW(view.GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
  keeper->handles = false;
  // The handle is read before the second close, since the view forgets it while that message is
  // being processed.
  const HWND hwnd = view.GetHwnd();
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(0, loop->locks);
}

TEST_F(HtmlViewTest, TheFirstStrategyThatHandlesAMessageAnswersItBeforeTheEngineAndTheView) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  const UINT message = WM_USER + 7;
  bool engineHandles = false;
  // engineHandles is captured by reference, so each case can switch the engine's answer without
  // installing a new procedure. For other messages the engine leaves *handled alone and the view
  // goes on as usual.
  engine().procND = [&](HWND, UINT msg, WPARAM, LPARAM, BOOL* handled) -> LRESULT {
    if (msg == message && engineHandles) {
      *handled = TRUE;
      return 5;
    }
    return 0;
  };
  auto low = MakeStrategy("low", 0, log);
  auto high = MakeStrategy("high", 5, log);
  // This is the largest unsigned priority. Compared as a signed number it would be -1 and sort
  // last; the cases below expect it to be asked first.
  auto top = MakeStrategy("top", 0xFFFFFFFFu, log);
  // The strategies are added from lowest to highest priority, so the order in which they are asked
  // cannot simply be the order of adding. The window already exists, so each one is attached at
  // once.
  view.AddStrategy(low);
  view.AddStrategy(high);
  view.AddStrategy(top);
  EXPECT_THAT(log, ElementsAre("low attach hwnd", "high attach hwnd", "top attach hwnd"));

  struct Case {
    const char* label;
    bool engine, top, high, low;
    LRESULT answer;
    std::vector<std::string> asked;
  };
  // The four flags are engine, top, high and low, and asked lists who saw the message. A strategy
  // that handles it ends the walk: with high and low both willing, the answer is 11 and low is
  // never asked. The engine's 5 comes through only when all three decline.
  const Case cases[] = {
      {"nobody: the view's default", false, false, false, false, 0, {"top message", "high message", "low message"}},
      {"engine only", true, false, false, false, 5, {"top message", "high message", "low message"}},
      {"engine and a strategy: the strategy", true, false, true, false, 11, {"top message", "high message"}},
      {"two strategies: the earlier one", false, false, true, true, 11, {"top message", "high message"}},
      {"the highest priority first", true, true, true, true, 12, {"top message"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    engineHandles = c.engine;
    top->handles = c.top;
    top->result = 12;
    high->handles = c.high;
    high->result = 11;
    low->handles = c.low;
    low->result = 10;
    EXPECT_EQ(c.answer, SendMessageW(view.GetHwnd(), message, 0, 0));
    EXPECT_EQ(c.asked, log);
  }
}

TEST_F(HtmlViewTest, TheViewErasesNoBackgroundAndAnswersAnActiveNcActivateWith0) {
  HtmlView view(L"page.htm", context);
  // DefWindowProcW would fill the DC with the class brush, and answer an activation with 1.
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  // The screen DC served only as a model for the memory DC and the bitmap, so it can be released
  // as soon as both exist.
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, 8, 8};
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  // The answer 1 tells Windows that the background is dealt with, and the pixel that is still red
  // shows that nothing was painted over it.
  EXPECT_EQ(1, SendMessageW(view.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 3, 3));
  // The old bitmap goes back in first, because a bitmap cannot be deleted while it is selected
  // into a DC.
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), WM_NCACTIVATE, TRUE, 0));
}

// These answers are also DefWindowProcW's: what is checked is the answer, and that the
// whole window is client area.
TEST_F(HtmlViewTest, FrameMessagesGetTheAnswersTheSystemExpectsAndTheWholeWindowIsClientArea) {
  engine().minWidth = 400;
  engine().minHeight = 300;
  HtmlView view(L"page.htm", context);
  struct Case {
    const char* label;
    UINT message;
    WPARAM wParam;
    LRESULT answer;
  };
  const Case cases[] = {
      {"WM_NCACTIVATE inactive", WM_NCACTIVATE, 0, 1},
      {"WM_NCPAINT", WM_NCPAINT, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.answer, SendMessageW(view.GetHwnd(), c.message, c.wParam, 0));
  }
  RECT window = WindowRect(view.GetHwnd());
  RECT client = {};
  GetClientRect(view.GetHwnd(), &client);
  // A client rectangle starts at 0,0, so its right and bottom are its width and height. Being
  // equal to the window's size means that no pixel is left for a frame or caption.
  EXPECT_EQ(window.right - window.left, client.right);
  EXPECT_EQ(window.bottom - window.top, client.bottom);
}

TEST_F(HtmlViewTest, WmSizeReachesOnSizeOnlyWhenTheEngineLeavesIt) {
  RecordingView view(L"page.htm", context);
  view.sizes.clear();
  bool engineHandles = false;
  engine().procND = [&](HWND, UINT msg, WPARAM, LPARAM, BOOL* handled) -> LRESULT {
    if (msg == WM_SIZE && engineHandles)
      *handled = TRUE;
    return 0;
  };
  // SIZE_MAXIMIZED is only the message's argument here; the window itself is not maximised. The
  // second message carries a different type, so if it slipped through it would show up in sizes.
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MAXIMIZED, 0);
  engineHandles = true;
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_THAT(view.sizes, ElementsAre(static_cast<unsigned>(SIZE_MAXIMIZED)));
}

TEST_F(HtmlViewTest, TheBaseOnSizeLogsTheSizeType) {
  LogCapture log;
  HtmlView view(L"page.htm", context);
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MAXIMIZED, 0);
  // The 2 is the value of SIZE_MAXIMIZED. Contains is used because the sizing during construction
  // may log lines of its own.
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::OnSize"), testing::Contains("type:2"));
}

TEST_F(HtmlViewTest, InitializeCompleteAttachesTheStrategiesAgainBeforeShowing) {
  std::vector<std::string> log;
  RecordingView view(L"page.htm", context);
  view.AddStrategy(MakeStrategy("s", 0, log));
  engine().calls.clear();
  log.clear();
  // AddStrategy already attached the strategy once, and that entry was cleared from the log, so
  // the one seen below is a second attach. OnShown is not called on this path, although the window
  // becomes visible.
  view.InitializeComplete();
  EXPECT_THAT(log, ElementsAre("s attach hwnd"));
  EXPECT_THAT(engine().calls, ElementsAre("SciterUpdateWindow(hwnd)"));
  EXPECT_TRUE(IsWindowVisible(view.GetHwnd()));
  EXPECT_EQ(0, view.shown);
}

TEST_F(HtmlViewTest, ShowShowsTheWindowAndCallsTheHookWithoutAttaching) {
  std::vector<std::string> log;
  RecordingView view(L"page.htm", context);
  view.AddStrategy(MakeStrategy("s", 0, log));
  log.clear();
  engine().calls.clear();
  // Unlike InitializeComplete, Show calls OnShown and leaves the strategies alone, so the log
  // stays empty.
  view.Show();
  EXPECT_TRUE(log.empty());
  EXPECT_THAT(engine().calls, ElementsAre("SciterUpdateWindow(hwnd)"));
  EXPECT_TRUE(IsWindowVisible(view.GetHwnd()));
  EXPECT_EQ(1, view.shown);
  view.Minimize();
  EXPECT_TRUE(IsIconic(view.GetHwnd()));
}

TEST_F(HtmlViewTest, ModifyStyleAddsAndClearsBitsOnly) {
  HtmlView view(L"page.htm", context);
  const HWND hwnd = view.GetHwnd();
  const LONG before = GetWindowLongW(hwnd, GWL_STYLE);
  view.ModifyStyle(false, WS_SYSMENU);
  EXPECT_EQ(before & ~WS_SYSMENU, GetWindowLongW(hwnd, GWL_STYLE));
  // Each change is made twice on purpose. Code that toggled the bit would pass the first check and
  // restore the old style on the second call.
  view.ModifyStyle(false, WS_SYSMENU);
  EXPECT_EQ(before & ~WS_SYSMENU, GetWindowLongW(hwnd, GWL_STYLE));
  view.ModifyStyle(true, WS_SYSMENU);
  EXPECT_EQ(before, GetWindowLongW(hwnd, GWL_STYLE));
  view.ModifyStyle(true, WS_SYSMENU);
  EXPECT_EQ(before, GetWindowLongW(hwnd, GWL_STYLE));
}

TEST_F(HtmlViewTest, SetMediaVarsHandsTheEngineAOneEntryMap) {
  HtmlView view(L"page.htm", context);
  engine().calls.clear();
  // Four values are initialised and four are cleared. The three temporaries are cleared before
  // SciterSetMediaVars, while the map is cleared only after it, as it has to stay valid during the
  // call.
  view.SetMediaVars(L"theme", L"dark");
  EXPECT_THAT(engine().calls,
              ElementsAre("ValueInit", "ValueInit", "ValueStringDataSet(dark,0)", "ValueInit", "ValueStringDataSet(theme,0)",
                          "ValueInit", "ValueCopy", "ValueSetValueToKey", "ValueClear", "ValueClear", "ValueClear",
                          "SciterSetMediaVars(hwnd,{theme:dark})", "ValueClear"));
}

TEST_F(HtmlViewTest, StrategiesAreAskedForMouseEventsInPriorityOrderUntilOneConsumesIt) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  MOUSE_PARAMS params = {};
  // With no strategies the event must come back as not consumed, which is 0.
  EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_MOUSE, &params));
  auto low = MakeStrategy("low", 0, log);
  auto high = MakeStrategy("high", 5, log);
  view.AddStrategy(low);
  view.AddStrategy(high);
  log.clear();
  EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_MOUSE, &params));
  EXPECT_THAT(log, ElementsAre("high mouse", "low mouse"));
  log.clear();
  high->consumesMouse = true;
  // The event procedure now answers 1, which tells the engine that the event is consumed, and low
  // is no longer asked.
  EXPECT_EQ(1, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_MOUSE, &params));
  EXPECT_THAT(log, ElementsAre("high mouse"));
}

TEST_F(HtmlViewTest, AHandlerThatThrowsIsLoggedAndTheWindowGoesOn) {
  HtmlView view(L"page.htm", context);
  struct Throwing final : GuiFramework::HtmlViewStrategyDummy {
    LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM, BOOL*) override {
      if (message == WM_USER + 7)
        throw std::runtime_error("strategy broke");
      return 0;
    }
  };
  view.AddStrategy(boost::shared_ptr<Throwing>(new Throwing));
  LogCapture log;
  // The exception stops inside the window procedure, which must not let it unwind through Windows'
  // own frames. The sender gets 0. The 1031 in the log line is WM_USER, 1024, plus 7.
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), WM_USER + 7, 0, 0));
  EXPECT_THAT(log.MessagesAt("error"),
              ElementsAre("a window handler threw on message 1031, the window goes on: std::exception: strategy broke"));
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
  // The throwing strategy is still in the list, and an ordinary close still has to work.
  SendMessageW(view.GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, view.GetHwnd());
}

// A strategy that adds another one, of a higher priority, the first time it is asked.
struct AddingStrategy final : GuiFramework::HtmlViewStrategyDummy {
  AddingStrategy(HtmlView& view, std::vector<std::string>& log) : view(view), log(log) {}
  // Priority 3 puts this strategy above "low" at 2 and below the "added" one at 9, so the newcomer
  // lands in front of the position the walk has reached.
  unsigned int Priority() override { return 3; }
  LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM, BOOL*) override {
    if (message == WM_USER + 7)
      Asked("adder message");
    return 0;
  }
  bool OnMouse(HWND, HELEMENT, MOUSE_PARAMS*) override {
    Asked("adder mouse");
    return false;
  }
  // Adding happens in the middle of a walk over the same list. The added pointer also serves as
  // the flag that limits it to once; later calls only log. In all, one strategy of priority 9 and
  // seven fillers of priority 0 are added.
  void Asked(const std::string& what) {
    log.push_back(what);
    if (!added) {
      added = MakeStrategy("added", 9, log);
      // Enough to move the list's storage.
      for (int i = 0; i < 8; ++i)
        view.AddStrategy(i == 0 ? added : MakeStrategy("filler", 0, log));
    }
  }
  HtmlView& view;
  std::vector<std::string>& log;
  boost::shared_ptr<TestStrategy> added;
};

// The insertion may move the list's storage and shifts the later entries. The walk under way must
// still reach "low" exactly once, not repeat "adder", and not ask "added" until the next walk.
TEST_F(HtmlViewTest, StrategiesAddedWhileTheStrategiesAreAskedAreAskedFromTheNextWalkOn) {
  struct Case {
    const char* label;
    std::function<void(HtmlView&)> walk;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"window messages", [](HtmlView& v) { SendMessageW(v.GetHwnd(), WM_USER + 7, 0, 0); },
       {"adder message", "low message"},
       {"added message", "adder message", "low message"}},
      {"mouse events",
       [](HtmlView& v) {
         MOUSE_PARAMS params = {};
         Recording::Engine::Get().RaiseEvent(v.GetHwnd(), Element("e"), HANDLE_MOUSE, &params);
       },
       {"adder mouse", "low mouse"},
       {"added mouse", "adder mouse", "low mouse"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> log;
    HtmlView view(L"page.htm", context);
    view.AddStrategy(MakeStrategy("low", 2, log));
    view.AddStrategy(boost::shared_ptr<AddingStrategy>(new AddingStrategy(view, log)));
    log.clear();
    c.walk(view);
    std::vector<std::string> asked;
    // AddStrategy attaches at once, so the first walk also leaves attach entries, and these are
    // dropped. The second walk filters out only the fillers: nothing is added then, so a stray
    // attach entry would fail the comparison.
    for (const std::string& entry : log)
      if (entry.find("filler") == std::string::npos && entry.find("attach") == std::string::npos)
        asked.push_back(entry);
    EXPECT_EQ(c.first, asked);
    log.clear();
    c.walk(view);
    asked.clear();
    for (const std::string& entry : log)
      if (entry.find("filler") == std::string::npos)
        asked.push_back(entry);
    EXPECT_EQ(c.second, asked);
  }
}

// Heap blocks taken by this thread while a counter is on.
thread_local int* heapCounter = nullptr;

} // namespace

// This replaces the global operator for the whole test program, so it has to stand outside the
// unnamed namespace. A size of 0 is raised to 1, because malloc(0) may return null, which would
// wrongly be taken for exhaustion.
void* operator new(std::size_t size) {
  if (heapCounter)
    ++*heapCounter;
  if (void* block = std::malloc(size ? size : 1))
    return block;
  throw std::bad_alloc();
}
// Freed blocks are scribbled over, so that a walk over storage that was freed under it fails
// here rather than reading what happens to be left there.
void operator delete(void* block) noexcept {
  if (block)
    std::memset(block, 0xDD, _msize(block));
  // The blocks come from malloc in the operator new above, so free is their match, and it accepts
  // null.
  std::free(block);
}
// The compiler may call the sized form when it knows the type. Forwarding it gives those blocks
// the same scribbling and the same free.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

TEST_F(HtmlViewTest, AWindowMessageWalksTheStrategiesWithoutAHeapBlock) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  auto first = MakeStrategy("first", 1, log);
  auto second = MakeStrategy("second", 0, log);
  view.AddStrategy(first);
  view.AddStrategy(second);
  // Recording must not allocate while the counter is on. The entries number far fewer than 16,
  // clear keeps the capacity, and texts such as "second mouse" are short enough for a string's
  // inline buffer.
  log.reserve(16);
  log.clear();
  // The engine appends each message it sees to this vector, so it too needs room beforehand.
  engine().procMessages.reserve(engine().procMessages.size() + 16);
  // The fake element and the window's hooks exist before the count starts.
  const HELEMENT element = Element("e");
  // The hooks are copied out here so that looking them up in the container falls outside the
  // counted stretch.
  const Recording::Engine::Hooks hooks = engine().windows[view.GetHwnd()];
  MOUSE_PARAMS params = {};
  int blocks = 0;
  heapCounter = &blocks;
  // WM_USER + 8 is not the message the strategies watch, so they are asked but write nothing. That
  // is why only the two mouse entries appear below.
  SendMessageW(view.GetHwnd(), WM_USER + 8, 0, 0);
  hooks.proc(hooks.tag, element, HANDLE_MOUSE, &params);
  // Counting stops before the expectations, which may allocate for their own purposes.
  heapCounter = nullptr;
  EXPECT_EQ(0, blocks);
  EXPECT_THAT(log, ElementsAre("first mouse", "second mouse"));
}

// Localisation ------------------------------------------------------------------------------

struct TestLocale : GuiFramework::ILocale {};

struct TestLocalizer : GuiFramework::ILocalizer {
  std::vector<std::string>& log;
  bool initialized = false;
  std::shared_ptr<GuiFramework::ILocale> locale = std::make_shared<TestLocale>();
  boost::signals2::signal<void(std::shared_ptr<GuiFramework::ILocale>)> changed;

  explicit TestLocalizer(std::vector<std::string>& log) : log(log) {}
  void Reserved1() override {}
  void Reserved2() override {}
  std::shared_ptr<GuiFramework::ILocale> CurrentLocale() override {
    log.push_back("CurrentLocale");
    return locale;
  }
  // The entry shows whether a storage was handed over, and the flag makes later IsInitialized
  // calls return true, so a second view can be seen to skip Init.
  void Init(std::shared_ptr<GuiFramework::IStorage> storage) override {
    log.push_back(storage ? "Init(storage)" : "Init(null)");
    initialized = true;
  }
  bool IsInitialized() override {
    log.push_back("IsInitialized");
    return initialized;
  }
  void Reserved6() override {}
  void Reserved7() override {}
  void Reserved8() override {}
  // The signal's own connection is returned, so num_slots shows how many subscriptions are still
  // alive.
  boost::signals2::connection Connect(const LocaleSlot& slot) override {
    log.push_back("Connect");
    return changed.connect(slot);
  }
};

struct TestTranslator : GuiFramework::ITranslator {
  std::vector<std::string>& log;
  explicit TestTranslator(std::vector<std::string>& log) : log(log) {}
  void Apply(std::shared_ptr<GuiFramework::ILocale>, HtmlView*) override { log.push_back("Apply"); }
  void TranslateItem(std::shared_ptr<GuiFramework::ILocale>, HtmlView*, UINT a, UINT b) override {
    log.push_back("TranslateItem(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
  // The 9 is a value that the view would not produce by itself, so seeing it come out of
  // RaiseEvent proves that the translator's answer was passed through.
  int OnScriptCall(std::shared_ptr<GuiFramework::ILocalizer>, HELEMENT, METHOD_PARAMS*) override {
    log.push_back("OnScriptCall");
    return 9;
  }
};

class LocalizedView : public HtmlView {
public:
  // The HtmlView base is built completely before log is bound. Localising during construction
  // therefore cannot reach this class's OnLocalized.
  LocalizedView(const std::wstring& page, const GuiFramework::ViewContext& context, std::vector<std::string>& log)
      : HtmlView(page, context), log(log) {}
  void OnLocalized() override { log.push_back("OnLocalized"); }
  std::vector<std::string>& log;
};

TEST_F(HtmlViewTest, AViewSubscribesToTheLocalizerInitialisesItOnceAndLocalisesAfterLoading) {
  std::vector<std::string> log;
  auto localizer = std::make_shared<TestLocalizer>(log);
  context.localizer = localizer;
  context.translator = boost::shared_ptr<TestTranslator>(new TestTranslator(log));
  {
    HtmlView view(L"page.htm", context);
    // OnLocalized is the base's empty hook during construction.
    EXPECT_THAT(log, ElementsAre("Connect", "IsInitialized", "Init(storage)", "CurrentLocale", "Apply"));
    log.clear();
    HtmlView second(L"page.htm", context);
    // There is no Init entry this time, because the first view left the shared localizer
    // initialised.
    EXPECT_THAT(log, ElementsAre("Connect", "IsInitialized", "CurrentLocale", "Apply"));
    EXPECT_EQ(2u, localizer->changed.num_slots());
    log.clear();
    // The signal carries the new locale, so neither view asks for CurrentLocale; there is one
    // Apply for each subscribed view.
    localizer->changed(localizer->locale);
    EXPECT_THAT(log, ElementsAre("Apply", "Apply"));
    log.clear();
    view.Translate(3, 4);
    METHOD_PARAMS call = {LOCALIZE_METHOD_ID};
    // The script call reaches the translator with the localizer itself, so no CurrentLocale entry
    // precedes OnScriptCall, unlike in Translate.
    EXPECT_EQ(9, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_METHOD_CALL, &call));
    EXPECT_THAT(log, ElementsAre("CurrentLocale", "TranslateItem(3,4)", "OnScriptCall"));
  }
  // The destructors ended both subscriptions.
  EXPECT_EQ(0u, localizer->changed.num_slots());
}

TEST_F(HtmlViewTest, RelocalizeRunsTheTranslatorAndThenTheHook) {
  std::vector<std::string> log;
  auto localizer = std::make_shared<TestLocalizer>(log);
  localizer->initialized = true;
  context.localizer = localizer;
  LocalizedView view(L"page.htm", context, log);
  log.clear();
  view.Relocalize();
  // This test puts no translator in the context, so no Apply appears; the hook still runs after
  // the locale has been fetched.
  EXPECT_THAT(log, ElementsAre("CurrentLocale", "OnLocalized"));
}

TEST_F(HtmlViewTest, WithoutALocalizerNothingIsLocalisedEvenWithATranslator) {
  std::vector<std::string> log;
  context.translator = boost::shared_ptr<TestTranslator>(new TestTranslator(log));
  LogCapture logged;
  LocalizedView view(L"page.htm", context, log);
  view.Relocalize();
  view.Translate(1, 2);
  METHOD_PARAMS call = {LOCALIZE_METHOD_ID};
  // Without a localizer the script call is not answered, so the event comes back as 0 although a
  // translator is present.
  EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_METHOD_CALL, &call));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(logged.Messages("GuiFramework::HtmlView::OnLocalize").empty());
}

TEST_F(HtmlViewTest, AFailedWindowCreationThrowsLogsAndLeavesNoSubscription) {
  std::vector<std::string> log;
  auto localizer = std::make_shared<TestLocalizer>(log);
  context.localizer = localizer;
  // The engine refuses the window at WM_CREATE.
  engine().procND = [](HWND, UINT msg, WPARAM, LPARAM, BOOL* handled) -> LRESULT {
    if (msg == WM_CREATE) {
      *handled = TRUE;
      return -1;
    }
    return 0;
  };
  LogCapture logged;
  try {
    HtmlView view(L"page.htm", context);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("CreateWindow fail", e.what());
  }
  // When a constructor throws, the destructor of that class does not run. A count of 0 shows that
  // no subscription relies on it for its release.
  EXPECT_EQ(0u, localizer->changed.num_slots());
  const auto messages = logged.Messages("GuiFramework::HtmlView::CreateHtmlWindow");
  ASSERT_EQ(2u, messages.size()) << logged.Dump();
  std::ostringstream nullHandle;
  // The text of a null pointer depends on the library, so the expected line is built with the same
  // stream output instead of being written out.
  nullHandle << "Window with path page.htm handle = " << static_cast<const void*>(nullptr);
  EXPECT_EQ(nullHandle.str(), messages[0]);
  EXPECT_EQ("create window fail", messages[1]);
  // A window that was refused must not be connected to the engine, and no page may be loaded into
  // it.
  EXPECT_THAT(engine().CallsStartingWith({"SciterSetCallback", "SciterLoad"}), ElementsAre());
}

} // namespace

namespace {

// A storage whose page load fails after the window exists.
struct ThrowingStorage : GuiFramework::IStorage {
  // The page is loaded after the window has been created and connected, so throwing here fails the
  // constructor at a point where there is already something to undo.
  std::shared_ptr<GuiFramework::IStorageItem> Load(const std::wstring&) override { throw std::bad_alloc(); }
};

TEST_F(HtmlViewTest, AConstructorThatFailsAfterTheWindowExistsTakesTheWindowWithIt) {
  context.storage = std::make_shared<ThrowingStorage>();
  // The original exception type has to come out unchanged. The two checks after it show that the
  // cleanup ran: the loop's lock was given back, and the last message the engine saw was
  // WM_DESTROY.
  EXPECT_THROW(HtmlView view(L"page.htm", context), std::bad_alloc);
  EXPECT_EQ(0, loop->locks);
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), engine().procMessages.back());
}

} // namespace
