// The move strategy's caption hit test and the exit strategy's swallowed system close.
#include "ViewFixture.h"

#include <GuiFramework/HtmlDialog.h>
#include <GuiFramework/HtmlMoveWindowStrategy2.h>
#include <GuiFramework/HtmlView.h>
#include <GuiFramework/SendExitStrategy.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using GuiFramework::HtmlView;
using Recording::Element;
using Recording::PumpUntil;

namespace {

class StrategiesTest : public Recording::ViewFixture {
protected:
  void SetUp() override {
    ViewFixture::SetUp();
    engine().minWidth = 300;
    engine().minHeight = 200;
  }
};

TEST_F(StrategiesTest, TheHitTestAnswersOnlyOverAnElementThatCarriesTheCaptionArea) {
  HtmlView view(L"popup.htm", context);
  engine().captionAreas = {Element("caption")};
  struct Case {
    const char* label;
    bool transparent;
    HELEMENT under;
    LRESULT answer;
    BOOL handled;
  };
  const Case cases[] = {
      {"caption area, solid", false, Element("caption"), HTCAPTION, TRUE},
      {"caption area, transparent", true, Element("caption"), HTTRANSPARENT, TRUE},
      {"a button inside the caption area", true, Element("button"), HTCLIENT, FALSE},
      {"no element under the point", true, nullptr, HTCLIENT, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GuiFramework::HtmlMoveWindowStrategy2 strategy(c.transparent);
    engine().elementAtPoint = c.under;
    BOOL handled = FALSE;
    RECT rect = {};
    GetWindowRect(view.GetHwnd(), &rect);
    EXPECT_EQ(c.answer, strategy.OnMessage(view.GetHwnd(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 5, rect.top + 6),
                                           &handled));
    EXPECT_EQ(c.handled, handled);
    EXPECT_EQ(5, engine().lastFindPoint.x);
    EXPECT_EQ(6, engine().lastFindPoint.y);
    if (c.under)
      EXPECT_EQ(0, engine().references[c.under]);
  }
}

TEST_F(StrategiesTest, TheHitTestReadsPointsLeftOfAndAboveThePrimaryMonitor) {
  HtmlView view(L"popup.htm", context);
  GuiFramework::HtmlMoveWindowStrategy2 strategy(true);
  POINT expected = {-30, -40};
  ScreenToClient(view.GetHwnd(), &expected);
  BOOL handled = FALSE;
  strategy.OnMessage(view.GetHwnd(), WM_NCHITTEST, 0, MAKELPARAM(-30, -40), &handled);
  EXPECT_EQ(expected.x, engine().lastFindPoint.x);
  EXPECT_EQ(expected.y, engine().lastFindPoint.y);
}

TEST_F(StrategiesTest, AnElementTheEngineWillNotHoldCountsAsNoElement) {
  HtmlView view(L"popup.htm", context);
  engine().captionAreas = {Element("caption")};
  engine().refused = {Element("caption")};
  engine().elementAtPoint = Element("caption");
  GuiFramework::HtmlMoveWindowStrategy2 strategy(false);
  BOOL handled = FALSE;
  EXPECT_EQ(HTCLIENT, strategy.OnMessage(view.GetHwnd(), WM_NCHITTEST, 0, 0, &handled));
  EXPECT_FALSE(handled);
  EXPECT_TRUE(engine().CallsStartingWith({"SciterSelectParent"}).empty());
}

TEST_F(StrategiesTest, TheExitStrategySwallowsTheSystemCloseOnlyWhileAttached) {
  HtmlView view(L"main.htm", context);
  auto exit = boost::shared_ptr<GuiFramework::SendExitStrategy>(new GuiFramework::SendExitStrategy(&view));
  view.AddStrategy(exit);
  const HWND hwnd = view.GetHwnd();

  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  view.Close();
  Recording::PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(IsWindow(hwnd));
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  Recording::PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(IsWindow(hwnd));

  // Asked off the window thread, the strategy still answers and hands its step to the window.
  BOOL handled = FALSE;
  std::thread worker([&] { exit->OnMessage(hwnd, WM_CLOSE, 0, 0, &handled); });
  worker.join();
  EXPECT_TRUE(handled);
  Recording::PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(IsWindow(hwnd));

  exit->Detach();
  exit->Detach();
  handled = FALSE;
  EXPECT_EQ(0, exit->OnMessage(hwnd, WM_CLOSE, 0, 0, &handled));
  EXPECT_FALSE(handled);
  view.Close();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

TEST_F(StrategiesTest, TheApplicationsOwnClosePassesTheAttachedExitStrategy) {
  HtmlView view(L"main.htm", context);
  view.AddStrategy(boost::shared_ptr<GuiFramework::SendExitStrategy>(new GuiFramework::SendExitStrategy(&view)));
  const HWND hwnd = view.GetHwnd();
  EXPECT_TRUE(GuiFramework::PostCloseMessage(hwnd));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(0, loop->locks);
}

} // namespace

namespace {

// Records the system commands the window receives.
struct CommandWatch final : GuiFramework::HtmlViewStrategyDummy {
  std::vector<WPARAM> commands;
  LRESULT OnMessage(HWND, UINT message, WPARAM wParam, LPARAM, BOOL*) override {
    if (message == WM_SYSCOMMAND)
      commands.push_back(wParam);
    return 0;
  }
};

// The open menu of the test desktop, waited for.
HWND OpenMenu() {
  for (int i = 0; i < 200; ++i) {
    const HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu && IsWindowVisible(menu))
      return menu;
    Sleep(10);
  }
  return nullptr;
}

TEST_F(StrategiesTest, ARightClickInTheCaptionOpensTheSystemMenuAndADismissedMenuSendsNothing) {
  HtmlView view(L"main.htm", context);
  view.InitializeComplete();
  SetForegroundWindow(view.GetHwnd());
  auto watch = boost::shared_ptr<CommandWatch>(new CommandWatch);
  view.AddStrategy(watch);
  GuiFramework::HtmlMoveWindowStrategy2 strategy(false);
  bool menuShown = false;
  const HWND hwnd = view.GetHwnd();
  std::thread user([&] {
    menuShown = OpenMenu() != nullptr;
    // Dismissed without a choice.
    PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
  });
  BOOL handled = FALSE;
  RECT rect = {};
  GetWindowRect(view.GetHwnd(), &rect);
  // Returns when the menu is dismissed.
  EXPECT_EQ(0, strategy.OnMessage(view.GetHwnd(), WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(rect.left + 5, rect.top + 5),
                                  &handled));
  user.join();
  EXPECT_TRUE(menuShown);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(watch->commands.empty());
}

} // namespace
