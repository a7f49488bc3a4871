// The message application's uninstaller run by the removal: these tests write the
// application's real uninstall entry under HKCU and steer the uninstaller fixture through
// HKCU\Environment, both shared by every test of the prefix.
#include "RemovalTool/ExeInstaller.h"
#include "RemovalTool/ProductInfo.h"

#include "TestSupport/Handles.h"
#include "TestSupport/MessageApp.h"
#include "TestSupport/ProcessLog.h"
#include "TestSupport/TestSupport.h"
#include "WinCommon/Convert.h"

#include <windows.h>

#include "TestSupport/Processes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace MU = TestSupport::MessageUninstaller;

std::shared_ptr<RemovalTool::IProductInfo> MessageModule() {
  return RemovalTool::GetProductInfo(L"halverond-message", nullptr);
}

std::wstring Variable(const wchar_t* name) {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  return length && length < buffer.size() ? std::wstring(buffer.data(), length) : std::wstring();
}

// A variable of this process's own environment, restored when the object ends.
class ScopedVariable {
public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    had_ = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_.assign(buffer.data(), length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The current folder of this process, given back when the object ends; a test program
// started from a Unix folder has none it could go back to, and goes to the Windows folder.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(const std::wstring& folder) {
    std::vector<wchar_t> buffer(32768);
    old_.assign(buffer.data(), GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()));
    changed_ = SetCurrentDirectoryW(folder.c_str()) != FALSE;
  }
  ~ScopedCurrentFolder() {
    if (changed_ && !SetCurrentDirectoryW(old_.c_str())) {
      wchar_t windows[MAX_PATH] = {};
      GetWindowsDirectoryW(windows, MAX_PATH);
      SetCurrentDirectoryW(windows);
    }
  }
  bool Changed() const { return changed_; }

private:
  std::wstring old_;
  bool changed_ = false;
};

// Whether a logged line holds the statement "[RemovalTool][<function>][<line>]: <message>",
// the message whole or (start) only its beginning.
bool HasStatement(const std::string& logged, const std::string& function, const std::string& message,
                  bool start = false) {
  const std::string head = "[RemovalTool][" + function + "][";
  for (size_t at = logged.find(head); at != std::string::npos; at = logged.find(head, at + 1)) {
    size_t pos = at + head.size();
    const size_t digits = logged.find_first_not_of("0123456789", pos);
    if (digits == pos || digits == std::string::npos || logged.compare(digits, 3, "]: ") != 0)
      continue;
    pos = digits + 3;
    const size_t end = logged.find("\r\n", pos);
    if (end != std::string::npos && logged.compare(pos, message.size(), message) == 0 &&
        (start ? pos + message.size() <= end : pos + message.size() == end))
      return true;
  }
  return false;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (done())
      return true;
  return done();
}

// Process and thread handles this process holds. Only these two kinds: the system and the
// thread library open and keep others (keys, events) as they go.
long OwnProcessAndThreadHandles() { return TestSupport::CountOwnHandles({L"Process", L"Thread"}); }

// Handles of this process's own that take the values freed so far (the lowest free value is
// given out first): a handle that code under test closes a second time, after its value
// went to one of these, closes it instead and the check sees it.
class Sentinels {
public:
  Sentinels() {
    for (HANDLE& handle : handles_)
      DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &handle, SYNCHRONIZE, FALSE, 0);
  }
  ~Sentinels() {
    for (HANDLE handle : handles_)
      CloseHandle(handle);
  }
  Sentinels(const Sentinels&) = delete;
  Sentinels& operator=(const Sentinels&) = delete;

  int Closed() const {
    int closed = 0;
    for (HANDLE handle : handles_) {
      DWORD flags = 0;
      if (!handle || !GetHandleInformation(handle, &flags))
        ++closed;
    }
    return closed;
  }

private:
  HANDLE handles_[64] = {};
};

bool Ended(HANDLE process, DWORD waitMs = 5000) { return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0; }

class ExeInstallerMachineTest : public ::testing::Test {
protected:
  // A blank in the folder: the command line must quote the program path.
  TestSupport::TempFolder temp_{L"Halverond Message"};
  const std::wstring folder_ = temp_ / L"Halverond Message";
  const std::wstring key_ = MessageModule()->AppUninstallKey();
};

