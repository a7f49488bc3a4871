// Calls moved from worker threads to the window's thread.
#include "LogCapture.h"
#include "ViewFixture.h"

#include <GuiFramework/HtmlView.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

using GuiFramework::HtmlView;
using Recording::PumpFor;
using Recording::PumpUntil;

namespace {

// This program's import of user32's PostMessageW answers "failed" while one of these lives.
// Wine's queues take any number of posted messages, so a failed post is made here.
class FailingPostMessage {
public:
  // The slot is looked up once. If it isn't found nothing is patched, and Installed() tells the
  // test so.
  FailingPostMessage() : slot(FindImport("user32.dll", "PostMessageW")) {
    if (slot) {
      // Saved before the overwrite, because the destructor has no other source for the real
      // address.
      original = *slot;
      Write(reinterpret_cast<ULONG_PTR>(&Fail));
    }
  }
  ~FailingPostMessage() {
    if (slot)
      Write(original);
  }
  bool Installed() const { return slot != nullptr; }

private:
  // Reached through the patched slot, so signature and calling convention must match PostMessageW
  // exactly. The last error set here is what the caller reads after the FALSE.
  static BOOL WINAPI Fail(HWND, UINT, WPARAM, LPARAM) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  // Walks the import table of the running executable in memory: find the descriptor of the DLL,
  // then the function's name, and return the address of the slot that calls go through. Null when
  // the function is not imported by name from that DLL.
  static ULONG_PTR* FindImport(const char* dll, const char* function) {
    BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The offsets in the table are relative to the module's base, hence the additions. The
    // descriptor list has no count; an entry with a zero Name ends it.
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
      // DLL names compare without case, since the spelling in an import table varies; function
      // names further down compare exactly.
      if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0)
        continue;
      // Two parallel arrays: the first keeps the names, while the loader has overwritten the
      // second with function addresses. Both advance together, so the index of a name is the index
      // of its slot.
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk
                                                                                           : entry->FirstThunk));
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        // An import by ordinal holds a number here, not the offset of a name, and must not be
        // followed as one.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
          continue;
        const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (lstrcmpA(reinterpret_cast<const char*>(name->Name), function) == 0)
          return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
      }
    }
    return nullptr;
  }
  // The page of the import table may be read-only, so it is made writable for the one store and
  // then set back. VirtualProtect needs a place for the old protection even on the second call, so
  // the same variable serves again.
  void Write(ULONG_PTR value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
  }

  // Null when the import was not found; the constructor and destructor then leave everything
  // alone.
  ULONG_PTR* slot;
  ULONG_PTR original = 0;
};

class InvokerTest : public Recording::ViewFixture {
protected:
  // What the posted calls saw, shared with the workers.
  struct Runs {
    std::mutex mutex;
    std::vector<std::pair<int, DWORD>> calls;  // (call number, thread)
    void Add(int number) {
      std::lock_guard<std::mutex> guard(mutex);
      // Add runs inside the posted call, so this is the thread that executes the call, not the one
      // that posted it.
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
    // A plain bool is enough: it is read only after the join.
    requiredOnWorker = view.InvokeRequired();
    for (int i = 0; i < 20; ++i)
      view.InvokeAsync([&runs, i] { runs.Add(i); });
  });
  // The window thread does not pump while it waits here, so an InvokeAsync that waited for its
  // call to run would hang the test.
  worker.join();
  EXPECT_TRUE(requiredOnWorker);
  EXPECT_FALSE(view.InvokeRequired());
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 20; }));
  // Pumps on after the twentieth call, so that a call delivered twice would show up as a larger
  // count.
  PumpFor(std::chrono::milliseconds(100));
  ASSERT_EQ(20u, runs.calls.size());
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(i, runs.calls[i].first);
    EXPECT_EQ(GetCurrentThreadId(), runs.calls[i].second);
  }
}

// The worker never calls InvokeRequired, so InvokeAsync has to find the view's window by itself.
TEST_F(InvokerTest, AWorkerThatPostsWithoutAskingFirstStillHasItsCallRun) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  std::thread worker([&] { view.InvokeAsync([&runs] { runs.Add(1); }); });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 1; }));
  EXPECT_EQ(GetCurrentThreadId(), runs.calls[0].second);
}

