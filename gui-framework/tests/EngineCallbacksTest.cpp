// The element procedure's and the host callback's dispatch, and the answers to the
// engine's page data requests.
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/DllStorage.h>
#include <GuiFramework/HtmlView.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using GuiFramework::HtmlView;
using Recording::Element;
using Recording::LogCapture;
using testing::ElementsAre;

namespace {

// Plays the engine's part against a view and checks which handler runs and what answer goes back.
// RaiseEvent goes through the element procedure, Notify through the host callback, and RequestData
// asks for page data by address. HandlerView overrides the handlers to make the dispatch visible,
// while the later tests use a plain HtmlView to see the built-in answers and the traffic between
// storage and engine. The recording engine keeps one list of calls, so a test clears it, or
// filters it by prefix, before it compares.
class EngineCallbacksTest : public Recording::ViewFixture {};

// Every handler records its name and answers 7 (or throws, when told).
class HandlerView : public HtmlView {
public:
  using HtmlView::HtmlView;

  // Cleared before each case, so a comparison with one name also proves that no second handler
  // ran.
  std::vector<std::string> called;
  // Set by the element handlers to the element they were given; the host notification handlers
  // have none and pass null.
  HELEMENT lastElement = nullptr;
  enum class Throw { None, StdException, Other } throws = Throw::None;

  // The name is recorded before the throw, so a failing handler still counts as called. The answer
  // 7 differs from the 0 and 1 that the dispatch gives by itself, which lets a test tell a
  // handler's answer from a built-in one.
  int Hit(const char* name, HELEMENT he) {
    called.push_back(name);
    lastElement = he;
    if (throws == Throw::StdException)
      throw std::runtime_error("handler failed");
    if (throws == Throw::Other)
      throw 42;
    return 7;
  }

  // A void handler drops the 7, so the answer 1 expected for attach and detach comes from the
  // dispatch.
  void OnDetached(HELEMENT he) override { Hit("OnDetached", he); }
  void OnAttached(HELEMENT he) override { Hit("OnAttached", he); }
  int OnMouse(HELEMENT he, MOUSE_PARAMS*) override { return Hit("OnMouse", he); }
  int OnKey(HELEMENT he, KEY_PARAMS*) override { return Hit("OnKey", he); }
  int OnFocus(HELEMENT he, FOCUS_PARAMS*) override { return Hit("OnFocus", he); }
  int OnTimer(HELEMENT he, TIMER_PARAMS*) override { return Hit("OnTimer", he); }
  // This one is void too, and here the dispatch answers 0, not 1.
  void OnElementSize(HELEMENT he) override { Hit("OnElementSize", he); }
  int OnScroll(HELEMENT he, SCROLL_PARAMS*) override { return Hit("OnScroll", he); }
  int OnDraw(HELEMENT he, DRAW_PARAMS*) override { return Hit("OnDraw", he); }
  int OnBehaviorMethodCall(HELEMENT he, METHOD_PARAMS*) override { return Hit("OnBehaviorMethodCall", he); }
  int OnMethodCall(HELEMENT he, METHOD_PARAMS*) override { return Hit("OnMethodCall", he); }
  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS*) override { return Hit("OnBehaviorEvent", he); }
  int OnDataArrived(HELEMENT he, DATA_ARRIVED_PARAMS*) override { return Hit("OnDataArrived", he); }
  int OnGesture(HELEMENT he, GESTURE_PARAMS*) override { return Hit("OnGesture", he); }
  int OnExchange(HELEMENT he, EXCHANGE_PARAMS*) override { return Hit("OnExchange", he); }
  int OnScriptingMethodCall(HELEMENT he, SCRIPTING_METHOD_PARAMS*) override { return Hit("OnScriptingMethodCall", he); }
  int OnSubscriptionsRequest(HELEMENT he, UINT*) override { return Hit("OnSubscriptionsRequest", he); }

  // The host callback's handlers return UINT, so the tests compare their answers with 7u and 0u.
  UINT OnLoadData(SCN_LOAD_DATA*) override { return Hit("OnLoadData", nullptr); }
  UINT OnDataLoaded(SCN_DATA_LOADED*) override { return Hit("OnDataLoaded", nullptr); }
  UINT OnAttachBehavior(SCN_ATTACH_BEHAVIOR*) override { return Hit("OnAttachBehavior", nullptr); }
  UINT OnEngineDestroyed(SCN_ENGINE_DESTROYED*) override { return Hit("OnEngineDestroyed", nullptr); }
  UINT OnPostedNotification(SCN_POSTED_NOTIFICATION*) override { return Hit("OnPostedNotification", nullptr); }
  UINT OnGraphicsCriticalFailure(SCN_GRAPHICS_CRITICAL_FAILURE*) override {
    return Hit("OnGraphicsCriticalFailure", nullptr);
  }
};