TEST_F(ExeInstallerMachineTest, RunsTheUninstallerWithItsSwitchesInTheUsersEnvironment) {
  TestSupport::MessageApp app(folder_, key_);
  ASSERT_TRUE(app.Installed());
  const std::wstring userTemp = Variable(L"TEMP");
  ASSERT_FALSE(userTemp.empty());
  // Started with the user's environment block, the uninstaller does not see ours.
  ScopedVariable ownTemp(L"TEMP", temp_ / L"not-the-users-temp");
  const std::string logBefore = TestSupport::ProcessLogText();

  EXPECT_TRUE(RemovalTool::MakeExeInstaller(MessageModule())->Uninstall());

  const std::string logged = TestSupport::ProcessLogText().substr(logBefore.size());
  const std::string path = WinCommon::Utf16ToUtf8(app.UninstallerPath()).ToString();
  EXPECT_TRUE(HasStatement(logged, "`anonymous-namespace'::EXEInstaller::Uninstall", "HLVAppHelper::Uninstall start"))
      << logged;
  EXPECT_TRUE(
      HasStatement(logged, "`anonymous-namespace'::EXEInstaller::RunProcess",
                   "Create Process Async. Cmd: \"" + path + "\" /UNINST /FULLSILENT. Result:1. Last Error:", true))
      << logged;

  auto record = app.Record();
  EXPECT_EQ(L"finished", record[MU::RecordStage]);
  EXPECT_EQ(L"\"" + app.UninstallerPath() + L"\" /UNINST /FULLSILENT", record[MU::RecordCommandLine]);
  EXPECT_EQ(app.UninstallerPath(), record[MU::RecordModule]);
  EXPECT_EQ(userTemp, record[MU::RecordTemp]);
  EXPECT_EQ(L"ok", record[MU::RecordSwitches]);
  EXPECT_EQ(L"0", record[MU::RecordExitCode]);
  EXPECT_FALSE(app.KeyExists());
  EXPECT_TRUE(app.NoFilePresent());
}

struct UninstallStringCase {
  const char* name;
  // "<path>" stands for the uninstaller's path, "<folder>" for its folder.
  const wchar_t* uninstallString;
  bool started;
  bool result;
};

void PrintTo(const UninstallStringCase& c, std::ostream* out) { *out << c.name; }

class ExeInstallerUninstallString : public ExeInstallerMachineTest,
                                    public ::testing::WithParamInterface<UninstallStringCase> {};

std::wstring Expand(std::wstring text, const std::wstring& marker, const std::wstring& value) {
  for (size_t at; (at = text.find(marker)) != std::wstring::npos;)
    text.replace(at, marker.size(), value);
  return text;
}

