// What the main window shows and does, with a fake page and fake finders; the workers are
// real threads and their calls reach the page only through its posted-call queue.
#include "MainFrameController.h"

#include "Markup.h"
#include "WinCommon/Exception.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A latch that holds a worker at a chosen point. It opens once and stays open, so a Wait that
// comes after Open returns at once.
class Gate {
public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested under the lock, which covers both a spurious wake-up and an Open
    // that came before the wait.
    changed.wait(lock, [this] { return open; });
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
};

// Records the controller's calls on plain members without a lock. Only the queue is guarded,
// because Post is the one recording call that workers may make; the rest must happen on the test's
// thread.
class FakePage : public IMainFramePage {
public:
  void SetStateText(const std::wstring& text) override {
    Touch();
    states.push_back(text);
  }
  void SetControl(Control control, ControlState state) override {
    Touch();
    controls[control] = state;
  }
  void ClearList() override {
    Touch();
    list.clear();
    ++clears;
  }
  void AppendToList(const std::wstring& markup) override {
    Touch();
    list += markup;
  }
  // Like OnWindowThread, Post and Minimize, this does not count as a touch after the window is
  // gone.
  std::optional<int> ProductValue() override { return product; }
  int ShowConfirmExit() override {
    Touch();
    return confirmAnswer;
  }
  int ShowRestart() override {
    Touch();
    ++restartAsked;
    // Calls posted meanwhile run inside the popup's loop.
    return restartAnswer;
  }
  void ShowError(unsigned long code) override {
    Touch();
    errors.push_back(code);
  }
  void Minimize() override { ++minimized; }
  void Close() override {
    Touch();
    ++closed;
  }
  bool OnWindowThread() override { return GetCurrentThreadId() == windowThread; }
  void Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(std::move(call));
  }

  // Runs the posted calls, as the window procedure would.
  void RunPosted() {
    // Takes one call at a time and runs it outside the lock, so a call that posts another does not
    // block, and the new one is still run before this returns.
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (queue.empty())
          return;
        call = std::move(queue.front());
        queue.pop_front();
      }
      call();
    }
  }

  // Throws for a control without an entry, which is why the map below starts with all three.
  ControlState State(Control control) const { return controls.at(control); }
  bool AllEnabled() const {
    return State(Control::FindReference) == ControlState::Enabled && State(Control::Product) == ControlState::Enabled;
  }

  DWORD windowThread = GetCurrentThreadId();
  std::vector<std::wstring> states;
  std::map<Control, ControlState> controls{{Control::FindReference, ControlState::Enabled},
                                           {Control::RemoveAll, ControlState::Disabled},
                                           {Control::Product, ControlState::Enabled}};
  // Starts non-empty so that a test can tell a cleared list from one never touched.
  std::wstring list = L"<p>earlier results</p>";
  int clears = 0;
  std::optional<int> product = 0;
  int confirmAnswer = IDNO;
  int restartAnswer = IDNO;
  int restartAsked = 0;
  std::vector<unsigned long> errors;
  int minimized = 0;
  int closed = 0;
  // Set once the window is gone: nothing may reach the page any more.
  bool gone = false;
  int callsAfterGone = 0;

private:
  void Touch() {
    if (gone)
      ++callsAfterGone;
  }
  std::mutex queueMutex;
  std::deque<std::function<void()>> queue;
};

// A finder whose search and removal do what the test says.
class FakeFinder : public RemovalTool::IProductFinder {
public:
  FakeFinder(ProgressCallback progress, FinishedCallback finished)
      : progress(std::move(progress)), finished(std::move(finished)) {}
  ~FakeFinder() { *destroyed = true; }

  // Reports its two steps before it may throw, so a failing search has already posted progress
  // when its error arrives.
  void Search() override {
    progress(L"Searching in file system...");
    progress(L"Searching in registry...");
    if (searchThrows)
      searchThrows();
  }
  void GetFoundProducts(FoundProductList& out) override { out = products; }
  void GetFoundPaths(std::set<std::wstring>& out) override { out = paths; }
  void GetFoundRegistryKeys(std::set<std::wstring>& out) override { out = keys; }
  // A removal that throws does so before reporting its end, so the controller gets either the
  // finished call or the exception, not both.
  void Remove() override {
    progress(L"Stopping services...");
    if (removeThrows)
      removeThrows();
    finished(true, failures);
    if (afterFinished)
      afterFinished->Wait();
    // Still working on its own members after it reported the end.
    failures.clear();
  }

