#pragma once
// Starting fixture programs for tests and making sure they end.
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

namespace TestSupport {

// Copies a staged fixture (FixturePath(name)) to a path in the prefix, creating missing
// folders. A program started from a C:\ copy shows that path in process lists; tests give
// copies the file names they need. Fails the current test when the copy fails.
bool CopyFixture(const std::wstring& fixtureName, const std::wstring& destination);

// A started process; ended (TerminateProcess, then waited for) when the object ends unless it
// has exited already.
class ChildProcess {
public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_; }
  bool IsRunning() const;
  // True when the process has ended within the time.
  bool WaitForExit(DWORD milliseconds) const;
  // Exit code, or STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  void Kill();

private:
  friend ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments);
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Starts program (a full path, quoted on the command line) with arguments; no window, no
// inherited handles. Returns once the program's main module is readable from outside (up to
// 5 s; not waited for with a 64-bit program, whose modules a 32-bit one cannot read): right
// after the start, the path is not readable yet. Fails the current test and returns an empty
// object when it cannot start.
ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments = std::wstring());

// Whether a process of that id runs now.
bool IsProcessRunning(DWORD processId);

// Ends a process by id and waits up to 5 s for it; nothing when it does not run.
void KillProcess(DWORD processId);

// The suspend count of one thread of a process (SuspendThread reports the previous count);
// -1 when no thread of it can be opened.
long SuspendCount(DWORD processId);

// Counts the runs of a program that this process starts while the object lives: the processes
// of that file name whose parent is this process, seen in snapshots taken every 5 ms on a
// thread of its own (a run of msiexec lasts 0.25 s or more), each held open until the object
// goes so that its id stays its own.
class ChildRuns {
public:
  explicit ChildRuns(std::wstring exeName);
  ~ChildRuns();
  ChildRuns(const ChildRuns&) = delete;
  ChildRuns& operator=(const ChildRuns&) = delete;

  // Stops watching; the runs seen until then.
  size_t Stop();
  // The runs' exit codes in the order they were seen ("?" for one that could not be read),
  // once they ended: to tell why a count differs.
  std::wstring ExitCodes() const;

private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread watcher_;
};

// Polls condition every 20 ms until it holds or the time is up; returns its last value.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    if (condition())
      return true;
    if (GetTickCount64() >= end)
      return false;
    Sleep(20);
  }
}

} // namespace TestSupport
