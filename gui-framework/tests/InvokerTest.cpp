// Calls moved from worker threads to the window's thread.
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/HtmlView.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using GuiFramework::HtmlView;
using Recording::PumpFor;
using Recording::PumpUntil;

namespace {

class InvokerTest : public Recording::ViewFixture {
protected:
  // What the posted calls saw, shared with the workers.
  struct Runs {
    std::mutex mutex;
    std::vector<std::pair<int, DWORD>> calls;  // (call number, thread)
    void Add(int number) {
      std::lock_guard<std::mutex> guard(mutex);
      calls.emplace_back(number, GetCurrentThreadId());
    }
    std::size_t Count() {
      std::lock_guard<std::mutex> guard(mutex);
      return calls.size();
    }
  };
};

TEST_F(InvokerTest, CallsFromAWorkerRunOnceOnTheWindowThreadInPostingOrder) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  bool requiredOnWorker = false;
  std::thread worker([&] {
    requiredOnWorker = view.InvokeRequired();
    for (int i = 0; i < 20; ++i)
      view.InvokeAsync([&runs, i] { runs.Add(i); });
  });
  worker.join();
  EXPECT_TRUE(requiredOnWorker);
  EXPECT_FALSE(view.InvokeRequired());
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 20; }));
  PumpFor(std::chrono::milliseconds(100));
  ASSERT_EQ(20u, runs.calls.size());
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(i, runs.calls[i].first);
    EXPECT_EQ(GetCurrentThreadId(), runs.calls[i].second);
  }
}

TEST_F(InvokerTest, AWorkerThatPostsWithoutAskingFirstStillHasItsCallRun) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  std::thread worker([&] { view.InvokeAsync([&runs] { runs.Add(1); }); });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 1; }));
  EXPECT_EQ(GetCurrentThreadId(), runs.calls[0].second);
}

TEST_F(InvokerTest, ManyWorkersLearningTheWindowAtOnceAllHaveTheirCallsRun) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  std::atomic<bool> go{false};
  std::atomic<int> required{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      while (!go.load()) {
      }
      for (int i = 0; i < 25; ++i) {
        if (view.InvokeRequired())
          ++required;
        view.InvokeAsync([&runs, w, i] { runs.Add(w * 100 + i); });
      }
    });
  }
  go = true;
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(200, required.load());
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 200; }));
  for (const auto& call : runs.calls)
    EXPECT_EQ(GetCurrentThreadId(), call.second);
}

TEST_F(InvokerTest, ACallPostedFromAPostedCallRunsToo) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  std::thread worker([&] {
    view.InvokeAsync([&] {
      runs.Add(1);
      // On the window thread: not run at once, but when the loop reaches its message.
      view.InvokeAsync([&] { runs.Add(2); });
      runs.Add(3);
    });
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 3; }));
  EXPECT_EQ(1, runs.calls[0].first);
  EXPECT_EQ(3, runs.calls[1].first);
  EXPECT_EQ(2, runs.calls[2].first);
}

TEST_F(InvokerTest, ACallPostedWithoutAWindowNeverRunsAndIsFreedWithTheView) {
  struct Case {
    const char* label;
    bool learnFirst;
  };
  for (const Case c : {Case{"before the window was learnt", false}, Case{"after its window was destroyed", true}}) {
    SCOPED_TRACE(c.label);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
      HtmlView view(L"page.htm", context);
      if (c.learnFirst)
        EXPECT_FALSE(view.InvokeRequired());
      view.Destroy();
      // No window: every thread is "another" thread.
      if (!c.learnFirst)
        EXPECT_TRUE(view.InvokeRequired());
      bool ran = false;
      Recording::LogCapture log;
      view.InvokeAsync([token, &ran] { ran = true; });
      token.reset();
      PumpFor(std::chrono::milliseconds(100));
      EXPECT_FALSE(ran);
      EXPECT_FALSE(watch.expired());
      // Nothing was posted, so there is no failed post to log.
      for (const Recording::Statement& statement : log.Statements())
        EXPECT_EQ(std::string::npos, statement.message.find("PostMessageW failed")) << log.Dump();
    }
    EXPECT_TRUE(watch.expired());
  }
}

TEST_F(InvokerTest, TheRegisteredMessagesNeverReachTheEngineAndAnUnknownKeyRunsNothing) {
  HtmlView view(L"page.htm", context);
  const UINT async = RegisterWindowMessageW(L"Common::Invoker<class GuiFramework::HtmlView>::Invokerasync");
  const UINT sync = RegisterWindowMessageW(L"Common::Invoker<class GuiFramework::HtmlView>::Invokersync");
  ASSERT_NE(0u, async);
  ASSERT_NE(0u, sync);
  engine().procMessages.clear();
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), async, 12345, 0));
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), sync, 0, 0));
  bool ran = false;
  std::thread worker([&] { view.InvokeAsync([&] { ran = true; }); });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return ran; }));
  for (UINT message : engine().procMessages) {
    EXPECT_NE(async, message);
    EXPECT_NE(sync, message);
  }
}

} // namespace
