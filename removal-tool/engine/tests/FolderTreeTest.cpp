// Folder walks of the search and the removal, and the folders that are never removed.
#include "RemovalTool/ProductFinder.h"
#include "TestSupport/TestSupport.h"

#include "../src/detail/EntryAttributes.h"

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

// Closes the handle when the test's scope ends, also when a failed ASSERT returns early. The tests
// declare it after their TempFolder, so the lock on the file is released before the folder object
// is destroyed.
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
  // CreateDirectoryW makes just the last folder of a path, so this comes after a WriteFile has
  // made the tree. An empty folder has no file that could bring it into the list, so it has to be
  // listed for itself.
  CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
  WriteFile(root + L"\\.hidden", "h");
  // Hidden and system together: a walk that left such entries out, as a plain directory listing
  // does, would miss this path in the comparison below.
  SetFileAttributesW((root + L"\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  // The entry put in beforehand shows that the walk adds to the set it is given and does not clear
  // it first.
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
  // A file has nothing below it to walk, so the set ends up with the given path alone.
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

  // The same map is used again. It was empty after the first call, so an entry found now could
  // come only from the call for the missing folder.
  DeleteFolderTree(temp / L"never-there", failures);
  EXPECT_TRUE(failures.empty()) << "a folder that is gone records nothing";
}

TEST(DeleteFolderTree, GoesOnPastFailuresAndRecordsEachWithItsCode) {
  TempFolder temp(L"del2");
  const std::wstring root = temp / L"tree";
  // In name order the two files that cannot be deleted come before the two that can. A removal
  // that stopped at its first failure would leave 3-plain.txt and the sub folder behind.
  WriteFile(root + L"\\1-locked.txt", "locked");
  WriteFile(root + L"\\2-readonly.txt", "ro");
  WriteFile(root + L"\\3-plain.txt", "plain");
  WriteFile(root + L"\\sub\\4-plain.txt", "plain");
  // DeleteFileW refuses a read-only file with ERROR_ACCESS_DENIED (5), so this file stays although
  // nobody holds it open.
  SetFileAttributesW((root + L"\\2-readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The share mode lacks FILE_SHARE_DELETE, so while this handle is open a delete fails with
  // ERROR_SHARING_VIOLATION (32).
  Handle locked{CreateFileW((root + L"\\1-locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr)};
  ASSERT_NE(INVALID_HANDLE_VALUE, locked.h);

  // 999 stands in the map before the walk. The delete of this file fails with 5, so finding 999
  // afterwards shows that the new code did not overwrite the old one.
  FailureMap failures{{root + L"\\2-readonly.txt", 999}};
  DeleteFolderTree(root, failures);

  EXPECT_EQ(ERROR_SHARING_VIOLATION, failures[root + L"\\1-locked.txt"]);
  EXPECT_EQ(999u, failures[root + L"\\2-readonly.txt"]) << "an entry already recorded keeps its first code";
  // The folder goes after its content. Two files are still in it, so its own removal fails with
  // 145 and is recorded next to their failures.
  EXPECT_EQ(ERROR_DIR_NOT_EMPTY, failures[root]);
  // The look-ups above use operator[], which would add a missing path with code 0, but then the
  // comparison there would already have failed. With those three confirmed, a size of 3 means that
  // nothing else was recorded, neither for the plain files nor for sub.
  EXPECT_EQ(3u, failures.size());
  EXPECT_FALSE(Exists(root + L"\\3-plain.txt"));
  // The file in sub could be deleted, which left the folder empty, so it went without a failure.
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
  // Here the map starts empty, so the code of the failed delete itself is seen, unlike in the test
  // above, where an earlier entry hides it.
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

  // Opened after the listing and held through the removal, so that one file stays and its folder
  // fails too. That puts both forms of path, the given one and a child's, into the failures.
  Handle locked{CreateFileW((root + L"\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)};
  ASSERT_NE(INVALID_HANDLE_VALUE, locked.h);
  FailureMap failures;
  DeleteFolderTree(root + L"\\", failures);
  // The maps are compared whole: the folder is recorded under its spelling with the separator, the
  // file with a single separator, and sub with its file leaves no entry.
  EXPECT_EQ((FailureMap{{root + L"\\", ERROR_DIR_NOT_EMPTY}, {root + L"\\locked.txt", ERROR_SHARING_VIOLATION}}), failures);
  EXPECT_FALSE(Exists(root + L"\\sub"));
}

// Wine cannot make links (CreateSymbolicLinkW creates nothing, a junction answers 50), so real
// folders stand for them: the walks read these paths' attributes with the reparse-point flag.
// A stand-in keeps its content, which shows that a walk never went into it; a real link would
// also be removed at once, where the stand-in's removal fails as a non-empty folder (145).
class LinkStandIns {
public:
  // The filter keeps its own copy of the set, so it does not depend on the caller's argument.
  // Paths are matched as exact text, letter case and separators included, so a link has to be
  // spelled just as the walk builds it.
  explicit LinkStandIns(std::set<std::wstring> links) {
    RemovalTool::Detail::SetAttributeFilter([links](const std::wstring& path, DWORD attributes) {
      return links.count(path) != 0 && attributes != INVALID_FILE_ATTRIBUTES ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
                                                                             : attributes;
    });
  }
  // Clears the filter instead of restoring an earlier one, so the lifetimes of two such objects
  // must not overlap.
  ~LinkStandIns() { RemovalTool::Detail::SetAttributeFilter(nullptr); }
  // A copy would clear the filter in its destructor while the original still relies on it.
  LinkStandIns(const LinkStandIns&) = delete;
  LinkStandIns& operator=(const LinkStandIns&) = delete;
};

TEST(FolderTrees, ALinkIsListedAndRemovedAsAnEntryNeverWalked) {
  struct Case {
    const char* label;
    std::wstring link;                 // relative to the tree; "" the tree itself
    std::wstring given;                // the path handed to the walks, relative to the temp folder
    std::set<std::wstring> listed;     // relative to the temp folder
    FailureMap failures;               // relative to the temp folder
  };
  const Case cases[] = {
      {"the folder given is a link", L"", L"tree", {L"tree"}, {{L"tree", ERROR_DIR_NOT_EMPTY}}},
      {"a link below the folder given",
       L"\\linked",
       L"tree",
       {L"tree", L"tree\\linked", L"tree\\kept.txt"},
       {{L"tree", ERROR_DIR_NOT_EMPTY}, {L"tree\\linked", ERROR_DIR_NOT_EMPTY}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp(L"links");
    const std::wstring tree = temp / L"tree";
    // What the link points to: a system folder's content, as far as the walks may know.
    WriteFile(tree + c.link + L"\\target\\system.dll", "system");
    WriteFile(tree + c.link + L"\\target.txt", "system");
    WriteFile(tree + L"\\kept.txt", "kept");
    // For the first case the link text is empty, so this marks the tree itself; for the second it
    // marks tree\linked, the spelling that the walk produces for that child.
    LinkStandIns links({tree + c.link});

    std::set<std::wstring> listed;
    ListFolderTree(temp / c.given, listed);
    std::set<std::wstring> expectedListed;
    for (const std::wstring& path : c.listed)
      expectedListed.insert(temp / path);
    if (c.link.empty())
      EXPECT_EQ(std::set<std::wstring>{tree}, listed);
    else
      EXPECT_EQ(expectedListed, listed);

    FailureMap failures;
    DeleteFolderTree(temp / c.given, failures);
    FailureMap expectedFailures;
    // The table holds relative paths because the temp folder is known only at run time; they are
    // made absolute here to match the keys that the removal records.
    for (const auto& failure : c.failures)
      expectedFailures.emplace(temp / failure.first, failure.second);
    EXPECT_EQ(expectedFailures, failures);
    // The content behind the link is still there, at both depths. This is what matters most:
    // removing a link must not empty the folder it leads to.
    EXPECT_TRUE(Exists(tree + c.link + L"\\target\\system.dll"));
    EXPECT_TRUE(Exists(tree + c.link + L"\\target.txt"));
    // When the tree itself is the link, kept.txt lies behind it and stays. When the link is
    // tree\linked, kept.txt is an ordinary file beside it and is deleted.
    EXPECT_EQ(c.link.empty(), Exists(tree + L"\\kept.txt")) << "the rest of the tree goes";
  }
}

std::wstring Folder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  // SHGFP_TYPE_CURRENT asks for the folder's present place and not its default one, so a
  // redirected folder is tested where it really is.
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

TEST(ProtectedFolders, SystemFoldersTheirParentsAndRootsAreProtected) {
  wchar_t temp[MAX_PATH + 1] = {};
  // The path from GetTempPathW ends with a separator. The protected list therefore tests that
  // spelling, and the removable list can append a name directly.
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

  // Protection of these folders does not pass to what is in them: a folder directly below the
  // common data, local data, temp or programs folder may be removed.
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

// Every spelling of a system folder is the folder: short names, the "\\?\" and "\\.\" prefixes,
// "." and doubled or trailing separators; everything inside the Windows folder and the
// maker's family folders that hold the other generations stay too.
TEST(ProtectedFolders, EveryFormOfASystemFolderAndWhatIsInsideTheWindowsFolder) {
  const std::wstring windows = Folder(CSIDL_WINDOWS);
  const std::wstring programFiles = Folder(CSIDL_PROGRAM_FILES);
  // Spelled out because CSIDL_PROGRAM_FILES gives a 32-bit process the 32-bit folder, and the
  // cases below need both.
  const std::wstring programFiles64 = L"C:\\Program Files";
  wchar_t shortName[MAX_PATH] = {};
  ASSERT_NE(0u, GetShortPathNameW(programFiles64.c_str(), shortName, MAX_PATH));
  // GetShortPathNameW fails for a path that does not exist, so the folder is made first. If it is
  // there already, that is just as good.
  ASSERT_TRUE(CreateDirectoryW((windows + L"\\Installer").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  wchar_t shortWindows[MAX_PATH] = {};
  ASSERT_NE(0u, GetShortPathNameW((windows + L"\\Installer").c_str(), shortWindows, MAX_PATH));

  struct Case {
    const char* label;
    std::wstring path;
    bool isProtected;
  };
  // Where substr(3) is used it drops the drive and separator, so C:\windows gives "windows" to be
  // joined in another spelling. The folder with "-old" added shows that whole names are compared:
  // a plain text prefix would take it for something inside the Windows folder. The family folder
  // is protected but a generation's folder in it is not, whichever spelling is used.
  const Case cases[] = {
      {"short name", shortName, true},
      {"short name with a trailing separator", std::wstring(shortName) + L"\\", true},
      {"long-path prefix", L"\\\\?\\" + windows, true},
      {"device prefix", L"\\\\.\\" + windows, true},
      {"trailing dot", windows + L"\\.", true},
      {"trailing dot on the name", windows + L".", true},
      {"doubled separator", L"C:\\\\" + windows.substr(3), true},
      {"forward slashes", L"C:/" + windows.substr(3) + L"/", true},
      {"lower case", L"c:\\" + std::wstring(L"windows"), true},
      {"installer cache", windows + L"\\Installer", true},
      {"installer cache by its short name", shortWindows, true},
      {"deep below the system folder", Folder(CSIDL_SYSTEM) + L"\\drivers\\etc", true},
      {"below the Windows folder, missing", windows + L"\\Temp\\Tessary Kaleon 12", true},
      {"below the Windows folder with the long-path prefix", L"\\\\?\\" + windows + L"\\Installer\\", true},
      {"family folder", programFiles64 + L"\\Tessary", true},
      {"family folder, 32-bit", programFiles + L"\\Tessary\\", true},
      {"family folder by the short name", std::wstring(shortName) + L"\\Tessary", true},
      {"family folder with a trailing dot", programFiles64 + L"\\Tessary\\.", true},
      {"a generation's folder in the family folder", programFiles64 + L"\\Tessary\\Kaleon 12", false},
      {"the same by the short name", std::wstring(shortName) + L"\\Tessary\\Kaleon 12\\", false},
      {"the same with the long-path prefix", L"\\\\?\\" + programFiles + L"\\Tessary\\Kaleon 12", false},
      {"a folder named like the Windows folder", windows + L"-old", false},
      {"the maker's data folder", Folder(CSIDL_COMMON_APPDATA) + L"\\\\Halverond", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + ": " + std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(c.isProtected, IsProtectedFolder(c.path));
  }
}

} // namespace
