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
// Another folder of the generation's file list, holding only a running program.
std::wstring Updater() { return Folder(CSIDL_LOCAL_APPDATA) + L"\\Halverond_Software\\UserManagement"; }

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

// The place of a path in the list of deletions; the list's size when it is not there.
size_t PendingAt(const std::vector<std::wstring>& entries, const std::wstring& path) {
  size_t at = 0;
  while (at < entries.size() && entries[at] != L"\\??\\" + path)
    ++at;
  return at;
}

bool Pending(const std::vector<std::wstring>& entries, const std::wstring& path) {
  return PendingAt(entries, path) < entries.size();
}

TEST(RestartDeletion, DISABLED_RemovalSchedulesAccessDeniedEntries) {
  const std::wstring folder = Settings();
  TestSupport::WriteFile(folder + L"\\readonly.txt", "ro");
  SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  TestSupport::WriteFile(folder + L"\\plain.txt", "plain");
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", folder + L"\\running.exe"));
  TestSupport::ChildProcess running = TestSupport::StartProcess(folder + L"\\running.exe", L"--seconds 120");
  ASSERT_TRUE(running.Started());
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", Updater() + L"\\updater.exe"));
  TestSupport::ChildProcess updater = TestSupport::StartProcess(Updater() + L"\\updater.exe", L"--seconds 120");
  ASSERT_TRUE(updater.Started());

  FailureMap finished;
  RemovalTool::ProductFinder finder(nullptr, [](const std::wstring&) {},
                                    [&finished](bool, FailureMap& failures) { finished = failures; });
  finder.Search();
  finder.Remove();

  // The folders stay only for entries that go at the restart: they go after them.
  const FailureMap expected{{folder, ERROR_ACCESS_DENIED},
                            {folder + L"\\readonly.txt", ERROR_ACCESS_DENIED},
                            {folder + L"\\running.exe", ERROR_ACCESS_DENIED},
                            {Updater(), ERROR_ACCESS_DENIED},
                            {Updater() + L"\\updater.exe", ERROR_ACCESS_DENIED}};
  EXPECT_EQ(expected, finished);
  EXPECT_FALSE(TestSupport::Exists(folder + L"\\plain.txt"));
  const std::vector<std::wstring> pending = PendingDeletions();
  for (const auto& entry : expected)
    EXPECT_TRUE(Pending(pending, entry.first)) << std::string(entry.first.begin(), entry.first.end());
  EXPECT_LT(PendingAt(pending, folder + L"\\readonly.txt"), PendingAt(pending, folder));
  EXPECT_LT(PendingAt(pending, folder + L"\\running.exe"), PendingAt(pending, folder));
  EXPECT_LT(PendingAt(pending, Updater() + L"\\updater.exe"), PendingAt(pending, Updater()));
  running.Kill();
  updater.Kill();
}

TEST(RestartDeletion, DISABLED_AfterRestart) {
  const std::wstring folder = Settings();
  EXPECT_FALSE(TestSupport::Exists(folder + L"\\running.exe")) << "the scheduled writable file is gone";
  EXPECT_FALSE(TestSupport::Exists(Updater() + L"\\updater.exe"));
  // Wine's restart works through the list in order and removes a scheduled folder that is
  // empty by then.
  EXPECT_FALSE(TestSupport::Exists(Updater())) << "the folder scheduled after its only entry is gone";
  // Wine keeps a scheduled read-only file (Windows deletes it), so its folder stays here.
  EXPECT_TRUE(TestSupport::Exists(folder));
  EXPECT_TRUE(PendingDeletions().empty()) << "the list is cleared either way";
  SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW((folder + L"\\readonly.txt").c_str());
  RemoveDirectoryW(folder.c_str());
}

} // namespace