TEST_F(EngineCallbacksTest, TheElementProcedureCallsTheHandlerOfTheEventGroup) {
  HandlerView view(L"page.htm", context);
  struct Case {
    const char* label;
    UINT group;
    UINT firstField;  // command or method id
    const char* handler;
    BOOL answer;
  };
  // An initialisation event answers 1 even when its command is neither attach nor detach and no
  // handler runs. For method calls the id picks the handler: 256 goes to OnBehaviorMethodCall and
  // 257 to OnMethodCall. Groups 3 and 2048 reach no handler and answer 0.
  const Case cases[] = {
      {"detached", HANDLE_INITIALIZATION, BEHAVIOR_DETACH, "OnDetached", 1},
      {"attached", HANDLE_INITIALIZATION, BEHAVIOR_ATTACH, "OnAttached", 1},
      {"other initialisation command", HANDLE_INITIALIZATION, 5, nullptr, 1},
      {"mouse", HANDLE_MOUSE, 0, "OnMouse", 7},
      {"key", HANDLE_KEY, 0, "OnKey", 7},
      {"focus", HANDLE_FOCUS, 0, "OnFocus", 7},
      {"scroll", HANDLE_SCROLL, 0, "OnScroll", 7},
      {"timer", HANDLE_TIMER, 0, "OnTimer", 7},
      {"size change answers 0", HANDLE_SIZE, 0, "OnElementSize", 0},
      {"draw", HANDLE_DRAW, 0, "OnDraw", 7},
      {"data arrived", HANDLE_DATA_ARRIVED, 0, "OnDataArrived", 7},
      {"behavior event", HANDLE_BEHAVIOR_EVENT, BUTTON_CLICK, "OnBehaviorEvent", 7},
      {"method id 256", HANDLE_METHOD_CALL, 256, "OnBehaviorMethodCall", 7},
      {"method id 257", HANDLE_METHOD_CALL, 257, "OnMethodCall", 7},
      {"scripting method call", HANDLE_SCRIPTING_METHOD_CALL, 0, "OnScriptingMethodCall", 7},
      {"exchange", HANDLE_EXCHANGE, 0, "OnExchange", 7},
      {"gesture", HANDLE_GESTURE, 0, "OnGesture", 7},
      {"subscription request", SUBSCRIPTIONS_REQUEST, 0, "OnSubscriptionsRequest", 7},
      {"group 3", 3, 0, nullptr, 0},
      {"group 2048", 2048, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    view.called.clear();
    // Big enough for every group's record; the first field is the command or method id.
    alignas(8) unsigned char params[256] = {};
    // Copies the id into the start of the zeroed buffer, so one loop can serve records of
    // different types. Groups that are chosen without an id simply get 0 there.
    std::memcpy(params, &c.firstField, sizeof c.firstField);
    EXPECT_EQ(c.answer, engine().RaiseEvent(view.GetHwnd(), Element("button"), c.group, params));
    if (c.handler) {
      EXPECT_THAT(view.called, ElementsAre(c.handler));
      // The element must arrive unchanged, not just the right handler be called.
      EXPECT_EQ(Element("button"), view.lastElement);
    } else {
      EXPECT_TRUE(view.called.empty());
    }
  }
}

// Covers the three ways into the view's code: an event whose handler returns an answer, an event
// whose handler is void, and a host notification. Each is tried with a std::exception and with a
// thrown int, because a catch for std::exception alone would let the int through.
TEST_F(EngineCallbacksTest, NoExceptionOfAHandlerReachesTheEngine) {
  HandlerView view(L"page.htm", context);
  for (const auto throws : {HandlerView::Throw::StdException, HandlerView::Throw::Other}) {
    SCOPED_TRACE(throws == HandlerView::Throw::Other ? "not a std::exception" : "std::exception");
    view.throws = throws;
    BEHAVIOR_EVENT_PARAMS click = {};
    // Without the throw this would be the handler's 7.
    EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("button"), HANDLE_BEHAVIOR_EVENT, &click));
    INITIALIZATION_PARAMS init = {BEHAVIOR_ATTACH};
    // Attaching normally answers 1 whatever the handler does, so the 0 here shows that the
    // exception cut the dispatch short.
    EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("button"), HANDLE_INITIALIZATION, &init));
    SCN_DATA_LOADED loaded = {SC_DATA_LOADED, view.GetHwnd()};
    EXPECT_EQ(0u, engine().Notify(view.GetHwnd(), reinterpret_cast<SCITER_CALLBACK_NOTIFICATION*>(&loaded)));
  }
  view.throws = HandlerView::Throw::None;
  // A failed handler costs only its own answer; the view keeps its window.
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
}

