// Removal of real files and folders under Wine, and the lines the failures log.
#include "Support/FileSystem.h"

#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogLines.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test process logs into a folder of its own, removed at exit after the log file
// has been closed.
std::wstring logsFolder;

// Runs as an exit handler, so failures go to an error code instead of being thrown.
void RemoveLogsFolder() {
  std::error_code ec;
  std::filesystem::remove_all(logsFolder, ec);
}

// Installs one logger for the whole process before the first test. Registration happens during
// static initialisation, and GoogleTest takes ownership of the object. All tests therefore share
// one growing log and have to compare against a count taken beforehand.
class ProcessLogger : public ::testing::Environment {
public:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    logsFolder = std::wstring(temp) + L"tessary-support-logs-" + std::to_wstring(GetCurrentProcessId());
    std::atexit(&RemoveLogsFolder);  // before the logger, so it runs after the logger's end
    Log::LoggerHolder::Instance().Set(std::make_shared<Log::Logger>(logsFolder, Log::Level::Trace, 0x1400000u, 50u));
  }
};
::testing::Environment* const processLogger = ::testing::AddGlobalTestEnvironment(new ProcessLogger);

// The statements' texts logged so far ("[Support][function][line]: message").
std::vector<std::string> LoggedTexts() {
  // Reads every log file again on each call. Files come sorted by name, so the last text is the
  // newest only as long as name order follows the order of writing.
  std::vector<std::string> texts;
  for (const std::wstring& name : TestSupport::ListFiles(logsFolder)) {
    for (const std::string& line : TestSupport::SplitCrlfLines(TestSupport::ReadFileBytes(logsFolder + L"\\" + name))) {
      TestSupport::LogLine fields;
      EXPECT_TRUE(TestSupport::ParseLogLine(line, fields)) << line;
      texts.push_back(fields.text);
    }
  }
  return texts;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }  // ASCII paths

// The one line logged since 'before' lines: "[Support][<function>][<line>]: <message>".
void ExpectOneFailureLine(size_t before, const std::string& function, const std::string& message) {
  // The ASSERT macros leave only this function, not the calling test, which goes on with its next
  // statement.
  const std::vector<std::string> texts = LoggedTexts();
  ASSERT_EQ(before + 1, texts.size());
  const std::string& text = texts.back();
  // For function F the text must start with "[Support][F][", then have a line number up to "]: ",
  // then exactly the message. Only the presence of a digit is checked in the number, so moving the
  // logging statement does not break the tests.
  const std::string head = "[Support][" + function + "][";
  ASSERT_EQ(0u, text.rfind(head, 0)) << text;
  const std::string::size_type close = text.find("]: ", head.size());
  ASSERT_NE(std::string::npos, close) << text;
  EXPECT_NE(std::string::npos, text.substr(head.size(), close - head.size()).find_first_of("0123456789"));
  EXPECT_EQ(message, text.substr(close + 3));
}

// Something that keeps an entry from going for as long as it lives.
class Hold {
public:
  // Virtual because the holds are destroyed through a pointer to this base, and their destructors
  // are what release the entry.
  virtual ~Hold() = default;
};

// A file held open without FILE_SHARE_DELETE.
class OpenFile : public Hold {
public:
  // Deleting needs an open with delete access, which Windows refuses with a sharing violation
  // while this handle shares reading only.
  explicit OpenFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {
    EXPECT_NE(INVALID_HANDLE_VALUE, handle_);
  }
  ~OpenFile() override { CloseHandle(handle_); }

private:
  HANDLE handle_;
};

// A read-only file; writable again at the end so that the temporary folder can go.
class ReadOnly : public Hold {
public:
  explicit ReadOnly(const std::wstring& path) : path_(path) {
    EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // Must run before the temporary folder is cleaned up, so a test has to declare its hold after
  // its TempFolder; locals are destroyed in reverse order.
  ~ReadOnly() override { SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL); }

private:
  std::wstring path_;
};

