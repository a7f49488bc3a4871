// The process logger end to end. There is one logger per process and it sets up
// process-wide state, so each case runs log-scenario.exe, which makes the logger as the
// case asks and logs, and then reads back the files it wrote and the report it left.
#include "TestSupport/LogLines.h"

#include "TestSupport/Files.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using TestSupport::LogLine;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }  // ASCII only

// Local time as a log line writes it; 'roundUp' gives the last microsecond of the
// millisecond, for an upper bound.
std::string LocalTimeText(bool roundUp) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[40];
  // Fixed-width, zero-padded fields with the most significant first let the tests compare times as
  // plain strings. The microseconds of a log line fall between the 000 and 999 put after the
  // milliseconds.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u%s", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, roundUp ? "999" : "000");
  return text;
}

struct ScenarioRun {
  // Stays nonzero when the process cannot be started, so the caller's check of the exit code stops
  // the test.
  unsigned long exitCode = 0xFFFFFFFFul;
  unsigned long processId = 0;
  std::string before;  // local time before the start and after the end
  std::string after;
  // Reading with operator[] gives an empty string for a key that was not reported, so the
  // comparison fails instead of throwing. It needs a non-const run.
  std::map<std::string, std::string> report;
};

// Runs log-scenario.exe <scenario> <logs> <report> and waits for it.
ScenarioRun RunScenario(const std::wstring& scenario, const std::wstring& logs, const std::wstring& reportFile) {
  ScenarioRun run;
  // CreateProcessW may write into the command line, so it gets a mutable string.
  std::wstring commandLine = L"\"" + TestSupport::FixturePath(L"log-scenario.exe") + L"\" " + scenario + L" \"" +
                             logs + L"\" \"" + reportFile + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  run.before = LocalTimeText(false);
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start log-scenario.exe, error " << GetLastError();
    return run;
  }
  run.processId = pi.dwProcessId;
  // After two minutes the test fails but goes on. The exit code of a process still running is
  // STILL_ACTIVE (259), which the caller's check for 0 rejects too.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 120000));
  DWORD code = 0xFFFFFFFFul;
  GetExitCodeProcess(pi.hProcess, &code);
  run.exitCode = code;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  run.after = LocalTimeText(true);

  if (TestSupport::Exists(reportFile)) {
    const std::string content = TestSupport::ReadFileBytes(reportFile);
    std::string::size_type start = 0;
    while (start < content.size()) {
      std::string::size_type end = content.find('\n', start);
      if (end == std::string::npos)
        end = content.size();
      const std::string line = content.substr(start, end - start);
      // Splits at the first '=', so a value may hold more of them; a line without one is dropped.
      const std::string::size_type eq = line.find('=');
      if (eq != std::string::npos)
        run.report[line.substr(0, eq)] = line.substr(eq + 1);
      start = end + 1;
    }
  }
  return run;
}

// The lines of the only file in the folder, each parsed; fails when the layout differs.
std::vector<LogLine> ReadOnlyLogFile(const std::wstring& logs, std::wstring* name = nullptr) {
  const std::vector<std::wstring> files = TestSupport::ListFiles(logs);
  EXPECT_EQ(1u, files.size());
  // EXPECT_EQ goes on after a failure, so files[0] needs this guard.
  if (files.size() != 1)
    return {};
  if (name)
    *name = files[0];
  std::vector<LogLine> parsed;
  for (const std::string& line : TestSupport::SplitCrlfLines(TestSupport::ReadFileBytes(logs + L"\\" + files[0]))) {
    LogLine fields;
    EXPECT_TRUE(TestSupport::ParseLogLine(line, fields)) << line;
    // Added even when it did not parse, so the number of lines stays that of the file.
    parsed.push_back(fields);
  }
  return parsed;
}

// Start of each text in the app scenario: the statement's first argument, then the enclosing
// function as QualifiedFunctionName writes it. The line number follows.
const std::string AppFunction = "[Scenario][`anonymous-namespace'::AppScenario][";

