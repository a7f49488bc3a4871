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

using Desktop::Title;
using Desktop::WindowRect;
using Desktop::WorkArea;
using GuiFramework::HtmlView;
using Recording::Element;
using Recording::LogCapture;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

class HtmlViewTest : public Recording::ViewFixture {};

// A strategy that records what it is asked and answers as told.
struct TestStrategy final : GuiFramework::HtmlViewStrategyDummy {
  TestStrategy(std::string name, unsigned priority, std::vector<std::string>& log) : name(name), priority(priority), log(log) {}

  unsigned int Priority() override { return priority; }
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
  bool Attach(HWND hwnd) override {
    log.push_back(name + (hwnd ? " attach hwnd" : " attach null"));
    return true;
  }

  std::string name;
  unsigned priority;
  std::vector<std::string>& log;
  UINT watched = WM_USER + 7;
  bool handles = false;
  LRESULT result = 0;
  bool consumesMouse = false;
};

boost::shared_ptr<TestStrategy> MakeStrategy(std::string name, unsigned priority, std::vector<std::string>& log) {
  return boost::shared_ptr<TestStrategy>(new TestStrategy(name, priority, log));
}

// A view that records its size hook and its shown hook.
class RecordingView : public HtmlView {
public:
  using HtmlView::HtmlView;
  void OnSize(WPARAM type) override { sizes.push_back(static_cast<unsigned>(type)); }
  void OnShown() override { ++shown; }
  std::vector<unsigned> sizes;
  int shown = 0;
};

TEST_F(HtmlViewTest, CreationConnectsTheEngineLoadsThePageFromTheStorageThenSizesAndTitlesTheWindow) {
  storage->files[L"page.htm"] = "<html/>";
  engine().minWidth = 400;
  engine().minHeight = 300;
  engine().root = Element("root");
  engine().matches["title"] = {Element("title")};
  engine().texts[Element("title")] = L"Tessary";

  HtmlView view(L"page.htm", context);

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
  EXPECT_EQ(0x860F0000u, style & 0xFFFF0000u) << std::hex << style;
  EXPECT_FALSE(IsWindowVisible(hwnd));

  const RECT area = WorkArea();
  const RECT rect = WindowRect(hwnd);
  EXPECT_EQ(area.left + (area.right - area.left - 400) / 2, rect.left);
  EXPECT_EQ(area.top + (area.bottom - area.top - 300) / 2, rect.top);
  EXPECT_EQ(400, rect.right - rect.left);
  EXPECT_EQ(300, rect.bottom - rect.top);
  EXPECT_EQ(1, loop->locks);
}

TEST_F(HtmlViewTest, PlacementTruncatesTowardZeroAndIsNotClampedToTheWorkArea) {
  const RECT area = WorkArea();
  // A free width of 1121 pixels: x is the left edge plus 560. A page taller than the area
  // starts above it.
  engine().minWidth = static_cast<UINT>(area.right - area.left - 1121);
  engine().minHeight = static_cast<UINT>(area.bottom - area.top + 101);
  LogCapture log;
  HtmlView view(L"page.htm", context);
  const RECT rect = WindowRect(view.GetHwnd());
  EXPECT_EQ(area.left + 560, rect.left);
  EXPECT_EQ(area.top - 50, rect.top);  // -101 / 2 truncates to -50
  std::ostringstream expected;
  expected << "SetWindowPos(" << static_cast<const void*>(view.GetHwnd()) << ", 0, " << area.left + 560 << ", "
           << area.top - 50 << ", " << engine().minWidth << ", " << engine().minHeight << ");";
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::SetDefaultPosition"), ElementsAre(expected.str()));
}

TEST_F(HtmlViewTest, WebPagesAreLoadedByTheEngineAloneWhateverTheSchemeLetters) {
  for (const std::wstring page : {L"HTTPS://example.org/page.htm", L"http://example.org/page.htm"}) {
    SCOPED_TRACE(Recording::Narrow(page));
    engine().calls.clear();
    HtmlView view(page, context);
    EXPECT_THAT(engine().CallsStartingWith({"Load(", "SciterLoad"}),
                ElementsAre("SciterLoadFile(hwnd," + Recording::Narrow(page) + ")"));
  }
}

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
  const Case cases[] = {
      {"no title element", {}, L"", L"SciterViewTitle"},
      {"empty first title", {Element("t1"), Element("t2")}, L"", L"SciterViewTitle"},
      {"first of two titles", {Element("t1"), Element("t2")}, L"First", L"First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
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
  ASSERT_TRUE(GetClassInfoExW(context.instance, L"GuiFramework::HtmlView", &registered));
  EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS), registered.style);
  EXPECT_EQ(&HtmlView::StaticWndProc, registered.lpfnWndProc);
  HtmlView second(L"b.htm", context);
  EXPECT_EQ(GetClassLongPtrW(first.GetHwnd(), GCW_ATOM), GetClassLongPtrW(second.GetHwnd(), GCW_ATOM));
  EXPECT_EQ(2, loop->locks);
}

TEST_F(HtmlViewTest, DestroyingTheWindowUnlocksTheLoopAndLaterMessagesOnlyWarn) {
  LogCapture log;
  HtmlView view(L"page.htm", context);
  const HWND hwnd = view.GetHwnd();
  engine().calls.clear();
  view.Destroy();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(nullptr, view.GetHwnd());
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
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::Destroy"), ElementsAre("HtmlView Destroy", "HtmlView Destroy"));
}

