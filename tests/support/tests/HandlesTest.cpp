/*
 * Opens, leaks and closes real handles to check that the count of process and thread handles
 * follows them.
 */
#include "TestSupport/Handles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

long ProcessesAndThreads() { return TestSupport::CountOwnHandles({L"Process", L"Thread"}); }

HANDLE OpenSelf() { return OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId()); }

} // namespace

TEST(Handles, CountsALeakedHandleOfTheKindsAskedForOnly) {
  const long before = ProcessesAndThreads();
  ASSERT_GE(before, 0);
  const HANDLE process = OpenSelf();
  const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(process && thread && event);
  // The event handle is open too but is not of a kind asked for, so three new handles raise the
  // count by two.
  EXPECT_EQ(before + 2, ProcessesAndThreads());
  CloseHandle(process);
  CloseHandle(thread);
  CloseHandle(event);
  EXPECT_EQ(before, ProcessesAndThreads());
}

// A handle closed twice takes with it whatever handle got its value in between.
TEST(Handles, CountsOneLessAfterAHandleIsClosedTwice) {
  const HANDLE first = OpenSelf();
  ASSERT_TRUE(first);
  CloseHandle(first);
  const HANDLE second = OpenSelf();
  ASSERT_EQ(first, second) << "the freed value was not given out again";
  const long held = ProcessesAndThreads();
  ASSERT_GE(held, 1);
  CloseHandle(first);
  // Both variables hold one value, so the second close of first really closed second: a count of 5
  // becomes 4.
  EXPECT_EQ(held - 1, ProcessesAndThreads());
}