  ProgressCallback progress;
  FinishedCallback finished;
  FoundProductList products;
  std::set<std::wstring> paths;
  std::set<std::wstring> keys;
  FailureMap failures;
  std::function<void()> searchThrows;
  std::function<void()> removeThrows;
  // Points to a gate on the test's stack. The test must open it and join the worker before it
  // returns.
  Gate* afterFinished = nullptr;
  std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);
};

// Builds the controller over the fake page with services that can be told to fail. Threads are
// real, but posted calls run only when a test runs them, so the state between a click and its
// result can be checked.
class MainFrameControllerTest : public ::testing::Test {
protected:
  MainFrameControllerTest() {
    MainFrameServices services;
    services.makeFinder = [this](int source, ProgressCallback progress, FinishedCallback finished) {
      // Recorded before a possible failure, so an empty list proves that no finder was even asked
      // for.
      sources.push_back(source);
      if (makeFinderFails)
        throw std::runtime_error("no finder");
      auto made = std::make_shared<FakeFinder>(std::move(progress), std::move(finished));
      if (prepare)
        prepare(*made);
      // Kept only as a weak pointer: the controller and its workers alone decide how long a finder
      // lives.
      finders.push_back(made);
      return std::shared_ptr<RemovalTool::IProductFinder>(made);
    };
    services.startWorker = [this](std::function<void()> body) {
      if (startWorkerFails)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      workers.emplace_back(body);
    };
    services.restartComputer = [this] { ++restarts; };
    controller = std::make_shared<MainFrameController>(page, services);
  }
  // Destroying a std::thread that is still joinable ends the process, so the workers are joined
  // even when an assertion left the test early.
  ~MainFrameControllerTest() override { JoinWorkers(); }

  void JoinWorkers() {
    for (std::thread& worker : workers)
      if (worker.joinable())
        worker.join();
  }
  // Lets the workers end, then runs what they posted.
  void Settle() {
    JoinWorkers();
    page.RunPosted();
  }
  void SearchWith(std::function<void(FakeFinder&)> setUp) {
    // The set-up stays in force for later searches too, until it is replaced or emptied.
    prepare = std::move(setUp);
    controller->OnFindReferenceClicked();
    Settle();
  }
  FakeFinder& LastFinder() { return *finders.back().lock(); }

  // Declared before the controller, which is built over it, so that it is destroyed after it.
  FakePage page;
  std::shared_ptr<MainFrameController> controller;
  std::vector<std::thread> workers;
  std::vector<std::weak_ptr<FakeFinder>> finders;
  std::vector<int> sources;
  std::function<void(FakeFinder&)> prepare;
  bool makeFinderFails = false;
  bool startWorkerFails = false;
  int restarts = 0;
};

const FoundProductList Modules{{L"startup", L"{F9803B28-589E-4E21-A18C-242CCE49A001}", L"12.0.7.1"}};
const std::set<std::wstring> Paths{L"C:\\Program Files\\Tessary\\Kaleon 12\\Tessary.exe"};
const std::set<std::wstring> Keys{L"HKEY_CURRENT_USER\\Software\\Tessary Kaleon 12"};

// A worker's failure and the code its error popup shows: the code the exception carries,
// else 0; never a thread's last error, which the failures and the tests set to others.
const unsigned long WindowThreadsError = 5555;
// This is 2, a value that would show up in the popup if the worker's last error leaked into it.
const unsigned long WorkersError = ERROR_FILE_NOT_FOUND;
struct WorkerFailure {
  const char* label;
  std::function<void()> fail;
  unsigned long shown;
};

// One error popup, with the code the failure gives.
void ExpectErrorShown(const FakePage& page, const WorkerFailure& failure) {
  // The assertion ends only this helper, not the calling test, but it keeps the index below from
  // reading an empty vector.
  ASSERT_EQ(1u, page.errors.size());
  EXPECT_EQ(failure.shown, page.errors[0]);
}

