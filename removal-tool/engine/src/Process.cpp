/*
 * Ends processes by id or by executable name and works out which processes descend from a given
 * one. The searches read a Toolhelp snapshot of the system, and Terminate and TerminateByName hand
 * what they match to EndProcess through End. The descendant logic in Detail takes its parent links
 * and creation times through parameters, so it runs without touching live processes.
 * GetDescendants connects that logic to the system by passing ChildrenOf.
 */
#include "RemovalTool/Process.h"

#include "WinCommon/Handles.h"
#include "detail/Descendants.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace RemovalTool {
namespace Process {

namespace {

// Shows the processes as they were at construction; later ones do not appear. First must succeed
// before Next is called with the same entry.
class Snapshot {
public:
  Snapshot() : handle_(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}

  bool Valid() const { return handle_.Valid(); }
  bool First(PROCESSENTRY32W& entry) {
    entry = PROCESSENTRY32W{};
    // Process32FirstW fails unless dwSize holds the size of the structure.
    entry.dwSize = sizeof entry;
    return Process32FirstW(handle_.Get(), &entry) != FALSE;
  }
  bool Next(PROCESSENTRY32W& entry) { return Process32NextW(handle_.Get(), &entry) != FALSE; }

private:
  WinCommon::KernelHandle handle_;
};

void End(DWORD processId) { EndProcess(processId, PauseWhen::Always); }

// Creation time of a running process; false when it cannot be read.
bool CreationTime(DWORD processId, ULONGLONG& time) {
  const WinCommon::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process)
    return false;
  FILETIME created, exited, kernel, user;
  const bool read = GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) != FALSE;
  // The two halves join into one 64-bit count, so that creation times compare with a plain
  // less-than. The value has a meaning only when true is returned.
  time = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return read;
}

std::set<DWORD> ChildrenOf(DWORD processId) {
  std::vector<std::pair<DWORD, DWORD>> entries;
  Snapshot snapshot;
  PROCESSENTRY32W entry;
  if (!snapshot.Valid() || !snapshot.First(entry))
    return {};
  do {
    entries.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
  } while (snapshot.Next(entry));
  return Detail::ChildrenIn(processId, entries, CreationTime);
}

} // namespace

namespace Detail {

namespace {

// The found set also marks what was visited: only newly inserted ids are descended into, so a loop
// of parent links ends. With root 10, child 20, and 20 listing 10 and 30, the 10 is skipped as the
// root and only 30 is followed.
void Collect(DWORD processId, const std::function<std::set<DWORD>(DWORD)>& childrenOf, DWORD root,
             std::set<DWORD>& found) {
  std::set<DWORD> fresh;
  for (DWORD child : childrenOf(processId)) {
    if (child != root && found.insert(child).second)
      fresh.insert(child);
  }
  for (DWORD child : fresh)
    Collect(child, childrenOf, root, found);
}

} // namespace

std::set<DWORD> ChildrenIn(DWORD processId, const std::vector<std::pair<DWORD, DWORD>>& entries,
                           const std::function<bool(DWORD, ULONGLONG&)>& creationTime) {
  std::set<DWORD> children;
  for (const auto& entry : entries) {
    if (entry.second == processId && entry.first != processId)
      children.insert(entry.first);
  }
  ULONGLONG parentCreated = 0;
  // Windows reuses process ids, so a recorded parent id may by now belong to a younger process. A
  // child created at 300 under a parent created at 500 is dropped as a stranger. When either time
  // cannot be read, the child stays.
  if (!children.empty() && creationTime(processId, parentCreated)) {
    for (auto it = children.begin(); it != children.end();) {
      ULONGLONG childCreated = 0;
      if (creationTime(*it, childCreated) && childCreated < parentCreated)
        it = children.erase(it);
      else
        ++it;
    }
  }
  return children;
}

std::set<DWORD> CollectDescendants(DWORD processId, const std::function<std::set<DWORD>(DWORD)>& childrenOf) {
  std::set<DWORD> found;
  Collect(processId, childrenOf, processId, found);
  return found;
}

} // namespace Detail

void EndProcess(DWORD processId, PauseWhen pause) {
  const WinCommon::KernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
  // With PauseWhen::Opened, a process that cannot be opened costs no wait.
  if (!process && pause == PauseWhen::Opened)
    return;
  TerminateProcess(process.Get(), 0);
  // TerminateProcess returns before the process is fully gone, so this gives it half a second to
  // finish.
  Sleep(500);
}

std::wstring GetModulePath(DWORD processId) {
  std::wstring path;
  const WinCommon::KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process)
    return path;
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameExW(process.Get(), nullptr, buffer, MAX_PATH);
  if (length != 0)
    path.assign(buffer, length);
  return path;
}

// True means that the id was in the snapshot, not that the process has ended.
bool Terminate(DWORD processId) {
  Snapshot snapshot;
  if (!snapshot.Valid())
    return false;
  PROCESSENTRY32W entry;
  if (!snapshot.First(entry))
    return false;
  do {
    if (entry.th32ProcessID == processId) {
      End(processId);
      return true;
    }
  } while (snapshot.Next(entry));
  return false;
}

// Succeeds also when nothing matches; false means only that the process list could not be read.
// The name comparison is case-sensitive.
bool TerminateByName(const std::wstring& exeName, const std::wstring& folder) {
  if (exeName.empty())
    return true;
  Snapshot snapshot;
  PROCESSENTRY32W entry;
  if (!snapshot.Valid() || !snapshot.First(entry))
    return false;
  // The separators on both sides make the folder match as a whole path component: "App" matches
  // "C:\App\a.exe" but not "C:\App2\a.exe".
  const std::wstring fragment = folder.empty() ? std::wstring() : L"\\" + folder + L"\\";
  do {
    if (exeName != entry.szExeFile)
      continue;
    if (!folder.empty()) {
      const std::wstring path = GetModulePath(entry.th32ProcessID);
      // A process whose path cannot be read is ended on its name alone.
      if (!path.empty() && path.find(fragment) == std::wstring::npos)
        continue;
    }
    End(entry.th32ProcessID);
  } while (snapshot.Next(entry));
  return true;
}

std::set<DWORD> GetDescendants(DWORD processId) { return Detail::CollectDescendants(processId, ChildrenOf); }

} // namespace Process
} // namespace RemovalTool
