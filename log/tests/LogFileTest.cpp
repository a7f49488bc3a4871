// The log file's naming, line ends, rotation and collection, on real files.
#include "LogFile.h"

#include "Log/Logger.h"

#include "TestSupport/Files.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Log::Detail::CollectorLimits;
using Log::Detail::FileCollector;
using Log::Detail::LogFile;

constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();
// The fields are, in order, the total size in bytes, the free space to keep and the number of
// files. These values keep collection from deleting the few files a test writes.
const CollectorLimits KeepAll{NoLimit, 0, 1000};
const std::wstring Suffix = L"_app_pid=7.txt";

void Write(LogFile& log, const std::string& record) { log.Write(record.data(), record.size()); }

// Keeps the order ListFiles gives, so a comparison with expected contents also checks which file
// comes first.
std::vector<std::string> Contents(const std::wstring& folder) {
  std::vector<std::string> contents;
  for (const std::wstring& name : TestSupport::ListFiles(folder))
    contents.push_back(TestSupport::ReadFileBytes(folder + L"\\" + name));
  return contents;
}

TEST(LogFile, OpensTheFirstFileWithTheFirstRecordAndEndsLinesWithCrLf) {
  TestSupport::TempFolder temp(L"logfile-lines");
  const std::wstring folder = temp / L"not\\yet\\there";
  {
    LogFile log(FileCollector(folder, KeepAll), Suffix, 1000);
    EXPECT_TRUE(TestSupport::IsFolder(folder)) << "the collector makes the folder with its parents";
    EXPECT_TRUE(TestSupport::ListFiles(folder).empty());

    Write(log, "one");
    Write(log, "two\n");
    Write(log, "three\nfour");
    Write(log, "kept\r\n");
    Write(log, "\xd0\xb6\xe6\x97\xa5");
    // An empty record still gets a line end, which is the final bare CR LF in the expected
    // contents.
    Write(log, "");

    const std::vector<std::wstring> names = TestSupport::ListFiles(folder);
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(LogFile::IsLogFileName(names[0], Suffix)) << std::string(names[0].begin(), names[0].end());
    EXPECT_EQ(folder + L"\\" + names[0], log.CurrentPath());
  }
  const std::vector<std::string> contents = Contents(folder);
  ASSERT_EQ(1u, contents.size());
  // A lone LF becomes CR LF inside a record as well as at its end, a record that already ends its
  // line gets no second line end, and multi-byte UTF-8 passes through unchanged.
  EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour\r\nkept\r\n\xd0\xb6\xe6\x97\xa5\r\n\r\n", contents[0]);
}

