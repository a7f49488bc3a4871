#pragma once
#include <string>

namespace Log {
namespace Level {

enum Enum {
  Trace = 0,
  Debug = 1,
  Info = 2,
  Warning = 3,
  Error = 4,
  Fatal = 5,
};

// "trace" to "fatal"; any other value as its decimal number.
std::string ToString(Enum level);

// Exact configuration name ("Trace" to "Fatal"); false for anything else.
bool FromName(const std::string& name, Enum& level);

} // namespace Level
} // namespace Log