TEST_F(HtmlViewTest, WmCloseDestroysTheWindowUnlessAStrategyTakesIt) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  auto keeper = MakeStrategy("keeper", 0, log);
  keeper->watched = WM_CLOSE;
  keeper->handles = true;
  view.AddStrategy(keeper);
  SendMessageW(view.GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
  keeper->handles = false;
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
  engine().procND = [&](HWND, UINT msg, WPARAM, LPARAM, BOOL* handled) -> LRESULT {
    if (msg == message && engineHandles) {
      *handled = TRUE;
      return 5;
    }
    return 0;
  };
  auto low = MakeStrategy("low", 0, log);
  auto high = MakeStrategy("high", 5, log);
  auto top = MakeStrategy("top", 0xFFFFFFFFu, log);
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

TEST_F(HtmlViewTest, TheViewsOwnAnswersToFrameMessages) {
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
      {"WM_ERASEBKGND", WM_ERASEBKGND, 0, 1},
      {"WM_NCACTIVATE inactive", WM_NCACTIVATE, 0, 1},
      {"WM_NCACTIVATE active", WM_NCACTIVATE, 1, 0},
      {"WM_NCPAINT", WM_NCPAINT, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.answer, SendMessageW(view.GetHwnd(), c.message, c.wParam, 0));
  }
  // The whole window is client area.
  RECT window = WindowRect(view.GetHwnd());
  RECT client = {};
  GetClientRect(view.GetHwnd(), &client);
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
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MAXIMIZED, 0);
  engineHandles = true;
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_THAT(view.sizes, ElementsAre(static_cast<unsigned>(SIZE_MAXIMIZED)));
}

TEST_F(HtmlViewTest, TheBaseOnSizeLogsTheSizeType) {
  LogCapture log;
  HtmlView view(L"page.htm", context);
  SendMessageW(view.GetHwnd(), WM_SIZE, SIZE_MAXIMIZED, 0);
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::OnSize"), testing::Contains("type:2"));
}

TEST_F(HtmlViewTest, InitializeCompleteAttachesTheStrategiesAgainBeforeShowing) {
  std::vector<std::string> log;
  RecordingView view(L"page.htm", context);
  view.AddStrategy(MakeStrategy("s", 0, log));
  engine().calls.clear();
  log.clear();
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
  view.SetMediaVars(L"theme", L"dark");
  EXPECT_THAT(engine().calls,
              ElementsAre("ValueInit", "ValueInit", "ValueStringDataSet(dark,0)", "ValueInit", "ValueStringDataSet(theme,0)",
                          "ValueInit", "ValueCopy", "ValueSetValueToKey", "ValueClear", "ValueClear", "ValueClear",
                          "SciterSetMediaVars(hwnd)", "ValueClear"));
}

TEST_F(HtmlViewTest, StrategiesAreAskedForMouseEventsInPriorityOrderUntilOneConsumesIt) {
  std::vector<std::string> log;
  HtmlView view(L"page.htm", context);
  MOUSE_PARAMS params = {};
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
  EXPECT_EQ(1, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_MOUSE, &params));
  EXPECT_THAT(log, ElementsAre("high mouse"));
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
  int OnScriptCall(std::shared_ptr<GuiFramework::ILocalizer>, HELEMENT, METHOD_PARAMS*) override {
    log.push_back("OnScriptCall");
    return 9;
  }
};

class LocalizedView : public HtmlView {
public:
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
    EXPECT_THAT(log, ElementsAre("Connect", "IsInitialized", "CurrentLocale", "Apply"));
    EXPECT_EQ(2u, localizer->changed.num_slots());
    log.clear();
    localizer->changed(localizer->locale);
    EXPECT_THAT(log, ElementsAre("Apply", "Apply"));
    log.clear();
    view.Translate(3, 4);
    METHOD_PARAMS call = {LOCALIZE_METHOD_ID};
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
  EXPECT_EQ(0u, localizer->changed.num_slots());
  const auto messages = logged.Messages("GuiFramework::HtmlView::CreateHtmlWindow");
  ASSERT_EQ(2u, messages.size()) << logged.Dump();
  std::ostringstream nullHandle;
  nullHandle << "Window with path page.htm handle = " << static_cast<const void*>(nullptr);
  EXPECT_EQ(nullHandle.str(), messages[0]);
  EXPECT_EQ("create window fail", messages[1]);
  EXPECT_THAT(engine().CallsStartingWith({"SciterSetCallback", "SciterLoad"}), ElementsAre());
}

} // namespace

namespace {

// A storage whose page load fails after the window exists.
struct ThrowingStorage : GuiFramework::IStorage {
  std::shared_ptr<GuiFramework::IStorageItem> Load(const std::wstring&) override { throw std::bad_alloc(); }
};

TEST_F(HtmlViewTest, AConstructorThatFailsAfterTheWindowExistsTakesTheWindowWithIt) {
  context.storage = std::make_shared<ThrowingStorage>();
  EXPECT_THROW(HtmlView view(L"page.htm", context), std::bad_alloc);
  EXPECT_EQ(0, loop->locks);
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), engine().procMessages.back());
}

} // namespace
