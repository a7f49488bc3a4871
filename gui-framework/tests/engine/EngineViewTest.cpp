// Views over our real engine in real windows, on pages of this program's resources.
#include "Desktop.h"
#include "LogCapture.h"
#include "Pump.h"

#include <GuiFramework/DllStorage.h>
#include <GuiFramework/HtmlDialog.h>
#include <GuiFramework/SendExitStrategy.h>
#include <GuiFramework/HtmlGuiLoop.h>
#include <GuiFramework/HtmlView.h>
#include <GuiFramework/HtmlViewHolder.h>
#include <GuiFramework/SciterApi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using Desktop::BringToTop;
using Desktop::Click;
using Desktop::Drag;
using Desktop::Title;
using Desktop::WindowRect;
using Desktop::WorkArea;
using GuiFramework::HtmlView;
using Recording::PumpFor;
using Recording::PumpUntil;
using testing::ElementsAre;

namespace {

// The resources of this program, with the names the engine asked for.
class ResourceStorage : public GuiFramework::DllStorage {
public:
  ResourceStorage() : DllStorage(GetModuleHandleW(nullptr)) {}
  // Lets the base class find the resource and notes the request on the way. A missing resource
  // shows as an item of size 0, so the item is dereferenced without a null check.
  std::shared_ptr<GuiFramework::IStorageItem> Load(const std::wstring& path) override {
    std::shared_ptr<GuiFramework::IStorageItem> item = DllStorage::Load(path);
    asked.push_back(NormalizeName(path) + (item->Size() ? L"" : L" (missing)"));
    return item;
  }
  std::vector<std::wstring> asked;
};

class EngineViewTest : public ::testing::Test {
protected:
  // One holder serves the whole suite, so the views of all tests share its GUI loop. It gets the
  // instance before Init.
  static void SetUpTestSuite() {
    holder = new GuiFramework::HtmlViewHolder;
    holder->HInstance(GetModuleHandleW(nullptr));
    holder->Init();
  }
  static void TearDownTestSuite() {
    delete holder;
    holder = nullptr;
  }
  // A new storage for each test, so that asked starts empty; only the loop comes from the shared
  // holder.
  void SetUp() override {
    storage = std::make_shared<ResourceStorage>();
    context.instance = GetModuleHandleW(nullptr);
    context.loop = holder->GetGuiLoop();
    context.storage = storage;
  }