TEST_F(EngineCallbacksTest, AnElementProcedureCallWithoutATagAnswers0) {
  BEHAVIOR_EVENT_PARAMS click = {};
  // The first argument is the tag; with null there is no view to hand the click to, so the
  // procedure must answer before it looks for one.
  EXPECT_EQ(0, HtmlEventHandler<HtmlView>::ElementProc(nullptr, Element("button"), HANDLE_BEHAVIOR_EVENT, &click));
}

TEST_F(EngineCallbacksTest, TheHostCallbackCallsTheHandlerOfTheNotificationCode) {
  HandlerView view(L"page.htm", context);
  struct Case {
    UINT code;
    const char* handler;
  };
  // Codes 3 and 8 have no handler and must be answered with 0, not passed to a neighbouring one.
  const Case cases[] = {
      {SC_LOAD_DATA, "OnLoadData"},
      {SC_DATA_LOADED, "OnDataLoaded"},
      {3, nullptr},
      {SC_ATTACH_BEHAVIOR, "OnAttachBehavior"},
      {SC_ENGINE_DESTROYED, "OnEngineDestroyed"},
      {SC_POSTED_NOTIFICATION, "OnPostedNotification"},
      {SC_GRAPHICS_CRITICAL_FAILURE, "OnGraphicsCriticalFailure"},
      {8, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    view.called.clear();
    // Aligned and zeroed so that the bytes can be read as whichever notification record the code
    // selects; a handler would see zero in the fields after the code.
    alignas(8) unsigned char record[128] = {};
    std::memcpy(record, &c.code, sizeof c.code);
    EXPECT_EQ(c.handler ? 7u : 0u,
              engine().Notify(view.GetHwnd(), reinterpret_cast<SCITER_CALLBACK_NOTIFICATION*>(record)));
    if (c.handler)
      EXPECT_THAT(view.called, ElementsAre(c.handler));
    else
      EXPECT_TRUE(view.called.empty());
  }
}

TEST_F(EngineCallbacksTest, TheBaseViewAnswersTheOtherNotificationsAndMethodCallsWith0) {
  HtmlView view(L"page.htm", context);
  // SC_LOAD_DATA is left out because the base view does real work for it, as the data request
  // tests below show.
  for (const UINT code : {SC_DATA_LOADED, SC_ATTACH_BEHAVIOR, SC_ENGINE_DESTROYED, SC_POSTED_NOTIFICATION,
                          SC_GRAPHICS_CRITICAL_FAILURE}) {
    SCOPED_TRACE(code);
    alignas(8) unsigned char record[128] = {};
    std::memcpy(record, &code, sizeof code);
    EXPECT_EQ(0u, engine().Notify(view.GetHwnd(), reinterpret_cast<SCITER_CALLBACK_NOTIFICATION*>(record)));
  }
  for (const UINT id : {256u, 257u}) {
    SCOPED_TRACE(id);
    // Only the method id is given; the remaining fields of the record are zero.
    METHOD_PARAMS call = {id};
    EXPECT_EQ(0, engine().RaiseEvent(view.GetHwnd(), Element("e"), HANDLE_METHOD_CALL, &call));
  }
}

// Page data requests, answered from the resources of this test program ("STYLES/POPUP.CSS").
TEST_F(EngineCallbacksTest, DataRequestsAreServedFromTheStorageUnderTheNameWithoutTheBaseUrl) {
  // Replaced before the view is built, because the view gets its storage from the context passed
  // to its constructor. The page itself then comes from the resources too.
  context.storage = std::make_shared<GuiFramework::DllStorage>(GetModuleHandleW(nullptr));
  HtmlView view(L"page.htm", context);
  const std::string css = "body { color: red; }";
  // 20 for this text. The engine must be told the exact byte count next to the data.
  const std::string size = std::to_string(css.size());
  struct Case {
    const char* label;
    const wchar_t* uri;
    UINT answer;
    std::vector<std::string> dataReady;
    bool warning;
  };
  // LOAD_DISCARD goes with an absent address or with data that was found and handed over. LOAD_OK
  // goes with addresses left to the engine, and also with a name the storage cannot fill, where
  // the engine is still told of null data and size 0. The base url is removed only in its exact
  // case, and also when it stands twice. With the dot segment the name keeps a leading slash,
  // which the storage drops in its lookup, so the same 20 bytes are found.
  const Case cases[] = {
      {"null", nullptr, LOAD_DISCARD, {}, false},
      {"empty", L"", LOAD_DISCARD, {}, false},
      {"http in mixed case", L"HtTp://example.org/styles/popup.css", LOAD_OK, {}, false},
      {"https", L"https://example.org/styles/popup.css", LOAD_OK, {}, false},
      {"the engine's own in capitals", L"SCITER:master.css", LOAD_OK, {}, false},
      {"base url", L"app://base/styles/popup.css", LOAD_DISCARD,
       {"SciterDataReady(hwnd,styles/popup.css," + css + "," + size + ")"}, false},
      {"base url with a dot segment", L"app://base/./styles/popup.css", LOAD_DISCARD,
       {"SciterDataReady(hwnd,/styles/popup.css," + css + "," + size + ")"}, false},
      {"base url twice", L"app://base/app://base/styles/popup.css", LOAD_DISCARD,
       {"SciterDataReady(hwnd,styles/popup.css," + css + "," + size + ")"}, false},
      {"a name the storage lacks", L"app://base/styles/none.css", LOAD_OK,
       {"SciterDataReady(hwnd,styles/none.css,<null>,0)"}, true},
      {"base url in capitals is not removed", L"APP://BASE/styles/popup.css", LOAD_OK,
       {"SciterDataReady(hwnd,APP://BASE/styles/popup.css,<null>,0)"}, true},
      {"another scheme goes to the storage whole", L"file:///c:/styles/popup.css", LOAD_OK,
       {"SciterDataReady(hwnd,file:///c:/styles/popup.css,<null>,0)"}, true},
      {"the bare base url", L"app://base/", LOAD_OK, {"SciterDataReady(hwnd,,<null>,0)"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the calls made while the view was built and those of the case before.
    engine().calls.clear();
    LogCapture log;
    EXPECT_EQ(c.answer, engine().RequestData(view.GetHwnd(), c.uri));
    // Compares the whole filtered list, so an empty expectation proves that the engine was handed
    // nothing.
    EXPECT_EQ(c.dataReady, engine().CallsStartingWith({"SciterDataReady"}));
    const auto warnings = log.Messages("GuiFramework::HtmlView::OnLoadData");
    if (c.warning)
      EXPECT_THAT(warnings, ElementsAre("empty file"));
    else
      EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(EngineCallbacksTest, AStorageThatAnswersNoItemIsAnEmptyResource) {
  // From here on the storage returns a null pointer for an unknown name, where DllStorage returns
  // an empty item. The view has to cope with both and treat them alike.
  storage->nullForMissing = true;
  HtmlView view(L"page.htm", context);
  // Building the view already loaded the page; only the calls of the request below should remain.
  engine().calls.clear();
  LogCapture log;
  EXPECT_EQ(static_cast<UINT>(LOAD_OK), engine().RequestData(view.GetHwnd(), L"app://base/"));
  // The bare base url leaves an empty name. It is still looked up, and the null item turns into
  // null data with size 0.
  EXPECT_THAT(engine().calls, ElementsAre("Load()", "SciterDataReady(hwnd,,<null>,0)"));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlView::OnLoadData"), ElementsAre("empty file"));
}

TEST_F(EngineCallbacksTest, ThePagesResourcesAreRequestedWhileItLoads) {
  storage->files[L"page.htm"] = "<link href=styles/a.css>";
  storage->files[L"styles/a.css"] = "p{}";
  // The hook runs while the view's constructor is still loading the page, so it must use the
  // window handle it is given: the variable view is not ready yet. It has to be set before the
  // view is created.
  engine().onLoadHtml = [&](HWND hwnd) {
    EXPECT_EQ(static_cast<UINT>(LOAD_DISCARD), engine().RequestData(hwnd, L"app://base/styles/a.css"));
  };
  HtmlView view(L"page.htm", context);
  // The order matters: the stylesheet is loaded and handed over after the page's own load has
  // begun. The 24 is the byte length of the link markup, and the 3 that of the style text.
  EXPECT_THAT(engine().CallsStartingWith({"Load(", "SciterLoadHtml", "SciterDataReady"}),
              ElementsAre("Load(page.htm)", "SciterLoadHtml(hwnd,<link href=styles/a.css>,24,app://base/page.htm)",
                          "Load(styles/a.css)", "SciterDataReady(hwnd,styles/a.css,p{},3)"));
}

} // namespace
