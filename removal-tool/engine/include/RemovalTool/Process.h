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

// When ending a process is followed by the 500 ms pause: always, or only when it could be
// opened for ending.
enum class PauseWhen { Always, Opened };
// Opens the process for ending, terminates it with exit code 0, pauses, closes it.
void EndProcess(DWORD processId, PauseWhen pause);

} // namespace Process
} // namespace RemovalTool