  static GuiFramework::HtmlViewHolder* holder;
  std::shared_ptr<ResourceStorage> storage;
  GuiFramework::ViewContext context;
};

GuiFramework::HtmlViewHolder* EngineViewTest::holder = nullptr;

TEST_F(EngineViewTest, AViewLoadsItsPageAndThePagesStyleFromTheStorage) {
  HtmlView view(L"engine-page.htm", context);
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
  EXPECT_EQ(L"Engine test page", Title(view.GetHwnd()));
  // The order counts: the engine asks for the style only once it has the page that names it.
  EXPECT_THAT(storage->asked, ElementsAre(L"engine-page.htm", L"styles/engine.css"));
}

TEST_F(EngineViewTest, PageChangesGoThroughSelections) {
  HtmlView view(L"engine-page.htm", context);
  view.select("#state").html(L"Searching in registry...");
  EXPECT_EQ(L"Searching in registry...", view.select("#state").text());
  // The second append works on the same selection and lands after the first paragraph, so text()
  // below, which reads the first match, gives "one & two" with the entity decoded.
  view.select(".rows").append(L"<p>one &amp; two</p>").append(L"<p>three</p>");
  EXPECT_EQ(2u, view.select(".rows p").size());
  EXPECT_EQ(L"one & two", view.select(".rows p").text());
  view.select(".rows").clear();
  EXPECT_TRUE(view.select(".rows p").empty());

  cppQuery::selection button = view.select("#go");
  ASSERT_EQ(1u, button.size());
  // The first argument holds the bits to set, the second the bits to clear; the call further down
  // swaps them to enable the button again.
  button.set_state(STATE_DISABLED, 0, true);
  UINT state = 0;
  SciterGetElementState(button[0], &state);
  // Masked, because the engine may report other state bits of the button as well.
  EXPECT_EQ(static_cast<UINT>(STATE_DISABLED), state & STATE_DISABLED);
  button.set_state(0, STATE_DISABLED, true);
  SciterGetElementState(button[0], &state);
  EXPECT_EQ(0u, state & STATE_DISABLED);
}

// Input as the user gives it -------------------------------------------------------------

bool Matches(HELEMENT he, const char* selector) {
  HELEMENT found = nullptr;
  return he && SciterSelectParent(he, selector, 1, &found) == SCDOM_OK && found == he;
}

// A screen point over the element that the selector names, found through the engine's hit test.
bool PointOver(HWND hwnd, const char* selector, POINT& screen) {
  RECT client = {};
  GetClientRect(hwnd, &client);
  std::vector<POINT> hits;
  for (LONG y = 2; y < client.bottom; y += 4) {
    for (LONG x = 2; x < client.right; x += 4) {
      HELEMENT he = nullptr;
      if (SciterFindElement(hwnd, POINT{x, y}, &he) == SCDOM_OK && Matches(he, selector))
        hits.push_back(POINT{x, y});
    }
  }
  if (hits.empty())
    return false;
  // The middle hit in scan order, row by row. For 5 by 5 hits that is index 12, the centre; for 6
  // columns and 4 rows index 12 is the first hit of the third row, so the point can lie near the
  // left edge.
  screen = hits[hits.size() / 2];
  // The hit test works in client coordinates, mouse input in screen coordinates.
  ClientToScreen(hwnd, &screen);
  return true;
}

// A view that records its clicks: the bubbling, unhandled copy of each.
class ClickView : public HtmlView {
public:
  // closeOn is a selector whose click closes the view, or null for none. Only the pointer is kept,
  // so the string must outlive the view; the tests pass literals.
  ClickView(const std::wstring& page, const GuiFramework::ViewContext& context, const char* closeOn = nullptr)
      : HtmlView(page, context), closeOn(closeOn) {}
  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override {
    // The engine adds flags to the command for the sinking phase and for events already handled,
    // so plain equality lets only the bubbling, unhandled copy through.
    if (params->cmd == BUTTON_CLICK) {
      clicks.push_back(Matches(params->he, "#go") ? "#go" : Matches(params->he, "#ok") ? "#ok" : "other");
      if (closeOn && Matches(params->he, closeOn))
        Close();
    }
    (void)he;
    // Zero leaves the event unhandled, so recording a click does not take it from others.
    return 0;
  }
  std::vector<std::string> clicks;
  const char* closeOn;
};

TEST_F(EngineViewTest, TheWindowTakesThePagesSizeInTheMiddleOfTheWorkArea) {
  HtmlView view(L"engine-page.htm", context);
  const RECT area = WorkArea();
  const RECT rect = WindowRect(view.GetHwnd());
  EXPECT_EQ(400, rect.right - rect.left);
  EXPECT_EQ(300, rect.bottom - rect.top);
  // On a work area 1024 wide starting at 0 the left edge is (1024 - 400) / 2 = 312.
  EXPECT_EQ(area.left + (area.right - area.left - 400) / 2, rect.left);
  EXPECT_EQ(area.top + (area.bottom - area.top - 300) / 2, rect.top);
}

TEST_F(EngineViewTest, AClickOnAButtonReachesOnBehaviorEventOnceAndNotWhileTheButtonIsDisabled) {
  ClickView view(L"engine-page.htm", context);
  view.InitializeComplete();
  // The click is real input at a screen position and goes to whatever window is on top there.
  BringToTop(view.GetHwnd());
  PumpFor(std::chrono::milliseconds(200));
  POINT button = {};
  ASSERT_TRUE(PointOver(view.GetHwnd(), "#go", button));
  Click(button);
  EXPECT_TRUE(PumpUntil([&] { return !view.clicks.empty(); }, std::chrono::seconds(5)));
  // Goes on pumping after the first click, so that a second report of it would be seen.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_THAT(view.clicks, ElementsAre("#go"));

  view.select("#go").set_state(STATE_DISABLED, 0, true);
  view.clicks.clear();
  Click(button);
  // There is no event to wait for when nothing should happen, so a fixed time has to do.
  PumpFor(std::chrono::milliseconds(500));
  EXPECT_TRUE(view.clicks.empty());
}

TEST_F(EngineViewTest, CallsFromWorkersChangeThePageOnTheWindowThread) {
  HtmlView view(L"engine-page.htm", context);
  view.InitializeComplete();
  std::mutex mutex;
  std::vector<DWORD> threads;
  std::thread worker([&] {
    for (const wchar_t* text : {L"Searching in file system...", L"Searching in registry..."}) {
      const std::wstring copy = text;
      // The text is captured by value: the call may run after this round of the loop, when the
      // local copy is gone. What is captured by reference lives in the test, which waits for both
      // calls.
      view.InvokeAsync([&, copy] {
        view.select("#state").html(copy);
        std::lock_guard<std::mutex> guard(mutex);
        threads.push_back(GetCurrentThreadId());
      });
    }
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> guard(mutex);
    return threads.size() == 2;
  }));
  EXPECT_EQ(GetCurrentThreadId(), threads[0]);
  EXPECT_EQ(GetCurrentThreadId(), threads[1]);
  // The calls run in posting order, so the second text is the one left on the page.
  EXPECT_EQ(L"Searching in registry...", view.select("#state").text());
}

