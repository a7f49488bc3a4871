// How much memory a step of a test took at its peak (each test runs as a process of its own).
#pragma once

#include <windows.h>
#include <psapi.h>

#include <functional>

namespace PeakMemory {

// How far above the working set before it a call took the process's peak working set, in MB;
// 0 when it stayed below the peak an earlier step had set. (Wine's peak commit is only its
// current one.)
inline double NewPeakMb(const std::function<void()>& f) {
  PROCESS_MEMORY_COUNTERS before{}, after{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  f();
  K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  if (after.PeakWorkingSetSize <= before.PeakWorkingSetSize) return 0;
  return static_cast<double>(after.PeakWorkingSetSize - before.WorkingSetSize) / (1024 * 1024);
}

}  // namespace PeakMemory
