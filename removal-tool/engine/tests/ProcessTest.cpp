#include "RemovalTool/Process.h"

#include "../src/detail/Descendants.h"

#include "TestSupport/Processes.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using TestSupport::ChildProcess;
using TestSupport::CopyFixture;
using TestSupport::StartProcess;

// Every process these tests start ends by itself after this, should a test fail half way.
const std::wstring Limit = L"--seconds 120";

// File names with this process's id: a name-wide termination must not reach the processes
// of tests running at the same time.
std::wstring ExeName(const std::wstring& stem) { return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L".exe"; }

ChildProcess StartCopy(const std::wstring& path, const std::wstring& arguments = Limit) {
  if (!CopyFixture(L"sleeper.exe", path))
    return ChildProcess();
  return StartProcess(path, arguments);
}

template <typename Work>
DWORD MillisecondsOf(Work work) {
  const ULONGLONG start = GetTickCount64();
  work();
  return static_cast<DWORD>(GetTickCount64() - start);
}

TEST(TerminateByName, EndsEveryProcessOfThatExactName) {
  TestSupport::TempFolder folder(L"byname");
  const std::wstring name = ExeName(L"tn");
  ChildProcess first = StartCopy(folder / (L"one\\" + name));
  ChildProcess second = StartCopy(folder / (L"two\\" + name));
  ChildProcess otherCase = StartCopy(folder / (L"three\\" + ExeName(L"TN")));
  ASSERT_TRUE(first.Started() && second.Started() && otherCase.Started());

  bool result = false;
  const DWORD elapsed = MillisecondsOf([&] { result = RemovalTool::Process::TerminateByName(name, L""); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(first.WaitForExit(5000));
  EXPECT_TRUE(second.WaitForExit(5000));
  EXPECT_TRUE(otherCase.IsRunning()) << "a name differing in letter case only was ended";
  EXPECT_GE(elapsed, 950u) << "each ended process is followed by a pause of 500 ms";

  // None of that name runs any more: still true, and no pause.
  const DWORD again = MillisecondsOf([&] { result = RemovalTool::Process::TerminateByName(name, L""); });
  EXPECT_TRUE(result);
  EXPECT_LT(again, 400u);
  EXPECT_TRUE(RemovalTool::Process::TerminateByName(L"", L""));
  EXPECT_TRUE(otherCase.IsRunning());
}

TEST(TerminateByName, WithAFolderEndsOnlyTheProcessesBelowIt) {
  TestSupport::TempFolder folder(L"byfolder");
  const std::wstring name = ExeName(L"tf");
  ChildProcess tools = StartCopy(folder / (L"Apps\\Tools\\" + name));
  ChildProcess tools2 = StartCopy(folder / (L"Apps\\Tools2\\" + name));
  ASSERT_TRUE(tools.Started() && tools2.Started());

  // A process whose path cannot be read counts as below any folder: here a 64-bit program,
  // whose modules this 32-bit process cannot read, running as a copy of the same name.
  const std::wstring unreadablePath = folder / (L"Elsewhere\\" + name);
  CreateDirectoryW((folder / L"Elsewhere").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(L"C:\\windows\\sysnative\\ping.exe", unreadablePath.c_str(), FALSE));
  ChildProcess unreadable = StartProcess(unreadablePath, L"-n 120 127.0.0.1");
  ASSERT_TRUE(unreadable.IsRunning());
  ASSERT_EQ(L"", RemovalTool::Process::GetModulePath(unreadable.Id()));
  EXPECT_TRUE(RemovalTool::Process::TerminateByName(name, L"Unrelated"));
  EXPECT_TRUE(unreadable.WaitForExit(5000));
  EXPECT_TRUE(tools.IsRunning() && tools2.IsRunning());

  struct Step {
    const wchar_t* folder;
    bool toolsRuns;
    bool tools2Runs;
  };
  // Whole folder names only, compared with letter case.
  for (const Step& step : {Step{L"tools", true, true}, Step{L"Tool", true, true}, Step{L"Apps\\Tool", true, true},
                           Step{L"Tools", false, true}, Step{L"Apps\\Tools2", false, false}}) {
    SCOPED_TRACE(std::string(step.folder, step.folder + wcslen(step.folder)));
    EXPECT_TRUE(RemovalTool::Process::TerminateByName(name, step.folder));
    if (!step.toolsRuns)
      tools.WaitForExit(5000);
    if (!step.tools2Runs)
      tools2.WaitForExit(5000);
    EXPECT_EQ(step.toolsRuns, tools.IsRunning());
    EXPECT_EQ(step.tools2Runs, tools2.IsRunning());
  }
}

TEST(Terminate, EndsARunningProcessAndRefusesAnIdThatDoesNotRun) {
  TestSupport::TempFolder folder(L"terminate");
  ChildProcess child = StartCopy(folder / ExeName(L"t"));
  ASSERT_TRUE(child.Started());

  bool result = false;
  const DWORD elapsed = MillisecondsOf([&] { result = RemovalTool::Process::Terminate(child.Id()); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(child.WaitForExit(5000));
  EXPECT_GE(elapsed, 450u);

  // The handle is still held, so the id is not reused meanwhile.
  const DWORD again = MillisecondsOf([&] { result = RemovalTool::Process::Terminate(child.Id()); });
  EXPECT_FALSE(result);
  EXPECT_LT(again, 400u);
}

TEST(ModulePath, FullPathOfARunningProgramElseEmpty) {
  TestSupport::TempFolder folder(L"modpath");
  const std::wstring path = folder / (L"Sub Folder\\" + ExeName(L"m"));
  ChildProcess child = StartCopy(path);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(path, RemovalTool::Process::GetModulePath(child.Id()));

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(self, RemovalTool::Process::GetModulePath(GetCurrentProcessId()));

  child.Kill();
  EXPECT_EQ(L"", RemovalTool::Process::GetModulePath(child.Id()));
}

TEST(Descendants, ChainAndLeaf) {
  TestSupport::TempFolder folder(L"chain");
  const std::wstring path = folder / ExeName(L"chain");
  ChildProcess a = StartCopy(path, L"--chain 2 " + Limit);
  ASSERT_TRUE(a.Started());

  // Under load, ids of ended processes come back quickly, and an orphan whose parent id is
  // the one A got counts as A's child too: look at the chain's own program only.
  auto chainOnly = [&path](const std::set<DWORD>& ids) {
    std::set<DWORD> ours;
    for (DWORD id : ids) {
      if (RemovalTool::Process::GetModulePath(id) == path)
        ours.insert(id);
    }
    return ours;
  };
  std::set<DWORD> below;
  const bool complete = TestSupport::WaitUntil(
      [&] {
        below = chainOnly(RemovalTool::Process::GetDescendants(a.Id()));
        return below.size() >= 2;
      },
      10000);
  // Whatever the outcome, leave nothing of the chain running, and nothing else touched.
  struct KillAll {
    const std::set<DWORD>& ids;
    ~KillAll() {
      for (DWORD id : ids)
        TestSupport::KillProcess(id);
    }
  } killAll{below};
  ASSERT_TRUE(complete) << "the chain did not appear";
  ASSERT_EQ(2u, below.size());

  // B has C below it, C has nothing; both run the chain's program.
  const DWORD b = *below.begin();
  const DWORD c = *below.rbegin();
  const std::set<DWORD> belowB = chainOnly(RemovalTool::Process::GetDescendants(b));
  const std::set<DWORD> belowC = chainOnly(RemovalTool::Process::GetDescendants(c));
  if (belowB.empty()) {
    EXPECT_EQ(std::set<DWORD>{b}, belowC);
  } else {
    EXPECT_EQ(std::set<DWORD>{c}, belowB);
    EXPECT_TRUE(belowC.empty());
  }
  EXPECT_EQ(0u, below.count(a.Id()));
}

// Parent links of real processes can form cycles (reused ids; the idle process is its own
// parent). The walk visits each id once and never lists the starting id.
TEST(Descendants, WalkEndsOnCycles) {
  using Links = std::map<DWORD, std::set<DWORD>>;
  struct Case {
    const char* label;
    Links children;
    DWORD start;
    std::set<DWORD> expected;
  };
  const Case cases[] = {
      {"no children", {{1, {}}}, 1, {}},
      {"chain", {{1, {2}}, {2, {3}}}, 1, {2, 3}},
      {"tree", {{1, {2, 5}}, {2, {3, 4}}, {5, {6}}}, 1, {2, 3, 4, 5, 6}},
      {"own parent", {{0, {0, 4}}, {4, {8}}}, 0, {4, 8}},
      {"cycle through the start", {{1, {2}}, {2, {3}}, {3, {1}}}, 1, {2, 3}},
      {"cycle below the start", {{1, {2}}, {2, {3}}, {3, {2, 4}}}, 1, {2, 3, 4}},
      {"start inside a cycle", {{1, {2}}, {2, {3}}, {3, {1}}}, 2, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::map<DWORD, int> asked;
    const std::set<DWORD> found = RemovalTool::Process::Detail::CollectDescendants(c.start, [&](DWORD id) {
      ++asked[id];
      const auto it = c.children.find(id);
      return it == c.children.end() ? std::set<DWORD>() : it->second;
    });
    EXPECT_EQ(c.expected, found);
    for (const auto& entry : asked)
      EXPECT_EQ(1, entry.second) << "id " << entry.first << " visited more than once";
  }
}

// A parent id names whatever process has that id now: an orphan of an ended parent looks like
// a child of the newer process that got the id. Only processes created after it are its own.
TEST(Descendants, OrphansOfAReusedParentIdAreNoChildren) {
  struct Case {
    const char* label;
    std::vector<std::pair<DWORD, DWORD>> entries; // process id, parent id
    std::map<DWORD, ULONGLONG> created;           // missing: the time cannot be read
    std::set<DWORD> expected;
  };
  const Case cases[] = {
      {"children created after the parent", {{10, 1}, {11, 1}, {12, 2}}, {{1, 100}, {10, 200}, {11, 300}}, {10, 11}},
      {"an orphan older than the id's new owner", {{10, 1}, {11, 1}}, {{1, 100}, {10, 50}, {11, 150}}, {11}},
      {"a child whose time cannot be read", {{10, 1}}, {{1, 100}}, {10}},
      {"a parent whose time cannot be read", {{10, 1}}, {{10, 50}}, {10}},
      {"the process as its own parent", {{1, 1}, {10, 1}}, {{1, 100}, {10, 200}}, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::set<DWORD> children =
        RemovalTool::Process::Detail::ChildrenIn(1, c.entries, [&c](DWORD id, ULONGLONG& time) {
          const auto it = c.created.find(id);
          if (it == c.created.end())
            return false;
          time = it->second;
          return true;
        });
    EXPECT_EQ(c.expected, children);
  }
}

} // namespace
