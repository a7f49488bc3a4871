// The main window over the recording engine: what the controller's page operations ask of
// the engine, the product value a search starts from, and the page let go with the window.
#include "MainFrame.h"

#include "ViewFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

using Recording::Element;
using testing::ElementsAre;

namespace {

class MainFrameTest : public Recording::ViewFixture {
protected:
  void SetUp() override {
    ViewFixture::SetUp();
    engine().root = Element("root");
    for (const char* id : {"find-reference", "remove-all", "product", "state"})
      engine().matches[std::string("#") + id] = {Element(id)};
    engine().matches[".remove-list"] = {Element("list")};
  }

  // What the window asked of the page's controls, texts and list.
  std::vector<std::string> PageCalls() const {
    return Recording::Engine::Get().CallsStartingWith(
        {"SciterSetElementState", "SciterSetValue", "SciterSetElementText", "SciterSetElementHtml"});
  }
  void Raise(MainFrame& frame, const char* element, UINT command) {
    BEHAVIOR_EVENT_PARAMS params = {};
    params.cmd = command;
    engine().RaiseEvent(frame.GetHwnd(), Element(element), HANDLE_BEHAVIOR_EVENT, &params);
  }
  static void WaitForWorkers() {
    for (int i = 0; i < 1000 && ActiveWorkers() != 0; ++i)
      Sleep(10);
  }
};

VALUE IntValue(int value) {
  VALUE v = {};
  v.t = T_INT;
  v.d = static_cast<std::uint32_t>(value);
  return v;
}

// Disabling sets the disabled bit; enabling sets and clears it, the clearing applied last.
TEST_F(MainFrameTest, ControlsAreDisabledBySettingTheBitAndEnabledBySettingAndClearingIt) {
  MainFrame frame(context);
  EXPECT_THAT(PageCalls(), ElementsAre("SciterSetElementState(remove-all,128,0,1)"));
  engine().calls.clear();
  Raise(frame, "product", SELECT_SELECTION_CHANGED);
  EXPECT_THAT(PageCalls(), ElementsAre("SciterSetElementState(find-reference,128,128,1)",
                                       "SciterSetElementState(remove-all,128,0,1)", "SciterSetValue(state,)",
                                       "SciterSetElementText(list,<null>,0)"));
}

TEST_F(MainFrameTest, ASearchStartsOnlyFromAnIntegerProductValue) {
  struct Case {
    const char* label;
    std::optional<VALUE> value;
    bool starts;
  };
  VALUE text = {};
  text.t = T_STRING;
  const Case cases[] = {
      // Any value but 0 gives a finder that finds nothing.
      {"an integer", IntValue(7), true},
      {"a string", text, false},
      {"no value", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine().values.clear();
    if (c.value)
      engine().values[Element("product")] = *c.value;
    MainFrame frame(context);
    engine().calls.clear();
    Raise(frame, "find-reference", BUTTON_CLICK);
    EXPECT_EQ(c.starts ? 1 : 0, ActiveWorkers());
    WaitForWorkers();
    Recording::PumpFor(std::chrono::milliseconds(100));
    const std::vector<std::string> calls = PageCalls();
    const std::vector<std::string> disabled = {"SciterSetElementState(find-reference,128,0,1)",
                                               "SciterSetElementState(remove-all,128,0,1)",
                                               "SciterSetElementState(product,128,0,1)", "SciterSetValue(state,)"};
    ASSERT_GE(calls.size(), disabled.size());
    EXPECT_EQ(disabled, std::vector<std::string>(calls.begin(), calls.begin() + disabled.size()));
    // Either way the controls come back; only a search says what it found.
    EXPECT_THAT(calls, testing::Contains("SciterSetElementState(find-reference,128,128,1)"));
    EXPECT_THAT(calls, testing::Contains("SciterSetElementState(product,128,128,1)"));
    EXPECT_EQ(c.starts, std::find(calls.begin(), calls.end(), "SciterSetValue(state,No references found.)") != calls.end());
  }
}

TEST_F(MainFrameTest, OnceItsWindowIsDestroyedThePageIsLeftAlone) {
  MainFrame frame(context);
  frame.SetState(L"before");
  EXPECT_THAT(PageCalls(), testing::Contains("SciterSetValue(state,before)"));
  frame.Destroy();
  engine().calls.clear();
  frame.SetState(L"after");
  frame.Exit();
  std::thread worker([&] { frame.SetState(L"from a worker"); });
  worker.join();
  Recording::PumpFor(std::chrono::milliseconds(50));
  EXPECT_THAT(engine().calls, ElementsAre());
}

} // namespace
