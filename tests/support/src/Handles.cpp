#include "TestSupport/Handles.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace TestSupport {

namespace {

// Handle values are given out lowest free slot first, so a test process's handles lie well
// below this; each probe is a round trip to the server.
constexpr ULONG_PTR HighestProbedValue = 4 * 4096;

// The kind's name of one open handle, or empty.
std::wstring KindOf(HANDLE handle) {
  // PUBLIC_OBJECT_TYPE_INFORMATION starts with the name; the buffer takes the rest.
  alignas(8) unsigned char buffer[1024];
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof buffer, &length) != 0)
    return std::wstring();
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

} // namespace

long CountOwnHandles(std::initializer_list<const wchar_t*> kinds) {
  // A handle of each kind asked for proves that kinds can be read at all.
  const HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const bool readable = probe && KindOf(probe) == L"Event";
  if (probe)
    CloseHandle(probe);
  if (!readable)
    return -1;
  long count = 0;
  for (ULONG_PTR value = 4; value <= HighestProbedValue; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!GetHandleInformation(handle, &flags))
      continue;
    const std::wstring kind = KindOf(handle);
    for (const wchar_t* wanted : kinds)
      if (kind == wanted) {
        ++count;
        break;
      }
  }
  return count;
}

} // namespace TestSupport
