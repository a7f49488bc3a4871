#pragma once
// What this test program has logged, read back from its log files. The first call gives the
// process a Trace-level logger into a temporary folder of its own (a program that reads its
// log this way uses no other logger). Needs the log library.
#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "TestSupport/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace TestSupport {

// Everything logged so far, the files' contents one after the other.
inline std::string ProcessLogText() {
  // Made before the logger: the log file is closed at exit before this folder goes.
  struct Folder {
    TempFolder temp{L"process-logs"};
    ~Folder() { Log::LoggerHolder::Instance().Set(nullptr); }
  };
  static Folder folder;
  // Files large enough that a test's statements never rotate into a new one.
  static const bool started = [] {
    Log::LoggerHolder::Instance().Set(
        std::make_shared<Log::Logger>(folder.temp.Path(), Log::Level::Trace, 0x6400000u, 50u));
    return true;
  }();
  (void)started;
  std::string text;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.temp.Path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

} // namespace TestSupport