// A copy of the waiter program at 'path', running.
class Running : public Hold {
public:
  explicit Running(const std::wstring& path) {
    EXPECT_TRUE(CopyFileW(TestSupport::FixturePath(L"foundation-waiter.exe").c_str(), path.c_str(), FALSE));
    // CreateProcessW may write to its command line, so it gets a mutable string. The quotes keep a
    // path with spaces in one piece, as no separate application name is passed.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    EXPECT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
  }
  ~Running() override {
    if (pi_.hProcess) {
      TerminateProcess(pi_.hProcess, 0);
      // TerminateProcess only starts the termination. Until the process has ended its program file
      // cannot be deleted, so the wait, at most ten seconds, lets the temporary folder go.
      WaitForSingleObject(pi_.hProcess, 10000);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
  }

private:
  // Zeroed so that the destructor finds a null process handle and does nothing when the start
  // failed.
  PROCESS_INFORMATION pi_{};
};

TEST(Remove, TakesAnAbsentPathAsRemovedAndRemovesFilesAndEmptyFolders) {
  TestSupport::TempFolder temp(L"remove");
  TestSupport::WriteFile(temp / L"file.txt", "x");
  ASSERT_TRUE(CreateDirectoryW((temp / L"empty").c_str(), nullptr));
  const size_t before = LoggedTexts().size();

  // The last two names are absent in different ways: one lacks the file, the other its parent
  // folder too. Both count as removed, because Remove returns true for a path that does not exist
  // before it tries anything.
  for (const wchar_t* name : {L"file.txt", L"empty", L"missing.txt", L"missing\\below.txt"}) {
    EXPECT_TRUE(Support::FileSystem::Remove(temp / name)) << Narrow(name);
    EXPECT_FALSE(TestSupport::Exists(temp / name)) << Narrow(name);
  }
  EXPECT_EQ(before, LoggedTexts().size()) << "nothing to log";
}

// One way to make an entry undeletable. The entry stays blocked only while the object returned by
// 'make' lives, and 'code' is the Windows error the removal has to log.
struct FailureCase {
  const char* what;
  std::function<std::unique_ptr<Hold>(const std::wstring& path)> make;  // makes the entry at path
  int code;
};

// The returned hold blocks nothing. The cases below drop it and use the function only to write the
// file, which must happen before the file is made read-only or opened.
std::unique_ptr<Hold> MakeFile(const std::wstring& path) {
  TestSupport::WriteFile(path, "content");
  return std::make_unique<Hold>();
}

const FailureCase EntriesThatStay[] = {
    {"read-only file", [](const std::wstring& p) { MakeFile(p); return std::make_unique<ReadOnly>(p); },
     ERROR_ACCESS_DENIED},
    {"file open without delete sharing", [](const std::wstring& p) { MakeFile(p); return std::make_unique<OpenFile>(p); },
     ERROR_SHARING_VIOLATION},
    {"running program", [](const std::wstring& p) { return std::make_unique<Running>(p); }, ERROR_ACCESS_DENIED},
};

TEST(Remove, LogsTheWindowsCodeOfAFailureAndLeavesTheEntry) {
  for (const FailureCase& c : EntriesThatStay) {
    SCOPED_TRACE(c.what);
    TestSupport::TempFolder temp(L"remove-fails");
    const std::wstring path = temp / L"entry.exe";
    const std::unique_ptr<Hold> hold = c.make(path);
    // Counted after the entry is set up, so that only lines from the removal itself are compared.
    const size_t before = LoggedTexts().size();

    EXPECT_FALSE(Support::FileSystem::Remove(path));
    EXPECT_TRUE(TestSupport::Exists(path));
    ExpectOneFailureLine(before, "Support::FileSystem::Remove",
                         "cannot remove file error code = " + std::to_string(c.code) + " path = " + Narrow(path));
  }
}

TEST(Remove, LeavesAFolderThatIsNotEmpty) {
  TestSupport::TempFolder temp(L"remove-folder");
  TestSupport::WriteFile(temp / L"folder\\file.txt", "x");
  const size_t before = LoggedTexts().size();
  EXPECT_FALSE(Support::FileSystem::Remove(temp / L"folder"));
  EXPECT_TRUE(TestSupport::Exists(temp / L"folder\\file.txt"));
  const std::vector<std::string> texts = LoggedTexts();
  ASSERT_EQ(before + 1, texts.size());
  EXPECT_NE(std::string::npos, texts.back().find("]: cannot remove file error code = "));
  // The space after the zero makes this match the whole number. The test asks only for some
  // nonzero code, not a particular one.
  EXPECT_EQ(std::string::npos, texts.back().find("error code = 0 "));
}

TEST(RemoveAll, RemovesATreeOrAFileAndTakesAnAbsentPathAsRemoved) {
  TestSupport::TempFolder temp(L"removeall");
  for (const wchar_t* file : {L"tree\\a.txt", L"tree\\sub\\b.txt", L"tree\\sub\\deeper\\c.txt", L"single.txt"})
    TestSupport::WriteFile(temp / file, "x");
  ASSERT_TRUE(CreateDirectoryW((temp / L"tree\\empty").c_str(), nullptr));
  const size_t before = LoggedTexts().size();

  // Covers a nested tree with an empty subfolder, a single file, and two absent paths that return
  // early as already removed.
  for (const wchar_t* name : {L"tree", L"single.txt", L"missing", L"missing\\below"}) {
    EXPECT_TRUE(Support::FileSystem::RemoveAll(temp / name)) << Narrow(name);
    EXPECT_FALSE(TestSupport::Exists(temp / name)) << Narrow(name);
  }
  EXPECT_EQ(before, LoggedTexts().size()) << "nothing to log";
}

// The blocked entry also makes its folder "stays" and then the tree fail as not empty. RemoveTree
// keeps only the first error, so the line logged for the tree carries the entry's own code, not
// that of the folders above it.
TEST(RemoveAll, GoesOnPastAnEntryThatStaysAndLogsItsCode) {
  for (const FailureCase& c : EntriesThatStay) {
    SCOPED_TRACE(c.what);
    TestSupport::TempFolder temp(L"removeall-fails");
    const std::wstring tree = temp / L"tree";
    const wchar_t* others[] = {L"a.txt", L"sub\\b.txt", L"sub\\inner\\c.txt", L"stays\\d.txt", L"z.txt"};
    // These files come first because writing stays\d.txt also makes the folder the blocked entry
    // goes into; CopyFileW, used for the running program, does not create folders.
    for (const wchar_t* other : others)
      TestSupport::WriteFile(tree + L"\\" + other, "x");
    const std::wstring stays = tree + L"\\stays\\entry.exe";
    const std::unique_ptr<Hold> hold = c.make(stays);
    const size_t before = LoggedTexts().size();

    EXPECT_FALSE(Support::FileSystem::RemoveAll(tree));
    EXPECT_TRUE(TestSupport::Exists(stays));
    for (const wchar_t* other : others)
      EXPECT_FALSE(TestSupport::Exists(tree + L"\\" + other)) << Narrow(other);
    // A folder without a blocked entry goes completely, even though its parent has to stay.
    EXPECT_FALSE(TestSupport::Exists(tree + L"\\sub"));
    ExpectOneFailureLine(before, "Support::FileSystem::RemoveAll",
                         "cannot remove folder error code = " + std::to_string(c.code) + " path = " + Narrow(tree));
  }
}

// Follows the path rules of std::filesystem rather than joining strings: a separator is added only
// where one is lacking, an empty first piece adds none, and a second piece with its own drive
// replaces the first entirely, as D:\other\file.txt does.
TEST(Combine, AppendsTheSecondPieceAsAPath) {
  const struct {
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* combined;
  } cases[] = {
      {L"C:\\logs", L"file.txt", L"C:\\logs\\file.txt"},
      {L"C:\\logs\\", L"file.txt", L"C:\\logs\\file.txt"},
      {L"C:\\logs", L"sub\\file.txt", L"C:\\logs\\sub\\file.txt"},
      {L"C:\\logs", L"D:\\other\\file.txt", L"D:\\other\\file.txt"},
      {L"", L"file.txt", L"file.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.combined, Support::FileSystem::Combine(c.first, c.second)) << Narrow(c.first) << " + " << Narrow(c.second);
}

} // namespace
