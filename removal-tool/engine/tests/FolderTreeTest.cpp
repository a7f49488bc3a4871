// Folder walks of the search and the removal, and the folders that are never removed.
#include "RemovalTool/ProductFinder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

using RemovalTool::DeleteFolderTree;
using RemovalTool::IsProtectedFolder;
using RemovalTool::ListFolderTree;
using TestSupport::Exists;
using TestSupport::TempFolder;
using TestSupport::WriteFile;

namespace {

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
  }
};

TEST(ListFolderTree, ListsEveryFileAndFolderOfTheTree) {
  TempFolder temp(L"list");
  const std::wstring root = temp / L"tree";
  WriteFile(root + L"\\a.txt", "a");
  WriteFile(root + L"\\sub\\b.txt", "b");
  WriteFile(root + L"\\sub\\deeper\\c.txt", "");
  CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
  WriteFile(root + L"\\.hidden", "h");
  SetFileAttributesW((root + L"\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  std::set<std::wstring> paths{L"kept"};
  ListFolderTree(root, paths);
  const std::set<std::wstring> expected{L"kept",
                                        root,
                                        root + L"\\a.txt",
                                        root + L"\\.hidden",
                                        root + L"\\empty",
                                        root + L"\\sub",
                                        root + L"\\sub\\b.txt",
                                        root + L"\\sub\\deeper",
                                        root + L"\\sub\\deeper\\c.txt"};
  EXPECT_EQ(expected, paths);
}

TEST(ListFolderTree, AFileOrAMissingPathListsOnlyItself) {
  TempFolder temp(L"list1");
  WriteFile(temp / L"file.txt", "x");
  std::set<std::wstring> paths;
  ListFolderTree(temp / L"file.txt", paths);
  EXPECT_EQ(std::set<std::wstring>{temp / L"file.txt"}, paths);
}

TEST(DeleteFolderTree, DeletesEverythingAndRecordsNothingWhenAllGoes) {
  TempFolder temp(L"del");
  const std::wstring root = temp / L"tree";
  WriteFile(root + L"\\a.txt", "a");
  WriteFile(root + L"\\sub\\deeper\\c.txt", "c");
  FailureMap failures;
  DeleteFolderTree(root, failures);
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(Exists(root));

  DeleteFolderTree(temp / L"never-there", failures);
  EXPECT_TRUE(failures.empty()) << "a folder that is gone records nothing";
}

TEST(DeleteFolderTree, GoesOnPastFailuresAndRecordsEachWithItsCode) {
  TempFolder temp(L"del2");
  const std::wstring root = temp / L"tree";
  WriteFile(root + L"\\1-locked.txt", "locked");
  WriteFile(root + L"\\2-readonly.txt", "ro");
  WriteFile(root + L"\\3-plain.txt", "plain");
  WriteFile(root + L"\\sub\\4-plain.txt", "plain");
  SetFileAttributesW((root + L"\\2-readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  Handle locked{CreateFileW((root + L"\\1-locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr)};
  ASSERT_NE(INVALID_HANDLE_VALUE, locked.h);

  FailureMap failures{{root + L"\\2-readonly.txt", 999}};
  DeleteFolderTree(root, failures);

  EXPECT_EQ(ERROR_SHARING_VIOLATION, failures[root + L"\\1-locked.txt"]);
  EXPECT_EQ(999u, failures[root + L"\\2-readonly.txt"]) << "an entry already recorded keeps its first code";
  EXPECT_EQ(ERROR_DIR_NOT_EMPTY, failures[root]);
  EXPECT_EQ(3u, failures.size());
  EXPECT_FALSE(Exists(root + L"\\3-plain.txt"));
  EXPECT_FALSE(Exists(root + L"\\sub"));
  EXPECT_TRUE(Exists(root + L"\\1-locked.txt"));
}

TEST(DeleteFolderTree, ReadOnlyFileIsAccessDenied) {
  TempFolder temp(L"del3");
  const std::wstring root = temp / L"tree";
  WriteFile(root + L"\\ro.txt", "ro");
  SetFileAttributesW((root + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  FailureMap failures;
  DeleteFolderTree(root, failures);
  EXPECT_EQ(ERROR_ACCESS_DENIED, failures[root + L"\\ro.txt"]);
  EXPECT_TRUE(Exists(root + L"\\ro.txt"));
}

// An install folder as the installer writes it, with its trailing separator: the paths of its
// entries have a single one.
TEST(FolderTrees, AFolderGivenWithATrailingSeparatorGivesPlainChildPaths) {
  TempFolder temp(L"sep");
  const std::wstring root = temp / L"tree";
  WriteFile(root + L"\\sub\\a.txt", "a");
  WriteFile(root + L"\\locked.txt", "locked");
  std::set<std::wstring> paths;
  ListFolderTree(root + L"\\", paths);
  EXPECT_EQ((std::set<std::wstring>{root + L"\\", root + L"\\sub", root + L"\\sub\\a.txt", root + L"\\locked.txt"}),
            paths);

  Handle locked{CreateFileW((root + L"\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)};
  ASSERT_NE(INVALID_HANDLE_VALUE, locked.h);
  FailureMap failures;
  DeleteFolderTree(root + L"\\", failures);
  EXPECT_EQ((FailureMap{{root + L"\\", ERROR_DIR_NOT_EMPTY}, {root + L"\\locked.txt", ERROR_SHARING_VIOLATION}}), failures);
  EXPECT_FALSE(Exists(root + L"\\sub"));
}

std::wstring Folder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

TEST(ProtectedFolders, SystemFoldersTheirParentsAndRootsAreProtected) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring common = Folder(CSIDL_COMMON_APPDATA);
  const std::wstring profile = Folder(CSIDL_PROFILE);
  const std::wstring protectedPaths[] = {
      L"",
      L"relative\\folder",
      L"C:",
      L"C:\\",
      L"c:/",
      Folder(CSIDL_WINDOWS),
      Folder(CSIDL_PROGRAM_FILES),
      L"C:\\Program Files",
      common,
      common + L"\\",
      common + L"\\.",
      profile,
      std::wstring(profile.begin(), profile.begin() + profile.rfind(L'\\')), // C:\users
      Folder(CSIDL_APPDATA),
      Folder(CSIDL_LOCAL_APPDATA) + L"\\",
      temp,
      Folder(CSIDL_COMMON_PROGRAMS),
      Folder(CSIDL_COMMON_DESKTOPDIRECTORY),
      Folder(CSIDL_DESKTOPDIRECTORY),
      Folder(CSIDL_STARTMENU),
      common + L"\\Halverond\\..",
  };
  for (const std::wstring& path : protectedPaths)
    EXPECT_TRUE(IsProtectedFolder(path)) << std::string(path.begin(), path.end());

  const std::wstring removable[] = {
      common + L"\\Halverond",
      Folder(CSIDL_PROGRAM_FILES) + L"\\Tessary\\Kaleon 12",
      L"C:\\Program Files\\Tessary\\Kaleon 12\\",
      Folder(CSIDL_LOCAL_APPDATA) + L"\\Tessary",
      std::wstring(temp) + L"Tessary Kaleon 12",
      Folder(CSIDL_COMMON_PROGRAMS) + L"\\Tessary",
  };
  for (const std::wstring& path : removable)
    EXPECT_FALSE(IsProtectedFolder(path)) << std::string(path.begin(), path.end());
}

} // namespace