TEST_F(EngineViewTest, TheGuiLoopEndsWhenTheLastWindowGoes) {
  Recording::LogCapture log;
  {
    HtmlView view(L"engine-page.htm", context);
    view.InitializeComplete();
    // Run blocks the window thread until the loop ends, so the close has to come from another
    // thread. The pause gives Run time to start, and the handle is read inside the call, on the
    // window thread.
    std::thread worker([&] {
      Sleep(100);
      view.InvokeAsync([&] { GuiFramework::PostCloseMessage(view.GetHwnd()); });
    });
    context.loop->Run();
    worker.join();
    // The view has forgotten its window once the loop is over, although the object itself still
    // exists.
    EXPECT_EQ(nullptr, view.GetHwnd());
  }
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::Run"), testing::Contains("locks == 0, send quit message."));
}

// Popups -----------------------------------------------------------------------------------

struct IPopup {
  virtual ~IPopup() = default;
};

class Popup : public ClickView, public IPopup {
public:
  Popup(const GuiFramework::ViewContext& context) : ClickView(L"engine-popup.htm", context, "#ok") {}
  // What the test does once the popup is up; it must end the popup.
  std::function<void()> onShown;
  // Without onShown nothing here ends the popup, and a modal run would go on until its button is
  // clicked.
  void OnShownModal() override {
    if (onShown)
      onShown();
  }
};

// Ignores the view it is given, so what the popup does in these tests comes from Popup and the
// test alone.
struct PopupPresenter {
  explicit PopupPresenter(boost::shared_ptr<IPopup>) {}
};

typedef GuiFramework::HtmlDialog<IPopup, PopupPresenter> PopupDialog;

class EnginePopupTest : public EngineViewTest {
protected:
  void SetUp() override {
    EngineViewTest::SetUp();
    owner.reset(new ClickView(L"engine-page.htm", context));
    exit.reset(new GuiFramework::SendExitStrategy(owner.get()));
    owner->AddStrategy(exit);
    owner->InitializeComplete();
    popup.reset(new Popup(context));
  }
  // The popup goes before its owner. The strategy was built on a raw pointer to the owner and
  // outlives it through the test's own reference, so it is detached before the owner is released.
  void TearDown() override {
    popup.reset();
    exit->Detach();
    owner.reset();
  }

  // Runs the popup; 'user' runs on a thread of its own once the popup is shown and must end it.
  void Run(std::function<void(HWND dialog)> user) {
    std::thread thread;
    popup->onShown = [&] {
      const HWND dialog = GetParent(popup->GetHwnd());
      // Posted rather than done at once, so it runs when the modal loop handles messages. The
      // position is taken before the user thread starts, and so before anything can move the
      // dialog.
      popup->InvokeAsync([&, dialog] {
        BringToTop(dialog);
        shownAt = WindowRect(dialog);
        thread = std::thread([&, dialog] { user(dialog); });
      });
    };
    PopupDialog dialog(owner, popup);
    dialog.Run(false);
    if (thread.joinable())
      thread.join();
  }

  boost::shared_ptr<ClickView> owner;
  boost::shared_ptr<GuiFramework::SendExitStrategy> exit;
  boost::shared_ptr<Popup> popup;
  RECT shownAt = {};
};

