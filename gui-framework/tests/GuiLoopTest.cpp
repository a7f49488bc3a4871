// The GUI loop's lock count, quit and task queue, and the view holder.
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/HtmlGuiLoop.h>
#include <GuiFramework/HtmlView.h>
#include <GuiFramework/HtmlViewHolder.h>

#include <boost/weak_ptr.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using GuiFramework::HtmlGuiLoop;
using Recording::LogCapture;
using testing::ElementsAre;

namespace {

// Runs the GUI loop on the test's own thread and checks when it takes a task, when it quits and
// who still owns the tasks left over. Tests mostly post their messages first and then call Run,
// which handles one task per message while a lock is held and asks to quit once the count is 0. A
// Watchdog is built just before Run, so that a loop that fails to end stops the test with a
// failure and does not block it. The last tests check how the holder starts and stops the engine
// around its loops.
class GuiLoopTest : public Recording::ViewFixture {
protected:
  // Ends a Run that would otherwise hang the test.
  struct Watchdog {
    // Polls up to 1000 times with 10 ms between, about ten seconds, then posts WM_QUIT to the
    // loop's thread. The quit must be posted by thread id, as the blocked thread cannot do it
    // itself.
    explicit Watchdog(DWORD thread) : thread(thread), worker([this] {
      for (int i = 0; i < 1000 && !done; ++i)
        Sleep(10);
      if (!done) {
        fired = true;
        PostThreadMessageW(this->thread, WM_QUIT, 0, 0);
      }
    }) {}
    ~Watchdog() {
      // Set before the join, or the destructor would wait out the full ten seconds.
      done = true;
      worker.join();
    }
    DWORD thread;
    std::atomic<bool> done{false};
    std::atomic<bool> fired{false};
    // Declared last on purpose: members are initialised in order, and the thread reads done and
    // may write fired as soon as it starts.
    std::thread worker;
  };

  // WM_NULL does nothing by itself; it only gives the loop a message to wake up for.
  void PostNulls(int count) {
    for (int i = 0; i < count; ++i)
      PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }
};

struct Task final : GuiFramework::IGuiTask {
  Task(std::vector<std::string>& log, std::string name, std::function<void()> then = nullptr)
      : log(log), name(name), then(then) {}
  void Run() override {
    // Logged before the action runs, so a task that throws still shows up as run.
    log.push_back(name);
    if (then)
      then();
  }
  // A reference, so the vector must outlive every task, including those still queued when the loop
  // is destroyed.
  std::vector<std::string>& log;
  std::string name;
  std::function<void()> then;
};

TEST_F(GuiLoopTest, LockAndUnLockLogTheNewCount) {
  LogCapture log;
  {
    // The inner scope ends the loop while the capture is still active, so the destructor's line is
    // caught too.
    HtmlGuiLoop loop;
    loop.Lock();
    loop.UnLock();
  }
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::Lock"), ElementsAre("lock added, current lock counter = 1"));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::UnLock"), ElementsAre("lock released, current lock counter = 0"));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::HtmlGuiLoop"), ElementsAre("constructor HtmlGuiLoop"));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::~HtmlGuiLoop"), ElementsAre("destructor HtmlGuiLoop"));
}

TEST_F(GuiLoopTest, DestroyingTheLoopWithLocksHeldReportsThem) {
  LogCapture log;
  {
    HtmlGuiLoop loop;
    loop.Lock();
    loop.Lock();
  }
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::~HtmlGuiLoop"),
              ElementsAre("destructor HtmlGuiLoop", "error while termination the loop. locks=2"));
}

TEST_F(GuiLoopTest, TheLoopEndsOnceTheLastViewWindowIsGone) {
  LogCapture log;
  boost::shared_ptr<HtmlGuiLoop> loop(new HtmlGuiLoop);
  context.loop = loop;
  GuiFramework::HtmlView first(L"a.htm", context);
  GuiFramework::HtmlView second(L"b.htm", context);
  // Closed before the loop runs: its lock is gone by then, and only the second view keeps the loop
  // alive.
  first.Close();
  bool secondAliveAfterFirst = false;
  std::thread worker([&] {
    second.InvokeAsync([&] {
      secondAliveAfterFirst = IsWindow(second.GetHwnd()) && !first.GetHwnd();
      second.Close();
    });
  });
  // Joined before Run, so the call is already queued when the loop starts.
  worker.join();
  Watchdog watchdog(GetCurrentThreadId());
  loop->Run();
  EXPECT_FALSE(watchdog.fired);
  EXPECT_TRUE(secondAliveAfterFirst);
  EXPECT_EQ(nullptr, first.GetHwnd());
  EXPECT_EQ(nullptr, second.GetHwnd());
  EXPECT_FALSE(log.Messages("GuiFramework::HtmlGuiLoop::Run").empty());
}

