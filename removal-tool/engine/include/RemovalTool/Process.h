#pragma once
// Finding and ending processes. Nothing here throws or logs.
#include <windows.h>

#include <set>
#include <string>

namespace RemovalTool {
namespace Process {

std::wstring GetModulePath(DWORD processId);
bool Terminate(DWORD processId);
bool TerminateByName(const std::wstring& exeName, const std::wstring& folder);
std::set<DWORD> GetDescendants(DWORD processId);

} // namespace Process
} // namespace RemovalTool
