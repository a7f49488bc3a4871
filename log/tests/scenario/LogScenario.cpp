// Makes the process logger the way a scenario asks, logs, and writes what it observed
// into a report file ("key=value" lines) for the test that started it:
//   log-scenario.exe <scenario> <logs folder> <report file>
#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "Log/Statement.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Plain storage: the exit-time check writes after static objects may be gone.
wchar_t reportPath[MAX_PATH * 2];
wchar_t logsFolder[MAX_PATH * 2];

// Opens and closes the file for each line, so earlier lines survive a later crash. A failure to
// open is silent here and shows in the test as a missing key.
void Report(const char* key, const std::string& value) {
  const HANDLE file = CreateFileW(reportPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  const std::string line = std::string(key) + "=" + value + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

void Report(const char* key, long long value) { Report(key, std::to_string(value)); }

// The holder gets its own reference, so a caller that drops the result leaves the logger to the
// holder.
std::shared_ptr<Log::Logger> MakeLogger(const std::wstring& folder, Log::Level::Enum level, unsigned sizeLimit) {
  auto logger = std::make_shared<Log::Logger>(folder, level, sizeLimit, 50u);
  Log::LoggerHolder::Instance().Set(logger);
  return logger;
}

int CountFiles(const std::wstring& folder) {
  int count = 0;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return 0;
  do {
    // Leaves out folders, among them the . and .. entries.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ++count;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return count;
}

// The application's logger: level Info, 20 MiB, 50 files.
int AppScenario() {
  auto logger = std::make_shared<Log::Logger>(logsFolder, Log::Level::Info, 0x1400000u, 50u);
  Log::LoggerHolder::Instance().Set(logger);
  // Drops the local reference, so that the logger's life depends on the holder and not on this
  // function.
  logger.reset();
  Report("pid", GetCurrentProcessId());
  Report("tid", GetCurrentThreadId());

  int evaluated = 0;
  auto count = [&] { return ++evaluated; };
  // count() raises 'evaluated' if a filtered statement builds its message after all; -1 lies below
  // the lowest level.
  LOG_TRACE(L"Scenario", L"trace " << count());
  LOG_DEBUG(L"Scenario", L"debug " << count());
  LOG_STATEMENT(static_cast<Log::Level::Enum>(-1), L"Scenario", L"below " << count());
  Report("evaluatedBelowMinimum", evaluated);

  // Reports the number of the next line, so nothing may come between such a Report and its
  // statement, not even a comment.
  Report("infoLine", __LINE__ + 1);
  LOG_INFO(L"Scenario", L"started " << 42 << L" " << std::string("narrow"));
  Report("warningLine", __LINE__ + 1);
  LOG_WARNING(L"Scenario", L"odd");
  // The record mixes wide literals, UTF-8 bytes in a std::string and a character that takes a
  // surrogate pair in UTF-16.
  Report("errorLine", __LINE__ + 1);
  LOG_ERROR(L"Scenario", L"Ошибка 错误 \u00fc " << std::string("\xce\xbd\xce\xb1\xce\xb9") << L" \U0001F600");
  LOG_STATEMENT(Log::Level::Fatal, L"Scenario", L"fatal");
  LOG_STATEMENT(static_cast<Log::Level::Enum>(7), L"Scenario", L"seven");
  return 0;
}

int TraceOnlyScenario() {
  MakeLogger(logsFolder, Log::Level::Info, 0x1400000u);
  LOG_TRACE(L"Scenario", L"trace");
  LOG_DEBUG(L"Scenario", L"debug");
  return 0;
}

// LoggerTest repeats both numbers and has to change with them.
constexpr int ThreadCount = 8;
constexpr int RecordsPerThread = 300;

int ThreadsScenario() {
  MakeLogger(logsFolder, Log::Level::Trace, 0x1400000u);
  // Long lines of several-byte characters: a line written in pieces would show.
  const std::wstring filler(120, L'\u0436');
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element without a lock and
  // nothing is reallocated.
  std::vector<unsigned long> threadIds(ThreadCount);
  for (int t = 0; t < ThreadCount; ++t) {
    // t is captured by value because the loop goes on changing it. The references stay valid
    // because the threads are joined before the function returns.
    threads.emplace_back([t, &filler, &threadIds] {
      threadIds[t] = GetCurrentThreadId();
      for (int i = 0; i < RecordsPerThread; ++i)
        LOG_INFO(L"Scenario", L"thread " << t << L" record " << i << L" " << filler);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < ThreadCount; ++t)
    Report(("tid" + std::to_string(t)).c_str(), threadIds[t]);
  return 0;
}

// Records of about 1130 bytes against a limit of 2500: two records per file.
int RotationScenario() {
  MakeLogger(logsFolder, Log::Level::Trace, 2500u);
  const std::wstring text(1000, L'x');
  for (int i = 1; i <= 9; ++i) {
    LOG_TRACE(L"Scenario", L"record " << i << L" " << text);
    Report(("filesAfter" + std::to_string(i)).c_str(), CountFiles(logsFolder));
  }
  return 0;
}

int UnwritableScenario() {
  MakeLogger(logsFolder, Log::Level::Info, 0x1400000u);
  // Works because no record has opened a file yet. With the folder gone, the next record has
  // nowhere to be written.
  Report("folderRemoved", RemoveDirectoryW(logsFolder) ? 1 : 0);
  LOG_ERROR(L"Scenario", L"lost");
  Report("returned", 1);
  Report("folderCreated", CreateDirectoryW(logsFolder, nullptr) ? 1 : 0);
  LOG_ERROR(L"Scenario", L"kept");
  return 0;
}

std::weak_ptr<Log::Logger> replaced;

// Runs as an operand while the LOG_ERROR in ReplaceScenario is being built. Emptying the holder at
// that moment leaves the statement's own copy as the one thing that can keep the logger alive.
int ReplaceDuringStatement() {
  Log::LoggerHolder::Instance().Set(nullptr);
  Report("heldByStatement", replaced.expired() ? 0 : 1);
  return 1;
}

int ReplaceScenario() {
  const std::wstring folder(logsFolder);
  // The returned reference goes at the end of the line, so the weak_ptr watches a logger that only
  // the holder owns until 'copy' joins it.
  std::weak_ptr<Log::Logger> first = MakeLogger(folder + L"\\first", Log::Level::Trace, 0x1400000u);
  std::shared_ptr<Log::Logger> copy = Log::LoggerHolder::Instance().Get();
  // Set drops the holder's reference to the first logger, which leaves 'copy' as its owner.
  replaced = MakeLogger(folder + L"\\second", Log::Level::Trace, 0x1400000u);
  Report("heldByCopy", first.expired() ? 0 : 1);
  copy.reset();
  Report("afterCopyReleased", first.expired() ? 0 : 1);

  LOG_ERROR(L"Scenario", L"replaced " << ReplaceDuringStatement());
  Report("afterStatement", replaced.expired() ? 0 : 1);
  return 0;
}

// Registered before the holder exists, so the C runtime runs it after the holder's end.
void AfterExitCheck() {
  // Instance() is expected to go on giving the same object, now empty, so that the statement below
  // evaluates nothing.
  Log::LoggerHolder& holder = Log::LoggerHolder::Instance();
  Report("emptyAfterExit", holder.Get() ? 0 : 1);
  int evaluated = 0;
  LOG_ERROR(L"Scenario", L"after exit " << ++evaluated);
  Report("evaluatedAfterExit", evaluated);
  Report("sameHolder", &Log::LoggerHolder::Instance() == &holder ? 1 : 0);
}

int AfterExitScenario() {
  MakeLogger(logsFolder, Log::Level::Trace, 0x1400000u);
  LOG_ERROR(L"Scenario", L"before exit");
  return 0;
}

} // namespace

int main() {
  int argc = 0;
  // The arguments of main would be narrow, so the wide command line is split instead to keep paths
  // intact.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4)
    return 2;
  const std::wstring scenario = argv[1];
  // The static buffers start zeroed and the count leaves out the last element, so a path cut to
  // fit still ends in a null.
  wcsncpy(logsFolder, argv[2], sizeof logsFolder / sizeof logsFolder[0] - 1);
  wcsncpy(reportPath, argv[3], sizeof reportPath / sizeof reportPath[0] - 1);
  LocalFree(argv);

  if (scenario == L"after-exit") {
    // Exit handlers and static destructors run in reverse order of registration. Registered after
    // the first use of the holder, the check would run while the logger is still there.
    std::atexit(&AfterExitCheck);
    return AfterExitScenario();
  }
  const struct {
    const wchar_t* name;
    int (*run)();
  } scenarios[] = {
      {L"app", &AppScenario},           {L"trace-only", &TraceOnlyScenario}, {L"threads", &ThreadsScenario},
      {L"rotation", &RotationScenario}, {L"unwritable", &UnwritableScenario}, {L"replace", &ReplaceScenario},
  };
  for (const auto& s : scenarios) {
    if (scenario == s.name)
      return s.run();
  }
  // Like the 2 for wrong arguments, the 3 for an unknown scenario fails the tests' check for exit
  // code 0.
  return 3;
}
