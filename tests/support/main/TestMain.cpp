// main() of the test programs, in place of gtest_main.
//
// gtest starts a thread of its own (it watches the main thread for its thread-local values)
// the first time a test traces (SCOPED_TRACE) or fails. A short test then ends the process
// while that thread is still starting, and Wine kills a process whose thread is caught at
// that point (SIGSEGV in the new thread's signal handler): a test that passed showed as a
// crash. So the thread is started here, and waited for, before the first test.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<unsigned> startedThreads{0};

// Called on each new thread once the system has set it up, before the thread's own code.
void NTAPI NoteStartedThread(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH)
    startedThreads.fetch_add(1);
}

void StartGTestThread() {
  const unsigned before = startedThreads.load();
  { ::testing::ScopedTrace trace(__FILE__, __LINE__, "starts gtest's thread"); }
  for (int ms = 0; startedThreads.load() == before && ms < 10000; ++ms)
    Sleep(1);
}

} // namespace

extern "C" __attribute__((section(".CRT$XLY"), used)) PIMAGE_TLS_CALLBACK testMainThreadCallback = NoteStartedThread;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  StartGTestThread();
  return RUN_ALL_TESTS();
}