// Eight workers with 25 calls each make the 200 expected below. The order between workers is not
// fixed, so only the count and the thread are checked.
TEST_F(InvokerTest, ManyWorkersLearningTheWindowAtOnceAllHaveTheirCallsRun) {
  HtmlView view(L"page.htm", context);
  Runs runs;
  std::atomic<bool> go{false};
  std::atomic<int> required{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      // Spins until all threads are created, so that their first questions to the view fall as
      // close together as possible.
      while (!go.load()) {
      }
      for (int i = 0; i < 25; ++i) {
        if (view.InvokeRequired())
          ++required;
        // Numbers stay distinct because i is below 100: worker 3's call 7 is 307.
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
  // The expected order is 1, 3, 2: the outer call finishes before the loop gets to the message of
  // the inner one.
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
    // The closure holds a copy of the token, so the weak pointer shows from outside whether the
    // closure still exists.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
      HtmlView view(L"page.htm", context);
      // Asked on the window thread while the window exists, this makes the view learn its window;
      // the other case goes to Destroy without having asked.
      if (c.learnFirst)
        EXPECT_FALSE(view.InvokeRequired());
      view.Destroy();
      // No window: every thread is "another" thread.
      if (!c.learnFirst)
        EXPECT_TRUE(view.InvokeRequired());
      bool ran = false;
      Recording::LogCapture log;
      view.InvokeAsync([token, &ran] { ran = true; });
      // Drops the test's own reference; from here on only the stored call keeps the token alive.
      token.reset();
      PumpFor(std::chrono::milliseconds(100));
      EXPECT_FALSE(ran);
      // Not run, yet still held by the view; the check after the block shows that the view's end
      // releases it.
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
  // Registering the same string gives the same message number everywhere in the session, so these
  // names must match the ones the invoker registers, character for character.
  const UINT async = RegisterWindowMessageW(L"Common::Invoker<class GuiFramework::HtmlView>::Invokerasync");
  const UINT sync = RegisterWindowMessageW(L"Common::Invoker<class GuiFramework::HtmlView>::Invokersync");
  ASSERT_NE(0u, async);
  ASSERT_NE(0u, sync);
  // Forgets what arrived while the window was created, so the check at the end covers only this
  // test's messages.
  engine().procMessages.clear();
  // A call is pending (its message still queued) when a message with another key arrives.
  int runs = 0;
  std::thread worker([&] { view.InvokeAsync([&] { ++runs; }); });
  worker.join();
  // Sent from the window's own thread, these go straight to the window procedure and overtake the
  // posted message, which stays queued. That is why runs is still 0 afterwards.
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), async, 12345, 0));
  EXPECT_EQ(0, SendMessageW(view.GetHwnd(), sync, 0, 0));
  EXPECT_EQ(0, runs);
  ASSERT_TRUE(PumpUntil([&] { return runs == 1; }));
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(1, runs);
  for (UINT message : engine().procMessages) {
    EXPECT_NE(async, message);
    EXPECT_NE(sync, message);
  }
}

TEST_F(InvokerTest, APostedCallThatThrowsIsLoggedAndTheNextOneRuns) {
  HtmlView view(L"page.htm", context);
  Recording::LogCapture log;
  Runs runs;
  std::thread worker([&] {
    view.InvokeAsync([] { throw std::runtime_error("posted call broke"); });
    view.InvokeAsync([&runs] { runs.Add(2); });
  });
  worker.join();
  // Only the second call records itself, so a count of 1 means the loop got past the one that
  // threw.
  ASSERT_TRUE(PumpUntil([&] { return runs.Count() == 1; }));
  EXPECT_THAT(log.MessagesAt("error"),
              testing::ElementsAre("a posted call threw, the window goes on: std::exception: posted call broke"));
  EXPECT_TRUE(IsWindow(view.GetHwnd()));
}

TEST_F(InvokerTest, ACallWhosePostFailsIsFreedAtOnce) {
  HtmlView view(L"page.htm", context);
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  bool ran = false;
  Recording::LogCapture log;
  {
    // Lives only for the one post; the real function is back before the pumping below.
    FailingPostMessage failing;
    // Without the patch the post would succeed and the test would check the wrong path.
    ASSERT_TRUE(failing.Installed());
    view.InvokeAsync([token, &ran] { ran = true; });
  }
  token.reset();
  EXPECT_TRUE(watch.expired()) << "the call and its bound copies are gone while the view lives";
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran);
  // 1816 is ERROR_NOT_ENOUGH_QUOTA, the error set by Fail, so the log must have read it before
  // another call changed it.
  EXPECT_THAT(log.MessagesAt("error"),
              testing::ElementsAre("PostMessageW failed, the call will not run, error code = 1816"));
}

} // namespace
