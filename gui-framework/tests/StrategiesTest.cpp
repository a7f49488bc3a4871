// The move strategy's caption hit test and the exit strategy's swallowed system close.
#include "ViewFixture.h"

#include <GuiFramework/HtmlDialog.h>
#include <GuiFramework/HtmlMoveWindowStrategy2.h>
#include <GuiFramework/HtmlView.h>
#include <GuiFramework/SendExitStrategy.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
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
  // The button's parent is the caption area: only the element itself may match.
  engine().parents[Element("button")] = Element("caption");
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

// The key of an item's mnemonic, the letter after its "&"; 0 without one.
WORD MnemonicKey(HMENU menu, UINT command) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, command, text, 128, MF_BYCOMMAND);
  const std::wstring item = text;
  const std::size_t amp = item.find(L'&');
  if (amp == std::wstring::npos || amp + 1 >= item.size() || item[amp + 1] == L'&')
    return 0;
  return LOBYTE(VkKeyScanW(item[amp + 1]));
}

void PressKey(WORD key) {
  INPUT input[2] = {};
  for (INPUT& one : input) {
    one.type = INPUT_KEYBOARD;
    one.ki.wVk = key;
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
}

// Chosen with the item's mnemonic key, which picks and runs the item in one step of the menu.
// Neither a click nor the arrow keys are reliable here: every mouse move over the menu
// highlights the item under the pointer, and one outside it takes the highlight away.
TEST_F(StrategiesTest, ACommandChosenInTheSystemMenuIsSentToTheWindow) {
  HtmlView view(L"main.htm", context);
  view.InitializeComplete();
  const HWND hwnd = view.GetHwnd();
  SetForegroundWindow(hwnd);
  auto watch = boost::shared_ptr<CommandWatch>(new CommandWatch);
  view.AddStrategy(watch);
  GuiFramework::HtmlMoveWindowStrategy2 strategy(false);
  const WORD minimize = MnemonicKey(GetSystemMenu(hwnd, FALSE), SC_MINIMIZE);
  ASSERT_NE(0, minimize);
  bool menuShown = false;
  std::thread user([&] {
    menuShown = OpenMenu() != nullptr;
    // The menu shows before it tracks: the key once the window's thread is in menu mode
    // with the window in front, again while the menu stays open (a key that ends up on
    // the window afterwards does nothing), and at last the menu is dismissed.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    for (int wait = 0; wait < 500; ++wait) {
      if (GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info) && (info.flags & GUI_INMENUMODE) &&
          GetForegroundWindow() == hwnd)
        break;
      Sleep(10);
    }
    for (int press = 0; press < 10 && menuShown && FindWindowW(L"#32768", nullptr); ++press) {
      PressKey(minimize);
      for (int wait = 0; wait < 50 && FindWindowW(L"#32768", nullptr); ++wait)
        Sleep(10);
    }
    if (FindWindowW(L"#32768", nullptr))
      PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
  });
  BOOL handled = FALSE;
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(0, strategy.OnMessage(hwnd, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(rect.left + 5, rect.top + 5), &handled));
  // Sent, not posted: the window has it when the strategy returns.
  const std::vector<WPARAM> commands = watch->commands;
  user.join();
  ASSERT_TRUE(menuShown);
  EXPECT_THAT(commands, testing::ElementsAre(static_cast<WPARAM>(SC_MINIMIZE)));
  EXPECT_FALSE(handled);
  EXPECT_TRUE(IsIconic(hwnd));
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