TEST_F(EnginePopupTest, APopupIsCentredOnItsOwnerAndClampedToTheWorkArea) {
  const RECT area = WorkArea();
  const RECT ownerRect = WindowRect(owner->GetHwnd());
  Run([&](HWND) { popup->Close(); });
  EXPECT_EQ(320, shownAt.right - shownAt.left);
  EXPECT_EQ(200, shownAt.bottom - shownAt.top);
  // Half of the popup's 320 by 200 is taken off the owner's centre: 160 across, 100 down.
  EXPECT_EQ((ownerRect.left + ownerRect.right) / 2 - 160, shownAt.left);
  EXPECT_EQ((ownerRect.top + ownerRect.bottom) / 2 - 100, shownAt.top);

  // An owner at the bottom right corner: the popup stays inside the work area.
  SetWindowPos(owner->GetHwnd(), nullptr, area.right - 100, area.bottom - 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The first popup has been closed; a second run needs a new one.
  popup.reset(new Popup(context));
  Run([&](HWND) { popup->Close(); });
  // The owner is 400 by 300, so its centre is now 100 right of the work area's right edge.
  // Centred, the popup would start at right - 60 and stick out by 260; it is moved back to right -
  // 320. In height it would start at the bottom edge and moves up by 200.
  EXPECT_EQ(area.right - 320, shownAt.left);
  EXPECT_EQ(area.bottom - 200, shownAt.top);
}

TEST_F(EnginePopupTest, APopupIsDraggedByItsCaptionAreaAndItsButtonIsClicked) {
  RECT moved = {};
  Run([&](HWND dialog) {
    POINT caption = {};
    POINT ok = {};
    const HWND view = popup->GetHwnd();
    // The hit test runs on the window thread; ask it there.
    bool found = false;
    // Hands the result from the window thread to this one: the points and found are written before
    // the event is set and read after the wait.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    popup->InvokeAsync([&] {
      found = PointOver(view, "#caption", caption) && PointOver(view, "#ok", ok);
      SetEvent(done);
    });
    WaitForSingleObject(done, 10000);
    CloseHandle(done);
    if (!found) {
      // Returning without this would leave the dialog's loop running and the test hanging.
      popup->Close();
      return;
    }
    Drag(caption, {40, 20});
    // A sleep is enough on this thread, since the window thread keeps handling messages in the
    // modal loop.
    Sleep(200);
    moved = WindowRect(dialog);
    // The button was located before the drag, so its point is shifted by the same 40 and 20.
    Click({ok.x + 40, ok.y + 20});
    Sleep(500);
    // The click on OK closes the popup; never leave it open.
    popup->Close();
  });
  EXPECT_EQ(shownAt.left + 40, moved.left);
  EXPECT_EQ(shownAt.top + 20, moved.top);
  // Exactly one entry: the press and release of the drag must not count as a click.
  EXPECT_THAT(popup->clicks, ElementsAre("#ok"));
}

TEST_F(EnginePopupTest, WorkersCallsRunWhileThePopupIsOpenAndTheSystemCloseOfTheOwnerIsSwallowed) {
  std::vector<std::string> ran;
  Run([&](HWND dialog) {
    // The handle is copied, as this function's parameter is gone when the call runs; the names
    // taken by reference belong to the test, which outlasts the popup.
    owner->InvokeAsync([&, dialog] {
      owner->select("#state").html(L"Removing Files...");
      // The text records whether the dialog still exists at this moment, so a call held back until
      // the popup closed would read "after".
      ran.push_back(IsWindow(dialog) ? "state while open" : "state after");
      owner->InvokeAsync([&, dialog] {
        ran.push_back(IsWindow(dialog) ? "nested while open" : "nested after");
        // The system close of the main window, while the popup is open.
        PostMessageW(owner->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        // Posted behind the system close, so the owner handles that one first, with the popup
        // still open, and only then does the popup end.
        owner->InvokeAsync([&] { popup->Close(); });
      });
    });
  });
  EXPECT_THAT(ran, ElementsAre("state while open", "nested while open"));
  EXPECT_EQ(L"Removing Files...", owner->select("#state").text());
  // Gives a close that was merely delayed time to take effect before the owner's window is
  // checked.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(IsWindow(owner->GetHwnd()));
}

} // namespace
