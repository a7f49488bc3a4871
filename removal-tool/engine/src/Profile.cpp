/*
 * Adds up elapsed time and call counts for each label while profiling is on. A ProfileScope notes
 * the time when it is built and adds the difference to the shared totals when it is destroyed;
 * TakeProfile hands the totals over and leaves them empty.
 */
#include "detail/Profile.h"

#include <windows.h>

namespace RemovalTool {
namespace Detail {

namespace {

bool enabled = false;
std::map<std::string, ProfileEntry> gathered;

long long Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double Frequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart);
}

} // namespace

void EnableProfile(bool on) { enabled = on; }

std::map<std::string, ProfileEntry> TakeProfile() {
  std::map<std::string, ProfileEntry> taken;
  taken.swap(gathered);
  return taken;
}

// A null label marks a scope begun while profiling was off; it records nothing even if profiling
// is switched on before it ends.
ProfileScope::ProfileScope(const char* label) : label_(enabled ? label : nullptr), start_(enabled ? Now() : 0) {}

ProfileScope::~ProfileScope() {
  if (label_ == nullptr)
    return;
  static const double frequency = Frequency();
  ProfileEntry& entry = gathered[label_];
  entry.milliseconds += static_cast<double>(Now() - start_) * 1000.0 / frequency;
  ++entry.calls;
}

} // namespace Detail
} // namespace RemovalTool