TEST_F(MainFrameControllerTest, SearchDisablesTheControlsThenShowsWhatWasFoundAndAllowsRemoval) {
  prepare = [](FakeFinder& f) {
    f.products = Modules;
    f.paths = Paths;
    f.keys = Keys;
  };
  // No posted call has run yet, so the three disabled states below come from the click itself.
  controller->OnFindReferenceClicked();
  EXPECT_EQ(ControlState::Disabled, page.State(Control::FindReference));
  EXPECT_EQ(ControlState::Disabled, page.State(Control::RemoveAll));
  EXPECT_EQ(ControlState::Disabled, page.State(Control::Product));
  Settle();

  EXPECT_EQ(std::vector<int>{0}, sources);
  // The empty texts are the clearing at the start and at the end; the two between are the finder's
  // progress, in order.
  EXPECT_EQ((std::vector<std::wstring>{L"", L"Searching in file system...", L"Searching in registry...", L""}),
            page.states);
  EXPECT_EQ(SearchResultMarkup(Modules, Paths, Keys), page.list);
  EXPECT_TRUE(page.AllEnabled());
  EXPECT_EQ(ControlState::Enabled, page.State(Control::RemoveAll));
  EXPECT_EQ(Modules, controller->FoundProducts());
}

TEST_F(MainFrameControllerTest, TheOldListStaysUntilTheNewResultsArrive) {
  controller->OnFindReferenceClicked();
  // The worker may already have ended, but its results are still in the queue, so the page shows
  // the old list while the controller's own lists are empty.
  EXPECT_EQ(L"<p>earlier results</p>", page.list);
  EXPECT_TRUE(controller->FoundPaths().empty());
  Settle();
  EXPECT_EQ(L"", page.list);
}

TEST_F(MainFrameControllerTest, SearchFindingNothingSaysSoAndKeepsRemovalDisabled) {
  // Without a set-up the finder has no modules, paths or keys.
  SearchWith(nullptr);
  EXPECT_EQ(L"No references found.", page.states.back());
  EXPECT_EQ(L"", page.list);
  EXPECT_EQ(ControlState::Disabled, page.State(Control::RemoveAll));
  EXPECT_TRUE(page.AllEnabled());
}

TEST_F(MainFrameControllerTest, OnlyRegistryKeysFoundStillAllowRemoval) {
  // One non-empty list of the three is enough to enable removal.
  SearchWith([](FakeFinder& f) { f.keys = Keys; });
  EXPECT_EQ(SearchResultMarkup({}, {}, Keys), page.list);
  EXPECT_EQ(ControlState::Enabled, page.State(Control::RemoveAll));
}

// A failing search neither ends the process nor keeps the controls or the earlier list:
// the error popup shows the code the exception carries, else 0.
TEST_F(MainFrameControllerTest, AFailingSearchIsShownClearsTheListAndGivesTheControlsBack) {
  // The thrown type matters as well as the value: the unsigned 1603 is shown as a code, while the
  // int 42 is not and gives 0. Where a case expects 0, the worker's last error is set to 2 first,
  // so reading it would be noticed.
  const WorkerFailure cases[] = {
      {"broken product table (std::exception)",
       [] {
         SetLastError(WorkersError);
         throw std::runtime_error("[json.exception.parse_error.101]");
       },
       0},
      {"failed folder look-up (WinException)",
       [] {
         // The last error is 1 here, while the exception carries ERROR_PATH_NOT_FOUND (3); only 3
         // may be shown.
         SetLastError(1);
         WinCommon::ThrowWinException(ERROR_PATH_NOT_FOUND, "GetFolder", __FILE__, __LINE__);
       },
       ERROR_PATH_NOT_FOUND},
      {"installer code", [] { throw 1603u; }, 1603},
      {"something else", [] {
         SetLastError(WorkersError);
         throw 42;
       },
       0},
  };
  // The same controller serves all cases, so each also shows that a search can start after a
  // failed one.
  for (const WorkerFailure& c : cases) {
    SCOPED_TRACE(c.label);
    page.errors.clear();
    page.list = L"<p>earlier results</p>";
    SetLastError(WindowThreadsError);
    SearchWith([&c](FakeFinder& f) {
      // The finder has modules to offer, yet the list must end up empty, since the search that
      // found them failed.
      f.products = Modules;
      f.searchThrows = c.fail;
    });
    ExpectErrorShown(page, c);
    EXPECT_EQ(L"", page.list);
    EXPECT_TRUE(page.AllEnabled());
    EXPECT_EQ(ControlState::Disabled, page.State(Control::RemoveAll));
    EXPECT_EQ(0, page.closed);
  }
}

