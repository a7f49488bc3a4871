// Numbers for the fuzz tests, as pages and pictures write them; without Windows, so that the
// host's sanitizer build takes them too.
#pragma once

#include <random>
#include <string>

namespace Fuzz {

// Numbers at and beyond the edges layout and painting must survive, as CSS writes them.
inline std::string ExtremeNumber(std::mt19937& r) {
  static const char* const numbers[] = {
      "0",     "-0",     "1",      "-1",     "0.5",   "2",      "7",         "16",      "100",    "-100",
      "1e-30", "-1e-30", "0.0001", "1e9",    "-1e9",  "1e30",   "-1e30",     "3.4e38",  "-3.4e38", "1e39",
      "1e308", "1e-400", "65535",  "65536",  "2147483647", "2147483648", "-2147483649", "4294967296", "33554432",
      "nan",   "NaN",    "inf",    "-inf",   "infinity", "1e",    ".",       "-",       "+.e1",   "--1",
      "1.5.5", "0x10",   "1e+",    "00000000000000000000000000000000000000001", "9999999999999999999999999999"};
  const std::size_t n = sizeof(numbers) / sizeof(numbers[0]);
  switch (r() % 4) {
    case 0: return numbers[r() % n];
    case 1: return std::to_string(static_cast<int>(r() % 400) - 100);
    case 2: return std::to_string(static_cast<int>(r() % 2000)) + "." + std::to_string(r() % 100);
    default: {
      // A power of ten anywhere from tiny to beyond float.
      const int exponent = static_cast<int>(r() % 90) - 45;
      return std::string(r() % 3 == 0 ? "-" : "") + std::to_string(1 + r() % 9) + "e" + std::to_string(exponent);
    }
  }
}

}  // namespace Fuzz
