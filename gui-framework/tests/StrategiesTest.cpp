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

void Click(POINT screen) {
  const int width = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int height = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT input[3] = {};
  for (INPUT& one : input)
    one.type = INPUT_MOUSE;
  input[0].mi.dx = (screen.x * 65535 + width / 2) / width;
  input[0].mi.dy = (screen.y * 65535 + height / 2) / height;
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  for (INPUT& one : input) {
    SendInput(1, &one, sizeof one);
    Sleep(50);
  }
}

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

namespace {

TEST_F(StrategiesTest, ACommandChosenInTheSystemMenuIsSentToTheWindow) {
  HtmlView view(L"main.htm", context);
  view.InitializeComplete();
  SetForegroundWindow(view.GetHwnd());
  auto watch = boost::shared_ptr<CommandWatch>(new CommandWatch);
  view.AddStrategy(watch);
  GuiFramework::HtmlMoveWindowStrategy2 strategy(false);
  const HWND hwnd = view.GetHwnd();
  const HMENU systemMenu = GetSystemMenu(hwnd, FALSE);
  int minimize = -1;
  for (int i = 0; i < GetMenuItemCount(systemMenu); ++i) {
    if (GetMenuItemID(systemMenu, i) == SC_MINIMIZE)
      minimize = i;
  }
  ASSERT_NE(-1, minimize);
  std::thread user([&] {
    RECT menuRect = {};
    const HWND menu = OpenMenu();
    if (menu && GetWindowRect(menu, &menuRect)) {
      // The point of the menu that shows "Minimize".
      const LONG x = (menuRect.left + menuRect.right) / 2;
      for (LONG y = menuRect.top; y < menuRect.bottom; ++y) {
        if (MenuItemFromPoint(hwnd, systemMenu, POINT{x, y}) == minimize) {
          Click({x, y + 3});
          break;
        }
      }
    }
    // Never leave the menu open.
    Sleep(300);
    if (FindWindowW(L"#32768", nullptr))
      PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
  });
  BOOL handled = FALSE;
  RECT rect = {};
  GetWindowRect(view.GetHwnd(), &rect);
  strategy.OnMessage(view.GetHwnd(), WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(rect.left + 5, rect.top + 5), &handled);
  user.join();
  // The item the click chose (this platform's menu hit test may pick the neighbour of
  // "Minimize"): its command, once.
  ASSERT_EQ(1u, watch->commands.size());
  EXPECT_NE(static_cast<UINT>(-1), GetMenuState(systemMenu, static_cast<UINT>(watch->commands[0]), MF_BYCOMMAND));
}

} // namespace