TEST(AppLogger, WritesOneFileNamedAfterTheProgramInTheLineLayout) {
  TestSupport::TempFolder temp(L"log-app");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"app", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);

  std::wstring name;
  const std::vector<LogLine> lines = ReadOnlyLogFile(logs, &name);
  // The scenario makes eight statements; the three below Info leave no line.
  ASSERT_EQ(5u, lines.size());

  // "%Y.%m.%d_%H.%M.%S.%f_" + stem + "_pid=" + id + ".txt", local time of the opening.
  const std::string fileName = Narrow(name);
  const std::string suffix = "_log-scenario_pid=" + std::to_string(run.processId) + ".txt";
  // The opening time takes 26 characters: 10 for the date, an underscore, 8 for the time, a dot
  // and 6 for the microseconds.
  ASSERT_EQ(26 + suffix.size(), fileName.size()) << fileName;
  EXPECT_EQ(suffix, fileName.substr(26));
  std::string opened = fileName.substr(0, 26);
  ASSERT_TRUE(TestSupport::HasShape(opened, "dddd.dd.dd_dd.dd.dd.dddddd")) << fileName;
  // Brings the time in the name into the form of a line's time stamp, 2026.01.31_23.59.58.000123
  // to 2026-01-31 23:59:58.000123, so that both compare as strings.
  opened[4] = opened[7] = '-';
  opened[10] = ' ';
  opened[13] = opened[16] = ':';
  EXPECT_LE(lines[0].timeStamp, opened) << "the file is opened by the first record";
  EXPECT_LE(opened, run.after);

  const unsigned long threadId = std::stoul(run.report["tid"]);
  const std::string texts[] = {
      AppFunction + run.report["infoLine"] + "]: started 42 narrow",
      AppFunction + run.report["warningLine"] + "]: odd",
      AppFunction + run.report["errorLine"] + "]: \xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0 \xe9\x94\x99\xe8\xaf\xaf "
                                              "\xc3\xbc \xce\xbd\xce\xb1\xce\xb9 \xf0\x9f\x98\x80",
  };
  // Each time stamp has to lie between the previous one and the end of the run, beginning with the
  // time taken before the process started.
  std::string previous = run.before;
  for (const LogLine& line : lines) {
    EXPECT_EQ(run.processId, line.processId);
    EXPECT_EQ(threadId, line.threadId);
    EXPECT_LE(previous, line.timeStamp);
    EXPECT_LE(line.timeStamp, run.after);
    previous = line.timeStamp;
    EXPECT_EQ(0u, line.upTime.rfind("00:00:", 0)) << line.upTime;
    EXPECT_EQ(0u, line.text.rfind(AppFunction, 0)) << line.text;
  }
  // The report has no line numbers for the last two statements, so here their texts are checked
  // for the common start only.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(texts[i], lines[i].text);
}

TEST(AppLogger, WritesOnlyRecordsAtOrAboveInfoAndCountsOnlyThose) {
  TestSupport::TempFolder temp(L"log-levels");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"app", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);
  EXPECT_EQ("0", run.report["evaluatedBelowMinimum"]) << "a filtered statement built its message";

  const std::vector<LogLine> lines = ReadOnlyLogFile(logs);
  // Line ids run from 1 to 5 although three statements were filtered before them, so a filtered
  // statement uses up no id. Level 7 has no name and prints as its number. The error text is
  // compared in full by the test above, hence no text end.
  const struct {
    unsigned long lineId;
    const char* severity;
    const char* textEnd;
  } expected[] = {{1, "info", "started 42 narrow"}, {2, "warning", "odd"}, {3, "error", nullptr},
                  {4, "fatal", "]: fatal"},       {5, "7", "]: seven"}};
  ASSERT_EQ(sizeof expected / sizeof expected[0], lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(expected[i].lineId, lines[i].lineId);
    EXPECT_EQ(expected[i].severity, lines[i].severity);
    if (expected[i].textEnd) {
      const std::string end = expected[i].textEnd;
      ASSERT_GE(lines[i].text.size(), end.size());
      EXPECT_EQ(end, lines[i].text.substr(lines[i].text.size() - end.size()));
    }
  }
}

TEST(LogFolder, IsMadeWithItsParentsAndStaysEmptyWithoutARecordToWrite) {
  TestSupport::TempFolder temp(L"log-trace-only");
  const std::wstring logs = temp / L"missing\\parents\\logs";
  // This scenario logs below its Info level only: the folder is made, but no record comes to open
  // a file.
  const ScenarioRun run = RunScenario(L"trace-only", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);
  EXPECT_TRUE(TestSupport::IsFolder(logs));
  EXPECT_TRUE(TestSupport::ListFiles(logs).empty());
}

