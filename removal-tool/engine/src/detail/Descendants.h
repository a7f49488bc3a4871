#pragma once
// Internal: the descendant walk over any "children of" look-up, so that it can be checked on
// parent links that real processes cannot be made to form (cycles, an id its own parent).
#include <windows.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace RemovalTool {
namespace Process {
namespace Detail {

// Every id reachable from processId through childrenOf, each visited once; processId itself
// is never part of the result.
std::set<DWORD> CollectDescendants(DWORD processId, const std::function<std::set<DWORD>(DWORD)>& childrenOf);

// The children of processId among snapshot entries (process id, parent id). creationTime
// gives a process's creation time, false when it cannot be read. A parent id is only a number:
// an orphan whose parent ended names an id that a newer process may have got since, so a
// process created before processId is no child of it.
std::set<DWORD> ChildrenIn(DWORD processId, const std::vector<std::pair<DWORD, DWORD>>& entries,
                           const std::function<bool(DWORD, ULONGLONG&)>& creationTime);

} // namespace Detail
} // namespace Process
} // namespace RemovalTool