TEST_F(GuiLoopTest, WithALockHeldEachMessageRunsTheOldestTask) {
  std::vector<std::string> ran;
  HtmlGuiLoop loop;
  loop.Lock();
  loop.Post(boost::shared_ptr<Task>(new Task(ran, "first")));
  loop.Post(boost::shared_ptr<Task>(new Task(ran, "second", [&] { loop.UnLock(); })));
  auto never = boost::shared_ptr<Task>(new Task(ran, "never"));
  boost::weak_ptr<Task> neverWatch = never;
  loop.Post(never);
  // Only the loop's queue owns the task now, so the weak pointer shows whether the loop still
  // keeps it.
  never.reset();
  LogCapture log;
  // One message per task while locked; then three messages at count 0: three quit lines.
  PostNulls(5);
  Watchdog watchdog(GetCurrentThreadId());
  loop.Run();
  EXPECT_FALSE(watchdog.fired);
  EXPECT_THAT(ran, ElementsAre("first", "second"));
  // The first two of the five messages run the tasks, and the second task brings the count to 0.
  // Each of the other three then logs a quit line, as messages already queued are still handled
  // before the loop ends.
  EXPECT_THAT(log.Messages("GuiFramework::HtmlGuiLoop::Run"),
              ElementsAre("locks == 0, send quit message.", "locks == 0, send quit message.",
                          "locks == 0, send quit message."));
  // Run leaves unrun tasks in the queue; they are not dropped when it returns.
  EXPECT_FALSE(neverWatch.expired());
}

TEST_F(GuiLoopTest, ATaskThatThrowsIsLoggedAndTheLoopRunsTheNextOne) {
  std::vector<std::string> ran;
  HtmlGuiLoop loop;
  loop.Lock();
  loop.Post(boost::shared_ptr<Task>(new Task(ran, "throws", [] { throw std::runtime_error("task broke"); })));
  loop.Post(boost::shared_ptr<Task>(new Task(ran, "next", [&] { loop.UnLock(); })));
  LogCapture log;
  // One message for the task that throws, one for the task that unlocks, and one that finds the
  // count at 0.
  PostNulls(3);
  Watchdog watchdog(GetCurrentThreadId());
  loop.Run();
  EXPECT_FALSE(watchdog.fired);
  EXPECT_THAT(ran, ElementsAre("throws", "next"));
  EXPECT_THAT(log.MessagesAt("error"),
              ElementsAre("a task threw, the loop goes on: std::exception: task broke"));
}

TEST_F(GuiLoopTest, TasksStillQueuedWhenTheLoopEndsAreReleasedWithIt) {
  std::vector<std::string> ran;
  boost::weak_ptr<Task> watch;
  {
    HtmlGuiLoop loop;
    auto task = boost::shared_ptr<Task>(new Task(ran, "never"));
    watch = task;
    loop.Post(task);
    task.reset();
    // No lock is held, so this one message makes the loop quit without taking the task.
    PostNulls(1);
    Watchdog watchdog(GetCurrentThreadId());
    loop.Run();
    EXPECT_FALSE(watchdog.fired);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(watch.expired());
}

TEST_F(GuiLoopTest, TheHolderStartsTheEngineAndMakesANewLoopAtEachInit) {
  LogCapture log;
  {
    GuiFramework::HtmlViewHolder holder;
    EXPECT_FALSE(holder.GetGuiLoop());
    holder.HInstance(GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleW(nullptr), holder.HInstance());
    holder.Init();
    // Held weakly, since a strong pointer here would keep the first loop alive and hide its
    // replacement.
    const boost::weak_ptr<GuiFramework::IGuiLoop> first = holder.GetGuiLoop();
    EXPECT_FALSE(first.expired());
    holder.Init();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(holder.GetGuiLoop());
    // Each Init starts the engine again, yet the holder's end below stops it just once.
    EXPECT_THAT(engine().calls, ElementsAre("SciterStartStop(1)", "SciterStartStop(1)"));
  }
  EXPECT_THAT(engine().calls, ElementsAre("SciterStartStop(1)", "SciterStartStop(1)", "SciterStartStop(0)"));
  std::ostringstream instance;
  instance << "set hinstance " << static_cast<const void*>(GetModuleHandleW(nullptr));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlViewHolder::HInstance"), ElementsAre(instance.str()));
  EXPECT_THAT(log.Messages("GuiFramework::HtmlViewHolder::~HtmlViewHolder"), ElementsAre("desturctor HtmlViewHolder"));
}

TEST_F(GuiLoopTest, AHolderNeverInitialisedStillStopsTheEngine) {
  { GuiFramework::HtmlViewHolder holder; }
  // The stop does not depend on an earlier start.
  EXPECT_THAT(engine().calls, ElementsAre("SciterStartStop(0)"));
}

} // namespace
