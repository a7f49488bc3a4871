/*
 * Starts, watches and ends processes for tests. ChildProcess owns a process handle and ends the
 * process when it is destroyed or assigned over, while the free functions work from a process id.
 * ChildRuns counts the child processes with a given program name: a background thread takes
 * snapshots and keeps a handle to each new match. Its results have no lock, so they may be read
 * only after Stop has joined that thread.
 */
#include "TestSupport/Processes.h"

#include "TestSupport/TestSupport.h"
#include "WinCommon/Handles.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace TestSupport {

bool CopyFixture(const std::wstring& fixtureName, const std::wstring& destination) {
  std::error_code ec;
  // An error here is not examined: without the folder the copy fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), ec);
  if (!CopyFileW(FixturePath(fixtureName).c_str(), destination.c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy fixture, error " << GetLastError();
    return false;
  }
  return true;
}

ChildProcess::~ChildProcess() { Kill(); }

// The source is left with no handle and id 0, so its destructor has nothing to end.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  // Without this check a self-assignment would end the process it is meant to keep.
  if (this != &other) {
    Kill();
    process_ = std::exchange(other.process_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

bool ChildProcess::IsRunning() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// False means either that the time ran out or that there is no process.
bool ChildProcess::WaitForExit(DWORD milliseconds) const {
  return process_ != nullptr && WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

// STILL_ACTIVE (259) comes back for a running process and also when there is none, for example
// after Kill.
DWORD ChildProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_ != nullptr)
    GetExitCodeProcess(process_, &code);
  return code;
}

void ChildProcess::Kill() {
  if (process_ == nullptr)
    return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    // TerminateProcess only begins the ending; the wait gives the process time to let go of its
    // files before the caller goes on.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
  process_ = nullptr;
  id_ = 0;
}

ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments) {
  ChildProcess child;
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty())
    commandLine += L" " + arguments;
  // CreateProcessW may write into the command line, so it gets a writable copy with its own
  // terminator.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &si, &pi)) {
    ADD_FAILURE() << "cannot start process, error " << GetLastError();
    return child;
  }
  // The thread handle is not used again; the process handle passes to the child object, which
  // closes it.
  CloseHandle(pi.hThread);
  child.process_ = pi.hProcess;
  child.id_ = pi.dwProcessId;
  // A 32-bit process cannot read the modules of a 64-bit one: no point in waiting for those.
  BOOL selfWow64 = FALSE;
  BOOL childWow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &selfWow64);
  IsWow64Process(pi.hProcess, &childWow64);
  if (selfWow64 != childWow64)
    return child;
  // A new process has no readable module list until its loader has run, so a caller asking for its
  // path too early would get nothing. The wait also ends when the process has already exited.
  WaitUntil(
      [&] {
        wchar_t path[MAX_PATH] = {};
        return GetModuleFileNameExW(pi.hProcess, nullptr, path, MAX_PATH) != 0 ||
               WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT;
      },
      5000);
  return child;
}

bool IsProcessRunning(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr)
    return false;
  // An ended process can still be opened while someone holds a handle to it, so opening it is no
  // proof that it runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void KillProcess(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  if (process == nullptr)
    return;
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

// Looks at the first thread of the process that the snapshot lists, and at no other. The result is
// -1 if there is none or it cannot be opened.
long SuspendCount(DWORD processId) {
  long count = -1;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId)
      continue;
    if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      // SuspendThread returns the count from before the call: 0 for a running thread, 1 for one
      // suspended once. The resume right after takes back this extra suspension.
      count = static_cast<long>(SuspendThread(thread));
      ResumeThread(thread);
      CloseHandle(thread);
    }
    break;
  }
  CloseHandle(snapshot);
  return count;
}

// Shared between the object and its watcher thread, so the thread does not depend on the object's
// address.
struct ChildRuns::State {
  std::wstring exeName;
  // The one member both threads touch while the watcher runs; the set and the vector belong to the
  // watcher until it is joined.
  std::atomic<bool> stop{false};
  // A run is its process id, held open: while a handle to a process is open its id is not
  // given to another, so ids seen stay distinct runs. (Its creation time is no key: Wine
  // reports another one while a process starts.)
  std::set<DWORD> seen;
  // Each run's process, in the order seen, for its exit code.
  std::vector<WinCommon::KernelHandle> processes;
};

namespace {

// The parent of an open process, read from the process itself: the snapshot's entry may
// already name an id that a newer process took over.
DWORD ParentOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION info{};
  ULONG length = 0;
  // Zero is the success status. The 0 returned on failure never equals this process's id, so such
  // a process is not counted.
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof info, &length) != 0)
    return 0;
  return static_cast<DWORD>(info.InheritedFromUniqueProcessId);
}

} // namespace

ChildRuns::ChildRuns(std::wstring exeName) : state_(std::make_shared<State>()) {
  state_->exeName = std::move(exeName);
  const DWORD self = GetCurrentProcessId();
  // The thread gets its own reference to the state and the id by value, and never uses the
  // ChildRuns object.
  watcher_ = std::thread([state = state_, self] {
    while (!state->stop) {
      HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
      if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
          if (entry.th32ParentProcessID != self || _wcsicmp(entry.szExeFile, state->exeName.c_str()) != 0 ||
              state->seen.count(entry.th32ProcessID))
            continue;
          // The run may have ended since the snapshot and its id gone to another process:
          // only one that is still this process's child counts.
          WinCommon::KernelHandle process(
              OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
          if (!process || ParentOf(process.Get()) != self)
            continue;
          state->seen.insert(entry.th32ProcessID);
          state->processes.push_back(std::move(process));
        }
        CloseHandle(snapshot);
      }
      // A child that starts and ends between two snapshots is not seen; the short pause keeps that
      // gap small.
      Sleep(5);
    }
  });
}

ChildRuns::~ChildRuns() { Stop(); }

// Can be called again, as the destructor does: the thread is joined once, and the number of runs
// no longer changes after that.
size_t ChildRuns::Stop() {
  state_->stop = true;
  if (watcher_.joinable())
    watcher_.join();
  return state_->seen.size();
}

// Call it after Stop. Lists the codes in the order the runs were seen, such as "0, 1, ?", where
// the question mark stands for a run that did not end within five seconds or whose code could not
// be read.
std::wstring ChildRuns::ExitCodes() const {
  std::wstring out;
  for (const auto& process : state_->processes) {
    DWORD code = 0;
    if (!out.empty())
      out += L", ";
    if (WaitForSingleObject(process.Get(), 5000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code))
      out += L"?";
    else
      out += std::to_wstring(code);
  }
  return out;
}

} // namespace TestSupport