TEST_P(ExeInstallerUninstallString, ProgramPathIsTheTextWithoutSwitchAndQuotes) {
  TestSupport::MessageApp app(folder_, key_);
  ASSERT_TRUE(app.Installed());
  ASSERT_TRUE(app.SetUninstallString(
      Expand(Expand(GetParam().uninstallString, L"<path>", app.UninstallerPath()), L"<folder>", app.Folder())));

  EXPECT_EQ(GetParam().result, RemovalTool::MakeExeInstaller(MessageModule())->Uninstall());

  auto record = app.Record();
  if (GetParam().started) {
    EXPECT_EQ(L"\"" + app.UninstallerPath() + L"\" /UNINST /FULLSILENT", record[MU::RecordCommandLine]);
    EXPECT_FALSE(app.KeyExists());
  } else {
    EXPECT_TRUE(record.empty()) << "the uninstaller was started";
    EXPECT_TRUE(app.KeyExists());
    EXPECT_TRUE(app.AllFilesPresent());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ExeInstallerUninstallString,
    ::testing::Values(UninstallStringCase{"Quoted", L"\"<path>\" /UNINST", true, true},
                      UninstallStringCase{"Unquoted", L"<path> /UNINST", true, true},
                      UninstallStringCase{"WithoutSwitch", L"\"<path>\"", true, true},
                      UninstallStringCase{"SwitchTwice", L"\"<path>\" /UNINST /UNINST", true, true},
                      // The switch stays, so the path names nothing.
                      UninstallStringCase{"LowerCaseSwitch", L"\"<path>\" /uninst", false, true},
                      UninstallStringCase{"Empty", L"", false, true},
                      UninstallStringCase{"MissingProgram", L"\"<path>.old\" /UNINST", false, true},
                      // An existing entry that cannot be started: the answer is the key's.
                      UninstallStringCase{"Folder", L"\"<folder>\" /UNINST", false, false}),
    [](const ::testing::TestParamInfo<UninstallStringCase>& info) { return info.param.name; });

struct OutcomeCase {
  const char* name;
  const wchar_t* variable;
  const wchar_t* value;
  bool filesRemoved;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class ExeInstallerOutcome : public ExeInstallerMachineTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The steering values reach the uninstaller only through the user's environment block.
TEST_P(ExeInstallerOutcome, FalseWhileTheUninstallKeyRemains) {
  TestSupport::MessageApp app(folder_, key_);
  ASSERT_TRUE(app.Installed());
  TestSupport::MessageUninstallerSteering steering;
  steering.Set(GetParam().variable, GetParam().value);

  EXPECT_FALSE(RemovalTool::MakeExeInstaller(MessageModule())->Uninstall());

  EXPECT_EQ(L"finished", app.Record()[MU::RecordStage]);
  EXPECT_TRUE(app.KeyExists());
  EXPECT_EQ(GetParam().filesRemoved, app.NoFilePresent());
}

INSTANTIATE_TEST_SUITE_P(Uninstaller, ExeInstallerOutcome,
                         ::testing::Values(OutcomeCase{"LeavesItsKey", MU::KeepKeyVariable, L"1", true},
                                           OutcomeCase{"Fails", MU::ExitCodeVariable, L"1603", false}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST_F(ExeInstallerMachineTest, NothingStartsForAnotherKindOrWithoutTheKey) {
  // Another kind with an uninstall entry of its own that names the uninstaller.
  const auto startup = RemovalTool::GetProductInfo(L"startup", nullptr);
  ASSERT_FALSE(startup->AppUninstallKey().empty());
  {
    TestSupport::MessageApp other(folder_, startup->AppUninstallKey());
    ASSERT_TRUE(other.Installed());
    EXPECT_TRUE(RemovalTool::MakeExeInstaller(startup)->Uninstall());
    EXPECT_TRUE(other.Record().empty()) << "the uninstaller was started";
    EXPECT_TRUE(other.KeyExists());
  }
  EXPECT_TRUE(RemovalTool::MakeExeInstaller(RemovalTool::GetProductInfo(L"net_framework", nullptr))->Uninstall());
  // The message application without its entry.
  EXPECT_TRUE(RemovalTool::MakeExeInstaller(MessageModule())->Uninstall());
}

// A relative program path names the file in the current folder, where the existence test
// found it; as a bare command line the system would search its own folders and PATH first.
TEST_F(ExeInstallerMachineTest, StartsTheProgramThePathNamesNotAnotherOfTheSameName) {
  TestSupport::MessageApp app(folder_, key_);
  ASSERT_TRUE(app.Installed());
  TestSupport::TempFolder elsewhere(L"search-path");
  const std::wstring impostor = elsewhere / MU::FileName;
  ASSERT_TRUE(CopyFileW(app.UninstallerPath().c_str(), impostor.c_str(), FALSE));
  ASSERT_TRUE(app.SetUninstallString(L"\"" + std::wstring(MU::FileName) + L"\" /UNINST"));

  bool result = false;
  {
    ScopedCurrentFolder current(app.Folder());
    ASSERT_TRUE(current.Changed());
    ScopedVariable noCurrentFolder(L"NoDefaultCurrentDirectoryInExePath", L"1");
    ScopedVariable path(L"PATH", elsewhere.Path() + L";" + Variable(L"PATH"));
    result = RemovalTool::MakeExeInstaller(MessageModule())->Uninstall();
  }

  EXPECT_TRUE(result);
  EXPECT_TRUE(TestSupport::ReadMessageUninstallerRecord(elsewhere.Path()).empty()) << "the other program was started";
  auto record = app.Record();
  EXPECT_EQ(app.UninstallerPath(), record[MU::RecordModule]);
  EXPECT_EQ(L"\"" + std::wstring(MU::FileName) + L"\" /UNINST /FULLSILENT", record[MU::RecordCommandLine]);
  EXPECT_FALSE(app.KeyExists());
}

// An uninstaller that waits (with a child of its own), run by Uninstall on a worker thread.
class ExeInstallerRunning : public ExeInstallerMachineTest {
protected:
  void Start() {
    done_ = false;
    result_ = true;
    app_ = std::make_unique<TestSupport::MessageApp>(folder_, key_);
    ASSERT_TRUE(app_->Installed());
    steering_.Set(MU::WaitVariable, L"60000").Set(MU::ChildVariable, L"1");
    installer_ = RemovalTool::MakeExeInstaller(MessageModule());
    worker_ = std::thread([this] {
      result_ = installer_->Uninstall();
      done_ = true;
    });
    ASSERT_TRUE(WaitUntil([this] { return !app_->Record().empty(); })) << "the uninstaller did not start";
    auto record = app_->Record();
    processId_ = std::stoul(record[MU::RecordProcessId]);
    childId_ = std::stoul(record[MU::RecordChildProcessId]);
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId_);
    child_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId_);
    ASSERT_TRUE(process_ && child_);
  }

  // Ends what is left of a run and releases all of it.
  void Release() {
    for (HANDLE* process : {&process_, &child_})
      if (*process) {
        if (!Ended(*process, 0))
          TerminateProcess(*process, 1);
        CloseHandle(*process);
        *process = nullptr;
      }
    if (worker_.joinable())
      worker_.join();
    installer_.reset();
    app_.reset();
  }

  void TearDown() override { Release(); }

  std::unique_ptr<TestSupport::MessageApp> app_;
  TestSupport::MessageUninstallerSteering steering_;
  std::shared_ptr<RemovalTool::IEXEInstaller> installer_;
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::atomic<bool> result_{true};
  DWORD processId_ = 0;
  DWORD childId_ = 0;
  HANDLE process_ = nullptr;
  HANDLE child_ = nullptr;
};

TEST_F(ExeInstallerRunning, TerminateFromAnotherThreadEndsTheUninstallerAndItsChild) {
  // The first round also opens what the system and the thread library open once per
  // process; the second must leave the handle count as it found it: every handle of the run
  // closed, none twice (a second close would take some other handle with it).
  long handlesBefore = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    handlesBefore = OwnProcessAndThreadHandles();
    ASSERT_GE(handlesBefore, 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    const Sentinels sentinels;
    EXPECT_FALSE(done_);
    const auto start = std::chrono::steady_clock::now();
    installer_->Terminate();
    worker_.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    EXPECT_TRUE(Ended(process_));
    EXPECT_TRUE(Ended(child_));
    DWORD exitCode = 1;
    GetExitCodeProcess(process_, &exitCode);
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(result_) << "the uninstall key is still there";
    EXPECT_EQ(L"started", app_->Record()[MU::RecordStage]);

    // Nothing runs any more: both do nothing now.
    installer_->Terminate();
    installer_->Pause(true);
    Release();
    EXPECT_EQ(0, sentinels.Closed()) << "a handle was closed twice";
  }
  EXPECT_EQ(handlesBefore, OwnProcessAndThreadHandles());
}

TEST_F(ExeInstallerRunning, PauseSuspendsAndResumesTheUninstallerAndItsChild) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const DWORD processId = processId_;
  const DWORD childId = childId_;
  ASSERT_EQ(0, TestSupport::SuspendCount(processId));

  installer_->Pause(true);
  EXPECT_EQ(1, TestSupport::SuspendCount(processId));
  EXPECT_EQ(1, TestSupport::SuspendCount(childId));

  installer_->Pause(false);
  EXPECT_EQ(0, TestSupport::SuspendCount(processId));
  EXPECT_EQ(0, TestSupport::SuspendCount(childId));

  installer_->Terminate();
  worker_.join();
  EXPECT_TRUE(Ended(process_));
  EXPECT_TRUE(Ended(child_));
}

} // namespace
