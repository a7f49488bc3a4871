// Entries refused with access denied are scheduled for deletion at the next start.
// Two phases in one prefix of their own, driven by restart-deletion.sh: the removal, then,
// after the driver has ended the prefix's server and booted it again, the check.
#include "RemovalTool/ProductFinder.h"
#include "TestSupport/Processes.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <vector>

namespace {

std::wstring Folder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// The generation's settings folder, walked and removed by the finder.
std::wstring Settings() { return Folder(CSIDL_LOCAL_APPDATA) + L"\\Tessary\\UserManagement"; }

std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> entries;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return entries;
  DWORD size = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
      size > 0) {
    std::vector<wchar_t> data(size / 2 + 1, L'\0');
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
    // Pairs of source and target, each terminated; a deletion has an empty target.
    std::wstring current;
    for (size_t i = 0; i < size / 2; ++i) {
      if (data[i] != L'\0') {
        current += data[i];
      } else if (!current.empty()) {
        entries.push_back(current);
        current.clear();
      }
    }
  }
  RegCloseKey(key);
  return entries;
}

bool Pending(const std::vector<std::wstring>& entries, const std::wstring& path) {
  for (const std::wstring& entry : entries) {
    if (entry == L"\\??\\" + path)
      return true;
  }
  return false;
}

TEST(RestartDeletion, DISABLED_RemovalSchedulesAccessDeniedEntries) {
  const std::wstring folder = Settings();
  TestSupport::WriteFile(folder + L"\\readonly.txt", "ro");
  SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  TestSupport::WriteFile(folder + L"\\plain.txt", "plain");
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", folder + L"\\running.exe"));
  TestSupport::ChildProcess running = TestSupport::StartProcess(folder + L"\\running.exe", L"--seconds 120");
  ASSERT_TRUE(running.Started());

  FailureMap finished;
  RemovalTool::ProductFinder finder(nullptr, [](const std::wstring&) {},
                                    [&finished](bool, FailureMap& failures) { finished = failures; });
  finder.Search();
  finder.Remove();

  const FailureMap expected{{folder, ERROR_DIR_NOT_EMPTY},
                            {folder + L"\\readonly.txt", ERROR_ACCESS_DENIED},
                            {folder + L"\\running.exe", ERROR_ACCESS_DENIED}};
  EXPECT_EQ(expected, finished);
  EXPECT_FALSE(TestSupport::Exists(folder + L"\\plain.txt"));
  const std::vector<std::wstring> pending = PendingDeletions();
  EXPECT_TRUE(Pending(pending, folder + L"\\readonly.txt"));
  EXPECT_TRUE(Pending(pending, folder + L"\\running.exe"));
  EXPECT_FALSE(Pending(pending, folder)) << "only access-denied entries are scheduled";
  running.Kill();
}

TEST(RestartDeletion, DISABLED_AfterRestart) {
  const std::wstring folder = Settings();
  EXPECT_FALSE(TestSupport::Exists(folder + L"\\running.exe")) << "the scheduled writable file is gone";
  // Wine keeps a scheduled read-only file; Windows deletes it.
  EXPECT_TRUE(PendingDeletions().empty());
  SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW((folder + L"\\readonly.txt").c_str());
}

} // namespace
