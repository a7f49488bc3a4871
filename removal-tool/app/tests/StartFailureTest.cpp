// The word to the user when the main window cannot be made: a message box, a log line and
// the exit code.
#include "StartUp.h"

#include "TestSupport/ProcessLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace {

// The message box's text once it is up, then closed with OK as the user would.
std::wstring ReadAndCloseMessageBox() {
  for (int i = 0; i < 1000; ++i) {
    const HWND box = FindWindowW(L"#32770", L"Tessary Software Removal Tool");
    if (box && IsWindowVisible(box)) {
      wchar_t text[512] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 512);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return text;
    }
    Sleep(10);
  }
  return L"<no message box>";
}

TEST(StartFailure, TheUserIsToldWhatFailedItIsLoggedAndTheToolEndsWith1) {
  TestSupport::ProcessLogText();
  std::wstring shown;
  std::thread user([&] { shown = ReadAndCloseMessageBox(); });
  const int code = ReportStartFailure("CreateWindow fail");
  user.join();
  EXPECT_EQ(1, code);
  EXPECT_EQ(L"Tessary Software Removal Tool cannot open its window, so it cannot run.\n\nCreateWindow fail", shown);
  EXPECT_NE(std::string::npos, TestSupport::ProcessLogText().find("the main window cannot be created: CreateWindow fail"));
}

} // namespace