// The name has to match as a whole, with six digits of microseconds, each separator in its place
// and nothing after the suffix, so pid=70 is not taken for pid=7.
TEST(LogFile, NamesAreTheOpeningTimeAndTheSuffix) {
  struct Case {
    const wchar_t* name;
    bool matches;
  } cases[] = {
      {L"2026.01.31_23.59.58.000123_app_pid=7.txt", true},
      {L"2026.01.31_23.59.58.000123_app_pid=70.txt", false},
      {L"2026.01.31_23.59.58.00012_app_pid=7.txt", false},
      {L"2026-01-31_23.59.58.000123_app_pid=7.txt", false},
      {L"2026.01.31_23.59.5a.000123_app_pid=7.txt", false},
      {L"2026.01.31_23.59.58.000123_other_pid=7.txt", false},
      {L"_app_pid=7.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.matches, LogFile::IsLogFileName(c.name, Suffix)) << std::string(c.name, c.name + wcslen(c.name));
}

// A file rotates when its size, the record and two bytes of line end would together be at least
// the limit. Four letters take 6 bytes: with limit 20 the fourth record would make 24, with 18 the
// third makes exactly 18, and with 11 the second makes 12, though it would fit without its line
// end. An oversized first record does not leave an empty file behind.
TEST(LogFile, RotatesBeforeARecordWouldBringTheFileToTheLimit) {
  struct Case {
    const char* what;
    std::uint64_t limit;
    std::vector<std::string> records;
    std::vector<std::string> files;
  } cases[] = {
      {"below the limit", 20, {"aaaa", "bbbb", "cccc", "dddd"}, {"aaaa\r\nbbbb\r\ncccc\r\n", "dddd\r\n"}},
      {"reaching it exactly", 18, {"aaaa", "bbbb", "cccc"}, {"aaaa\r\nbbbb\r\n", "cccc\r\n"}},
      {"the line end counts", 11, {"aaaa", "bbbb"}, {"aaaa\r\n", "bbbb\r\n"}},
      {"a record over the limit", 10, {"aaaaaaaaaaaa", "b", "c"}, {"aaaaaaaaaaaa\r\n", "b\r\nc\r\n"}},
      {"no room at all", 0, {"a", "b", "c"}, {"a\r\n", "b\r\n", "c\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempFolder temp(L"logfile-rotation");
    {
      LogFile log(FileCollector(temp.Path(), KeepAll), Suffix, c.limit);
      for (const std::string& record : c.records)
        Write(log, record);
    }
    // Names are times, so their order is the order of the files.
    EXPECT_EQ(c.files, Contents(temp.Path()));
  }
}

TEST(LogFile, TheEndCollectsTheOpenFileUnderTheSameLimits) {
  TestSupport::TempFolder temp(L"logfile-final");
  {
    LogFile log(FileCollector(temp.Path(), CollectorLimits{20, 0, 50}), Suffix, 20);
    for (const char* record : {"aaaa", "bbbb", "cccc", "dddd", "eeee"})
      Write(log, record);
    // The fourth record would have made 24 bytes, so the first file was closed at 18 and
    // collected. That is within the total of 20, and the open file is not counted yet.
    EXPECT_EQ(2u, TestSupport::ListFiles(temp.Path()).size());
  }
  // The destructor hands over the open file of 12 bytes: 18 + 12 = 30 exceeds 20, so the older
  // file goes.
  EXPECT_EQ(std::vector<std::string>{"dddd\r\neeee\r\n"}, Contents(temp.Path()));
}

TEST(LogFile, AFileThatCannotBeOpenedThrowsAndTheNextRecordTriesAgain) {
  TestSupport::TempFolder temp(L"logfile-unwritable");
  const std::wstring folder = temp / L"logs";
  LogFile log(FileCollector(folder, KeepAll), Suffix, 1000);
  // RemoveDirectoryW succeeds only on an empty folder, so this also shows that the constructor
  // opened no file.
  ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
  try {
    Write(log, "lost");
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, e.code().value());
  }
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  Write(log, "kept");
  // The failed record is not kept for later. The log is still open here, so a record has to be in
  // the file by the time Write returns.
  EXPECT_EQ(std::vector<std::string>{"kept\r\n"}, Contents(folder));
}

// Stores one file per size, in order, and returns which of them are left.
std::vector<int> StoreFiles(const std::wstring& folder, CollectorLimits limits, const std::vector<int>& sizes) {
  FileCollector collector(folder, limits);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::wstring path = folder + L"\\" + std::to_wstring(i) + L".txt";
    TestSupport::WriteFile(path, std::string(static_cast<size_t>(sizes[i]), 'x'));
    collector.Store(path);
  }
  std::vector<int> left;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (TestSupport::Exists(folder + L"\\" + std::to_wstring(i) + L".txt"))
      left.push_back(static_cast<int>(i));
  }
  return left;
}

// The newest file is spared whatever the limits say: with a total of 25, sizes 10, 10 and 30 lose
// both old files and keep the 30. A free-space minimum of NoLimit cannot be met, so each Store
// deletes all the older files. Four files of 10 reach 30 at the third and again at the fourth,
// which costs files 0 and 1.
TEST(FileCollector, DeletesTheOldestFilesWhileALimitIsExceeded) {
  struct Case {
    const char* what;
    CollectorLimits limits;
    std::vector<int> sizes;
    std::vector<int> left;
  } cases[] = {
      {"file count", {NoLimit, 0, 3}, {1, 1, 1, 1, 1}, {2, 3, 4}},
      {"one file at most", {NoLimit, 0, 1}, {1, 1, 1}, {2}},
      {"total size", {25, 0, 50}, {10, 10, 10, 10}, {2, 3}},
      {"total size reached, not exceeded", {20, 0, 50}, {10, 10}, {0, 1}},
      {"a new file over the total size stays", {25, 0, 50}, {10, 10, 30}, {2}},
      {"less free space than the minimum", {NoLimit, NoLimit, 50}, {1, 1, 1}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempFolder temp(L"collector");
    EXPECT_EQ(c.left, StoreFiles(temp.Path(), c.limits, c.sizes));
  }
}

TEST(FileCollector, PassesOverFilesItCannotDeleteAndForgetsFilesThatAreGone) {
  TestSupport::TempFolder temp(L"collector-locked");
  const std::wstring folder = temp.Path();
  FileCollector collector(folder, CollectorLimits{25, 0, 50});
  const std::wstring a = folder + L"\\a.txt", b = folder + L"\\b.txt", c = folder + L"\\c.txt", d = folder + L"\\d.txt";
  TestSupport::WriteFile(a, std::string(10, 'a'));
  TestSupport::WriteFile(b, std::string(10, 'b'));
  collector.Store(a);
  collector.Store(b);

  // Held open without FILE_SHARE_DELETE, a cannot go; b goes in its place.
  const HANDLE held = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  TestSupport::WriteFile(c, std::string(10, 'c'));
  // The total of 30 exceeds 25, and deleting b alone brings it back to 20. The collector has to go
  // on past a instead of stopping at it.
  collector.Store(c);
  CloseHandle(held);
  EXPECT_TRUE(TestSupport::Exists(a));
  EXPECT_FALSE(TestSupport::Exists(b));
  EXPECT_TRUE(TestSupport::Exists(c));

  // a is deleted by someone else: its size no longer counts, so c can stay beside d.
  ASSERT_TRUE(DeleteFileW(a.c_str()));
  TestSupport::WriteFile(d, std::string(10, 'd'));
  // Were a still counted, the total would be 30 and c would be deleted as the next oldest; without
  // it c and d make 20.
  collector.Store(d);
  EXPECT_TRUE(TestSupport::Exists(c));
  EXPECT_TRUE(TestSupport::Exists(d));
}

TEST(FileCollector, ScanTakesInEarlierFilesOfTheSameNameOnly) {
  TestSupport::TempFolder temp(L"collector-scan");
  const std::wstring earlier = temp / L"2020.01.01_00.00.00.000000_app_pid=7.txt";
  const std::wstring otherProgram = temp / L"2020.01.01_00.00.00.000000_other_pid=7.txt";
  const std::wstring notes = temp / L"notes.txt";
  for (const std::wstring& path : {earlier, otherProgram, notes})
    TestSupport::WriteFile(path, std::string(10, 'x'));
  {
    FileCollector collector(temp.Path(), CollectorLimits{20, 0, 50});
    // The filter sees the bare name. Files it turns down are neither counted nor deleted.
    collector.Scan([](const std::wstring& name) { return LogFile::IsLogFileName(name, Suffix); });
    EXPECT_EQ(1u, collector.Count());
    // The moved collector brings the scanned file along, so the end of the log weighs it against
    // the new file.
    LogFile log(std::move(collector), Suffix, 20);
    Write(log, "0123456789");
  }
  EXPECT_FALSE(TestSupport::Exists(earlier)) << "10 + 12 bytes exceed the total of 20";
  EXPECT_TRUE(TestSupport::Exists(otherProgram));
  EXPECT_TRUE(TestSupport::Exists(notes));
  EXPECT_EQ(3u, TestSupport::ListFiles(temp.Path()).size());
}

TEST(Logger, AFolderThatCannotBeMadeLeavesTheConstructorAsAnException) {
  TestSupport::TempFolder temp(L"logger-no-folder");
  TestSupport::WriteFile(temp / L"file", "x");
  // A regular file stands where a parent folder is needed, so the folder cannot be created.
  EXPECT_THROW(Log::Logger(temp / L"file\\logs", Log::Level::Trace, 1000, 5), std::exception);
}

} // namespace
