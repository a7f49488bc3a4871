// The uninstaller runner without an uninstaller to run.
#include "RemovalTool/ExeInstaller.h"
#include "RemovalTool/ProductInfo.h"

#include "TestSupport/MessageUninstallerProtocol.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>
#include <tlhelp32.h>

#include "TestSupport/Processes.h"

#include <gtest/gtest.h>

namespace {

namespace MU = TestSupport::MessageUninstaller;

TEST(ExeInstaller, WithoutModuleThereIsNothingToUninstall) {
  EXPECT_TRUE(RemovalTool::MakeExeInstaller(nullptr)->Uninstall());
}


// With no uninstaller running there is no process id: an idle object must not take 0 (or
// anything else) for one and end or suspend whatever it finds.
TEST(ExeInstaller, TerminateAndPauseWithoutRunningUninstallerTouchNoProcess) {
  SetEnvironmentVariableW(MU::WaitVariable, L"30000");
  std::wstring commandLine = L"\"" + TestSupport::FixturePath(MU::FileName) + L"\" " + std::wstring(MU::ChildSwitch);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION bystander{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &bystander));
  SetEnvironmentVariableW(MU::WaitVariable, nullptr);

  const auto installer = RemovalTool::MakeExeInstaller(RemovalTool::GetProductInfo(L"halverond-message", nullptr));
  installer->Pause(true);
  EXPECT_EQ(0, TestSupport::SuspendCount(bystander.dwProcessId));
  installer->Pause(false);
  installer->Terminate();
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(bystander.hProcess, 1000));

  TerminateProcess(bystander.hProcess, 0);
  WaitForSingleObject(bystander.hProcess, 5000);
  CloseHandle(bystander.hThread);
  CloseHandle(bystander.hProcess);
}

} // namespace
