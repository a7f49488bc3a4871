// The log set-up of the start, in a process of its own.
#include "StartUp.h"

#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "Log/Statement.h"
#include "TestSupport/Traces.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>

namespace {

// Collects the full paths of the folders directly below the temp folder whose names end in
// "_logs".
std::set<std::wstring> LogsFolders() {
  std::set<std::wstring> folders;
  for (const auto& entry : std::filesystem::directory_iterator(TestSupport::TempPath())) {
    const std::wstring name = entry.path().filename().wstring();
    // The length test comes first because size() - 5 would wrap around for a shorter name; a
    // folder named just "_logs" is left out too.
    if (entry.is_directory() && name.size() > 5 && name.compare(name.size() - 5, 5, L"_logs") == 0)
      folders.insert(entry.path().wstring());
  }
  return folders;
}

TEST(StartUp, TheBuiltInLevelIsInfo) { EXPECT_EQ(Log::Level::Info, GetLogLevel()); }

// A new, empty logs folder at once; the first file only with the first Info record.
TEST(StartUp, TheLoggerWritesIntoANewLogsFolderFromTheFirstInfoRecordOn) {
  // Taken before InitLogger, so folders left by earlier runs are not counted as new.
  const std::set<std::wstring> before = LogsFolders();
  InitLogger();
  const std::shared_ptr<Log::Logger> logger = Log::LoggerHolder::Instance().Get();
  ASSERT_TRUE(logger);
  EXPECT_EQ(Log::Level::Info, logger->MinimumLevel());
  std::set<std::wstring> made;
  for (const std::wstring& folder : LogsFolders())
    if (!before.count(folder))
      made.insert(folder);
  // An assertion that ends the test, because the next line dereferences made.begin().
  ASSERT_EQ(1u, made.size());
  const std::filesystem::path folder = *made.begin();
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Trace lies below the Info minimum, so the folder must still be empty afterwards.
  LOG_TRACE(L"RemovalTool", L"not written");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  LOG_INFO(L"RemovalTool", L"first record");
  EXPECT_FALSE(std::filesystem::is_empty(folder));
}

} // namespace
