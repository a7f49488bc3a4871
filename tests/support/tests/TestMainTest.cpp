#include "WinCommon/Handles.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

int ThreadsOfThisProcess() {
  WinCommon::KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot)
    return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId())
      ++count;
  return count;
}

} // namespace

// A thread that a test starts just before the process ends can be caught half started, and
// Wine then kills the process: gtest's own thread must be running before the tests.
TEST(TestMain, TheFirstTraceOfATestStartsNoThread) {
  const int before = ThreadsOfThisProcess();
  { SCOPED_TRACE("the first trace of this test program"); }
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}
