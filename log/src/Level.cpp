/*
 * Converts levels to their printed names and configuration names back to levels, using two tables
 * indexed by the enum value.
 */
#include "Log/Level.h"

namespace Log {
namespace Level {
namespace {
const char* const Printed[] = {"trace", "debug", "info", "warning", "error", "fatal"};
const char* const Names[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};
} // namespace

std::string ToString(Enum level) {
  const int value = static_cast<int>(level);
  if (value >= Trace && value <= Fatal)
    return Printed[value];
  return std::to_string(value);
}

bool FromName(const std::string& name, Enum& level) {
  // Case matters, so "trace" is refused; on failure the caller's level stays unchanged.
  for (int i = Trace; i <= Fatal; ++i) {
    if (name == Names[i]) {
      level = static_cast<Enum>(i);
      return true;
    }
  }
  return false;
}

} // namespace Level
} // namespace Log