// Each failure is shown with code 0 (neither failure carries a Windows code, whatever the
// window thread's last error), and the window stays.
TEST_F(MainFrameControllerTest, StartFailuresGiveTheControlsBack) {
  // A successful search comes first, so there are results to keep or lose when the later starts
  // fail.
  SearchWith([](FakeFinder& f) { f.paths = Paths; });
  ASSERT_EQ(ControlState::Enabled, page.State(Control::RemoveAll));
  const std::wstring found = page.list;
  ASSERT_EQ(SearchResultMarkup({}, Paths, {}), found);

  startWorkerFails = true;
  SetLastError(WindowThreadsError);
  controller->OnRemoveAllClicked();
  EXPECT_TRUE(page.AllEnabled());
  EXPECT_EQ(ControlState::Enabled, page.State(Control::RemoveAll)) << "the removal can be tried again";
  EXPECT_EQ(found, page.list) << "the found lists stay shown until a removal really starts";
  EXPECT_EQ(std::vector<unsigned long>{0}, page.errors);

  // The worker still cannot start, but here the finder is made first; unlike the failed removal, a
  // failed search does not keep the old results.
  controller->OnFindReferenceClicked();
  EXPECT_TRUE(page.AllEnabled());
  EXPECT_EQ(L"", page.list) << "the search cleared the found lists";

  startWorkerFails = false;
  makeFinderFails = true;
  // Sets the last error to 2 on the thread that makes the finder, which must not appear as the
  // shown code.
  SetLastError(ERROR_FILE_NOT_FOUND);
  controller->OnFindReferenceClicked();
  EXPECT_TRUE(page.AllEnabled());
  EXPECT_EQ((std::vector<unsigned long>{0, 0, 0}), page.errors) << "a product table that cannot be read is no \"Code: 2\"";
  // The single worker is that of the first search; none of the three failed starts left one
  // behind.
  EXPECT_EQ(1u, workers.size());
  EXPECT_EQ(0, page.closed);
}

TEST_F(MainFrameControllerTest, AProductValueThatIsNoIntegerStartsNoSearch) {
  // The empty value stands for a selection that does not read as a number.
  page.product.reset();
  controller->OnFindReferenceClicked();
  EXPECT_TRUE(sources.empty());
  EXPECT_TRUE(workers.empty());
  EXPECT_TRUE(page.AllEnabled());
}

TEST_F(MainFrameControllerTest, RemovalWithoutFailuresCompletes) {
  SearchWith([](FakeFinder& f) { f.paths = Paths; });
  controller->OnRemoveAllClicked();
  // Checked before Settle, so the clearing is the click's doing and not the worker's.
  EXPECT_EQ(L"", page.list) << "the list is cleared when the removal starts";
  EXPECT_EQ(ControlState::Disabled, page.State(Control::FindReference));
  Settle();
  // The last text is the outcome, so the finder's progress is the one before it.
  EXPECT_EQ(L"Stopping services...", page.states[page.states.size() - 2]);
  EXPECT_EQ(L"Removing completed.", page.states.back());
  // Nothing is left to remove, so only search and product choice come back.
  EXPECT_EQ(ControlState::Disabled, page.State(Control::RemoveAll));
  EXPECT_TRUE(page.AllEnabled());
  EXPECT_EQ(0, page.restartAsked);
}

