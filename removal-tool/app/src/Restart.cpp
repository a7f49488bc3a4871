/*
 * Restarts Windows, first switching on SeShutdownPrivilege in the process's own token, because a
 * token normally holds that privilege disabled and ExitWindowsEx needs it enabled.
 */
#include "Restart.h"

#include "WinCommon/Handles.h"

#include <windows.h>

void RestartComputer() {
  WinCommon::KernelHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Put())) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
  }
  ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}
