#pragma once
// Internal: the descendant walk over any "children of" look-up, so that it can be checked on
// parent links that real processes cannot be made to form (cycles, an id its own parent).
#include <windows.h>

#include <functional>
#include <set>

namespace RemovalTool {
namespace Process {
namespace Detail {

// Every id reachable from processId through childrenOf, each visited once; processId itself
// is never part of the result.
std::set<DWORD> CollectDescendants(DWORD processId, const std::function<std::set<DWORD>(DWORD)>& childrenOf);

} // namespace Detail
} // namespace Process
} // namespace RemovalTool