TEST_F(MainFrameControllerTest, FailuresAreReportedAndARestartOfferedOnceWhenSomeWaitForIt) {
  struct Case {
    const char* label;
    FailureMap failures;
    int answer;
    int asked;
    int restarted;
  };
  // Code 32 alone asks nothing, even with Yes prepared as the answer, so no restart can happen
  // without the question. The entries 5, 5 and 145 together ask once, not three times. Only Yes
  // restarts; No and -1 do not.
  const Case cases[] = {
      {"only other codes", {{L"C:\\a\\locked.txt", 32}}, IDYES, 0, 0},
      {"several waiting, answered No", {{L"C:\\a\\x.exe", 5}, {L"C:\\a\\y.txt", 5}, {L"C:\\b", 145}}, IDNO, 1, 0},
      {"answered Yes", {{L"C:\\a\\x.exe", 5}}, IDYES, 1, 1},
      {"popup closed without a choice", {{L"C:\\a\\x.exe", 5}}, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The page and the restart count live across the cases, so they are reset for each.
    page.restartAsked = 0;
    restarts = 0;
    page.restartAnswer = c.answer;
    SearchWith([&c](FakeFinder& f) {
      f.paths = Paths;
      f.failures = c.failures;
    });
    controller->OnRemoveAllClicked();
    Settle();
    EXPECT_EQ(L"Some files have not been deleted.", page.states.back());
    EXPECT_EQ(NotDeletedMarkup(c.failures), page.list);
    EXPECT_EQ(c.asked, page.restartAsked);
    EXPECT_EQ(c.restarted, restarts);
    EXPECT_TRUE(page.AllEnabled());
    // Entries remain after a removal with failures, so it can be tried again, unlike after a
    // complete one.
    EXPECT_EQ(ControlState::Enabled, page.State(Control::RemoveAll));
  }
}

TEST_F(MainFrameControllerTest, AnUninstallErrorShowsItsCodeAndThenLeaves) {
  // An exception out of a removal closes the window after the popup, whereas one out of a search
  // leaves it open.
  const WorkerFailure cases[] = {
      {"installer exit code", [] { throw 1603u; }, 1603},
      {"Windows error", [] { WinCommon::ThrowWinException(ERROR_ACCESS_DENIED, "Open", __FILE__, __LINE__); },
       ERROR_ACCESS_DENIED},
      {"other exception: no code",
       [] {
         SetLastError(WorkersError);
         throw std::runtime_error("folder look-up");
       },
       0},
  };
  for (const WorkerFailure& c : cases) {
    SCOPED_TRACE(c.label);
    page.errors.clear();
    page.closed = 0;
    SearchWith([&c](FakeFinder& f) {
      f.paths = Paths;
      f.removeThrows = c.fail;
    });
    controller->OnRemoveAllClicked();
    // Set on the window's thread just before the posted error is handled there, so a code read at
    // that moment would be 5555.
    SetLastError(WindowThreadsError);
    Settle();
    ExpectErrorShown(page, c);
    EXPECT_EQ(1, page.closed);
  }
}

// The removal reported its end, the controls came back and a new search replaced the
// window's finder while the removal still works on its own.
TEST_F(MainFrameControllerTest, EachWorkerKeepsItsOwnFinder) {
  Gate gate;
  SearchWith([&gate](FakeFinder& f) {
    f.paths = Paths;
    f.afterFinished = &gate;
  });
  // The removal works with the finder the search made, so this pointer follows the removal's
  // finder.
  std::weak_ptr<FakeFinder> removing = finders.back();
  controller->OnRemoveAllClicked();
  // Wait for the posted end of the removal, then search again at once.
  while (page.State(Control::FindReference) != ControlState::Enabled) {
    // Settle cannot be used here: the worker waits at the gate, and joining it would block for
    // good.
    page.RunPosted();
    Sleep(5);
  }
  // Without this the new finder would get the gate as well.
  prepare = nullptr;
  controller->OnFindReferenceClicked();
  EXPECT_FALSE(removing.expired()) << "the removal worker still holds its finder";
  gate.Open();
  // Joins both workers; with the removal's thread done, nothing may still own the old finder.
  Settle();
  EXPECT_TRUE(removing.expired());
}

TEST_F(MainFrameControllerTest, CallsOfAWorkerAfterTheWindowIsGoneAreDropped) {
  Gate gate;
  SearchWith([&gate](FakeFinder& f) {
    f.paths = Paths;
    f.afterFinished = &gate;
  });
  controller->OnRemoveAllClicked();
  // The window goes while the worker runs (its destruction detaches the page); what it
  // posted before is dropped too.
  Sleep(50);
  // Comes while the worker is held at the gate or has not got there yet; the outcome must be the
  // same in both cases.
  controller->DetachPage();
  page.gone = true;
  std::weak_ptr<MainFrameController> weak = controller;
  // Drops the test's own reference, so only the worker and the queued calls could still keep the
  // controller alive.
  controller.reset();
  gate.Open();
  Settle();
  EXPECT_EQ(0, page.callsAfterGone);
  EXPECT_TRUE(weak.expired()) << "nothing keeps the controller once the worker and the posted calls are gone";
}

// The default workers: the count WinMain reads before the exit-time destruction.
TEST(MainFrameWorkers, AWorkerCountsAsRunningUntilWhatItHoldsIsReleased) {
  // Writes down, at the moment it is destroyed, how many workers count as running.
  struct Probe {
    std::atomic<int>& countWhenReleased;
    ~Probe() { countWhenReleased = ActiveWorkers(); }
  };
  std::atomic<int> countWhenReleased{-1};
  Gate gate;
  // The temporary Probe is destroyed at once and stores a count too; the value checked at the end
  // is the later one, from the copy the worker holds.
  auto probe = std::make_shared<Probe>(Probe{countWhenReleased});
  DefaultMainFrameServices().startWorker([probe, &gate] { gate.Wait(); });
  // The count must be up when startWorker returns, not only once the thread gets going; the closed
  // gate keeps it from dropping again.
  EXPECT_EQ(1, ActiveWorkers());
  // The worker's body holds the last reference now.
  probe.reset();
  gate.Open();
  // Waits at most about 5 seconds (500 times 10 ms), as this thread is not the fixture's and
  // cannot be joined.
  for (int i = 0; i < 500 && ActiveWorkers() != 0; ++i)
    Sleep(10);
  EXPECT_EQ(0, ActiveWorkers());
  // 1 means that the body's captures were released before the worker stopped counting; the other
  // order would give 0.
  EXPECT_EQ(1, countWhenReleased.load());
}

TEST_F(MainFrameControllerTest, CloseAsksAndLeavesOnlyOnYes) {
  struct Case {
    int answer;
    int closed;
  };
  // Closing the question (IDCLOSE) or leaving it without a result (-1) counts as No.
  for (const Case& c : {Case{IDYES, 1}, Case{IDNO, 0}, Case{IDCLOSE, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.answer);
    page.closed = 0;
    page.confirmAnswer = c.answer;
    controller->OnCloseClicked();
    EXPECT_EQ(c.closed, page.closed);
  }
}

TEST_F(MainFrameControllerTest, ExitFromAWorkerIsPosted) {
  // The thread is joined first, so the 0 below shows that Exit only queued the close and did not
  // call the page from the worker.
  std::thread([this] { controller->Exit(); }).join();
  EXPECT_EQ(0, page.closed);
  page.RunPosted();
  EXPECT_EQ(1, page.closed);
}

TEST_F(MainFrameControllerTest, SelectionChangeEnablesSearchAndClearsTheRest) {
  // Gives the window results and an enabled removal, so that the change of selection has something
  // to clear.
  SearchWith([](FakeFinder& f) { f.paths = Paths; });
  ASSERT_EQ(ControlState::Enabled, page.State(Control::RemoveAll));
  controller->OnSelectionChanged();
  EXPECT_EQ(ControlState::Enabled, page.State(Control::FindReference));
  EXPECT_EQ(ControlState::Disabled, page.State(Control::RemoveAll));
  EXPECT_EQ(L"", page.states.back());
  EXPECT_EQ(L"", page.list);
  EXPECT_EQ(Paths, controller->FoundPaths()) << "the results stay in the window";
}

} // namespace
