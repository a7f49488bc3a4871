// Views over our real engine in real windows, on pages of this program's resources.
#include "LogCapture.h"
#include "Pump.h"

#include <GuiFramework/DllStorage.h>
#include <GuiFramework/HtmlGuiLoop.h>
#include <GuiFramework/HtmlView.h>
#include <GuiFramework/HtmlViewHolder.h>
#include <GuiFramework/SciterApi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using GuiFramework::HtmlView;
using Recording::PumpFor;
using Recording::PumpUntil;
using testing::ElementsAre;

namespace {

// The resources of this program, with the names the engine asked for.
class ResourceStorage : public GuiFramework::DllStorage {
public:
  ResourceStorage() : DllStorage(GetModuleHandleW(nullptr)) {}
  std::shared_ptr<GuiFramework::IStorageItem> Load(const std::wstring& path) override {
    std::shared_ptr<GuiFramework::IStorageItem> item = DllStorage::Load(path);
    asked.push_back(NormalizeName(path) + (item->Size() ? L"" : L" (missing)"));
    return item;
  }
  std::vector<std::wstring> asked;
};

class EngineViewTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    holder = new GuiFramework::HtmlViewHolder;
    holder->HInstance(GetModuleHandleW(nullptr));
    holder->Init();
  }
  static void TearDownTestSuite() {
    delete holder;
    holder = nullptr;
  }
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

std::wstring Title(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

TEST_F(EngineViewTest, AViewLoadsItsPageAndThePagesStyleFromTheStorage) {
  HtmlView view(L"engine-page.htm", context);
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
  EXPECT_EQ(L"Engine test page", Title(view.GetHwnd()));
  EXPECT_THAT(storage->asked, ElementsAre(L"engine-page.htm", L"styles/engine.css"));
}

TEST_F(EngineViewTest, PageChangesGoThroughSelections) {
  HtmlView view(L"engine-page.htm", context);
  view.select("#state").html(L"Searching in registry...");
  EXPECT_EQ(L"Searching in registry...", view.select("#state").text());
  view.select(".rows").append(L"<p>one &amp; two</p>").append(L"<p>three</p>");
  EXPECT_EQ(2u, view.select(".rows p").size());
  EXPECT_EQ(L"one & two", view.select(".rows p").text());
  view.select(".rows").clear();
  EXPECT_TRUE(view.select(".rows p").empty());

  cppQuery::selection button = view.select("#go");
  ASSERT_EQ(1u, button.size());
  button.set_state(STATE_DISABLED, 0, true);
  UINT state = 0;
  SciterGetElementState(button[0], &state);
  EXPECT_EQ(static_cast<UINT>(STATE_DISABLED), state & STATE_DISABLED);
  button.set_state(0, STATE_DISABLED, true);
  SciterGetElementState(button[0], &state);
  EXPECT_EQ(0u, state & STATE_DISABLED);
}

} // namespace
