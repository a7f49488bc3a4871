// A search with the real finder over a product table that cannot be read (this program
// carries a broken one): the failure reaches the error popup and the controls come back.
#include "MainFrameController.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

namespace {

// A page that records what the controller does to it. Workers reach it through Post, and the
// test's own thread plays the window thread by calling RunOne.
class Page : public IMainFramePage {
public:
  void SetStateText(const std::wstring& text) override { states.push_back(text); }
  void SetControl(Control control, ControlState state) override { controls[control] = state; }
  void ClearList() override { list.clear(); }
  void AppendToList(const std::wstring& markup) override { list += markup; }
  std::optional<int> ProductValue() override { return 0; }
  int ShowConfirmExit() override { return IDNO; }
  int ShowRestart() override { return IDNO; }
  void ShowError(unsigned long code) override { errors.push_back(code); }
  void Minimize() override {}
  void Close() override { ++closed; }
  // The thread that constructs the page counts as the window thread.
  bool OnWindowThread() override { return GetCurrentThreadId() == thread; }
  void Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(std::move(call));
  }
  bool RunOne() {
    // The call is moved out under the lock but run after it is released, so it may post again
    // without locking the same mutex twice.
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (posted.empty())
        return false;
      call = std::move(posted.front());
      posted.pop_front();
    }
    call();
    return true;
  }

  DWORD thread = GetCurrentThreadId();
  std::vector<std::wstring> states;
  std::map<Control, ControlState> controls;
  std::wstring list;
  std::vector<unsigned long> errors;
  int closed = 0;

private:
  std::mutex mutex;
  std::deque<std::function<void()>> posted;
};

TEST(BrokenTableSearch, ShowsTheErrorPopupInsteadOfEndingTheProcess) {
  Page page;
  auto controller = std::make_shared<MainFrameController>(page, DefaultMainFrameServices());
  controller->OnFindReferenceClicked();
  // One deadline of 60 seconds covers both waits below, so a lost error fails the test instead of
  // hanging it.
  const ULONGLONG end = GetTickCount64() + 60000;
  while (page.errors.empty() && GetTickCount64() < end) {
    if (!page.RunOne())
      Sleep(10);
  }
  // The error can arrive before the worker has ended, so its end is awaited separately.
  while (ActiveWorkers() > 0 && GetTickCount64() < end)
    Sleep(10);
  // Runs whatever was posted late, so the checks see the final state and a second error popup
  // would be counted.
  while (page.RunOne()) {
  }
  EXPECT_EQ(0, ActiveWorkers());
  ASSERT_EQ(1u, page.errors.size());
  EXPECT_EQ(ControlState::Enabled, page.controls[Control::FindReference]);
  EXPECT_EQ(ControlState::Enabled, page.controls[Control::Product]);
  // Nothing was found, so removal stays disabled while search and product choice return.
  EXPECT_EQ(ControlState::Disabled, page.controls[Control::RemoveAll]);
  EXPECT_EQ(0, page.closed);
}

} // namespace