TEST(LogFile, ThreadsLoggingAtOnceLoseNoLineAndMixNone) {
  // Both have to equal ThreadCount and RecordsPerThread in the scenario, which is a separate
  // program.
  constexpr int threads = 8;
  constexpr int records = 300;
  TestSupport::TempFolder temp(L"log-threads");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"threads", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);

  const std::vector<LogLine> lines = ReadOnlyLogFile(logs);
  ASSERT_EQ(static_cast<size_t>(threads * records), lines.size());

  // The 120 wide characters the scenario sends, as 240 bytes of UTF-8.
  std::string filler;
  for (int i = 0; i < 120; ++i)
    filler += "\xd0\xb6";
  std::set<unsigned long> lineIds;
  std::vector<int> nextRecord(threads, 0);
  for (const LogLine& line : lines) {
    lineIds.insert(line.lineId);
    const std::string::size_type at = line.text.find("]: thread ");
    ASSERT_NE(std::string::npos, at) << line.text;
    int thread = -1;
    int record = -1;
    int consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 2. The blank
    // before it takes the space as well, so the filler starts exactly at 'at + consumed'.
    ASSERT_EQ(2, std::sscanf(line.text.c_str() + at, "]: thread %d record %d %n", &thread, &record, &consumed))
        << line.text;
    ASSERT_TRUE(thread >= 0 && thread < threads) << line.text;
    EXPECT_EQ(filler, line.text.substr(at + consumed)) << line.text;
    EXPECT_EQ(nextRecord[thread], record) << "records of one thread out of order";
    nextRecord[thread] = record + 1;
    EXPECT_EQ(run.report["tid" + std::to_string(thread)], std::to_string(line.threadId));
  }
  // 2400 different ids with 1 as the least and 2400 as the greatest leave no room for a gap or a
  // duplicate. The order of ids across threads is not checked.
  EXPECT_EQ(static_cast<size_t>(threads * records), lineIds.size());
  EXPECT_EQ(1u, *lineIds.begin());
  EXPECT_EQ(static_cast<unsigned long>(threads * records), *lineIds.rbegin());
}

TEST(LogFile, RotatesBeforeTheLimitAndTheExitCollectsTheLastFile) {
  TestSupport::TempFolder temp(L"log-rotation");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"rotation", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);

  // Two records fill a file; each rotation deletes every older collected file, so a closed
  // file and the open one are all there is.
  const char* filesAfter[] = {"1", "1", "2", "2", "2", "2", "2", "2", "2"};
  // Records 1 and 2 make about 2260 bytes; the third would pass 2500 and opens a second file. At
  // record 5 another full file is closed, the two full ones together exceed 2500 and the older
  // goes, so the count stays at 2.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(filesAfter[i], run.report["filesAfter" + std::to_string(i + 1)]) << "after record " << i + 1;

  // At exit the open file is collected too, and the full one before it goes.
  std::wstring name;
  const std::vector<LogLine> lines = ReadOnlyLogFile(logs, &name);
  ASSERT_EQ(1u, lines.size());
  // The closed files took records 1-2, 3-4, 5-6 and 7-8, which leaves the ninth alone in the last.
  // Its 1130 bytes and the 2260 of the file before exceed 2500.
  EXPECT_EQ(9u, lines[0].lineId);
  EXPECT_NE(std::string::npos, lines[0].text.find("]: record 9 xxx"));
  EXPECT_LT(TestSupport::ReadFileBytes(logs + L"\\" + name).size(), 2500u);
}

TEST(Statement, AFailingLogFileIsSwallowedAndTheNextRecordTriesAgain) {
  TestSupport::TempFolder temp(L"log-unwritable");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"unwritable", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);
  EXPECT_EQ("1", run.report["folderRemoved"]);
  // Reported right after the failing statement, so it is there only if that statement did not
  // throw.
  EXPECT_EQ("1", run.report["returned"]);
  EXPECT_EQ("1", run.report["folderCreated"]);

  const std::vector<LogLine> lines = ReadOnlyLogFile(logs);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("error", lines[0].severity);
  EXPECT_NE(std::string::npos, lines[0].text.find("]: kept"));
}

TEST(LoggerHolder, AReplacedLoggerEndsWithItsLastCopy) {
  TestSupport::TempFolder temp(L"log-replace");
  ScenarioRun run = RunScenario(L"replace", temp / L"logs", temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);
  // The scenario watches each logger through a weak_ptr: a copy taken from the holder outlives the
  // replacement, and releasing it ends the logger.
  EXPECT_EQ("1", run.report["heldByCopy"]);
  EXPECT_EQ("0", run.report["afterCopyReleased"]);
  EXPECT_EQ("1", run.report["heldByStatement"]) << "the statement's own copy keeps the logger";
  EXPECT_EQ("0", run.report["afterStatement"]);
}

TEST(LoggerHolder, InstanceAfterTheExitTimeDestructionIsEmpty) {
  TestSupport::TempFolder temp(L"log-after-exit");
  const std::wstring logs = temp / L"logs";
  ScenarioRun run = RunScenario(L"after-exit", logs, temp / L"report.txt");
  ASSERT_EQ(0u, run.exitCode);
  // These values come from an atexit handler, which runs after main has returned. With the holder
  // empty, the statement there builds no message.
  EXPECT_EQ("1", run.report["emptyAfterExit"]);
  EXPECT_EQ("0", run.report["evaluatedAfterExit"]);
  EXPECT_EQ("1", run.report["sameHolder"]);

  const std::vector<LogLine> lines = ReadOnlyLogFile(logs);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].text.find("]: before exit"));
}

} // namespace
