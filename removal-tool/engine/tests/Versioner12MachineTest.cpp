// The generation's trace lists on this machine. These tests create folders where the
// products' own would be, so they hold the machine lock.
#include "RemovalTool/Versioner.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cwctype>
#include <filesystem>

using RemovalTool::Versioner12;
using TestSupport::WriteFile;

namespace {

// Checks the lists of services, registry keys, files, shortcuts and folders that Versioner12
// builds from a product name and a source pointer. Expected paths are put together from the
// machine's own shell folders, which this helper looks up, and are compared with what the
// versioner returns. Some lists depend on what exists on disk, so tests plant folders, query,
// change the disk and query again. The planted folders are removed when each test ends.
std::wstring Folder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// Leaves out 10 to 13, the kinds that yield no shortcuts; MachineWithoutTraces queries those
// separately.
const std::set<int> AllKinds{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17};

// Creates a folder (and parents) for a test and removes it with its content at the end.
class Planted {
public:
  // The error code overload does not throw, so a folder that could not be created shows up only in
  // the later expectations.
  explicit Planted(std::wstring path) : path_(std::move(path)) {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
  }
  // Removes the folder itself and everything below it, but not the parents the constructor may
  // have created. A path that is already gone is no error.
  ~Planted() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::wstring& Path() const { return path_; }

private:
  std::wstring path_;
};

TEST(Versioner12, NamedLists) {
  Versioner12 versioner(L"Tessary Kaleon 12", nullptr);
  EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"Tessary Kaleon 12", L"TessaryService.exe"}}),
            versioner.Services());
  EXPECT_EQ(std::set<std::wstring>{L"Tessary Kaleon 12"}, versioner.ServiceNames());
  const std::set<std::wstring> keys{
      L"Software\\Tessary Kaleon 12",
      L".DEFAULT\\Software\\Tessary Kaleon 12",
      L"Software\\Halverond\\Tessary Kaleon 12",
      L"Software\\Halverond\\Tessary Photo 12",
      L"Software\\THalverond\\essary Kaleon 12\\Installation",
      L"Software\\Halverond\\Halverond Message",
  };
  // Compares the whole set, so an added key fails the test just as a missing one does.
  EXPECT_EQ(keys, versioner.RegistryKeys());
}

TEST(Versioner12, SettingsHashesAreDistinctLowerCaseWords) {
  std::set<std::wstring> seen;
  for (const wchar_t* hash : RemovalTool::SettingsHashes) {
    const std::wstring text(hash);
    EXPECT_EQ(32u, text.size());
    for (wchar_t c : text)
      EXPECT_TRUE(std::iswdigit(c) || (c >= L'a' && c <= L'z')) << static_cast<int>(c);
    seen.insert(text);
  }
  // The set drops duplicates, so six entries prove that there are six different hashes; one
  // repeated among six would leave five.
  EXPECT_EQ(6u, seen.size());
}

// Expects a machine where none of the listed folders exists empty and no start menu folder of the
// products is present; either would add entries to the lists compared here.
TEST(Versioner12, MachineWithoutTraces) {
  Versioner12 versioner(L"Tessary Kaleon 12", nullptr);
  const std::wstring local = Folder(CSIDL_LOCAL_APPDATA);
  const std::wstring common = Folder(CSIDL_COMMON_APPDATA);
  const std::wstring roaming = Folder(CSIDL_APPDATA);

  const std::set<std::wstring> files = versioner.Files(AllKinds);
  // Files are listed although nothing was planted, so this list does not depend on what exists.
  EXPECT_EQ(17u, files.size());
  EXPECT_EQ(1u, files.count(common + L"\\Tessary Kaleon 12\\Installation"));
  EXPECT_EQ(1u, files.count(common + L"\\Halverond\\Tessary Kaleon 12"));
  EXPECT_EQ(1u, files.count(roaming + L"\\Halverond\\Tessary Kaleon"));
  EXPECT_EQ(1u, files.count(local + L"\\Tessary\\UserManagement"));
  EXPECT_EQ(1u, files.count(local + L"\\Halverond_Software\\UserManagement"));
  EXPECT_EQ(1u, files.count(local + L"\\Tessary\\Kaleon12_StrongName_" + RemovalTool::SettingsHashes[0]));
  EXPECT_EQ(1u, files.count(local + L"\\Halverond_Software\\DraxumZKR12.exe_StrongName_" +
                                RemovalTool::SettingsHashes[5]));

  const std::wstring desktop = Folder(CSIDL_COMMON_DESKTOPDIRECTORY);
  const std::wstring quickLaunch = roaming + L"\\Microsoft\\Internet Explorer\\Quick Launch\\";
  std::set<std::wstring> shortcuts;
  // Four names in two places make eight shortcuts. The quick launch path already ends in a
  // backslash, so only the desktop path gets one added.
  for (const wchar_t* name : {L"Tessary Kaleon 12", L"Halverond Message", L"Tessary Velnor 12", L"Tessary Draxum 12"}) {
    shortcuts.insert(desktop + L"\\" + name + L".lnk");
    shortcuts.insert(quickLaunch + name + L".lnk");
  }
  EXPECT_EQ(shortcuts, versioner.Shortcuts(AllKinds));
  EXPECT_TRUE(versioner.Folders(AllKinds).empty());

  // These are the numbers AllKinds skips between 1 and 17. The file count stays at 17 for them,
  // while the shortcut list becomes empty.
  const std::set<int> keyless{10, 11, 12, 13};
  EXPECT_EQ(17u, versioner.Files(keyless).size());
  EXPECT_TRUE(versioner.Shortcuts(keyless).empty());
}

TEST(Versioner12, FoldersListsOnlyExistingEmptyFolders) {
  Versioner12 versioner(L"Tessary Kaleon 12", nullptr);
  const std::wstring roaming = Folder(CSIDL_APPDATA);
  Planted software(roaming + L"\\Halverond Software");
  Planted maker(roaming + L"\\Halverond");
  Planted product(roaming + L"\\Tessary Kaleon");
  // One file is enough to keep this folder out of the folder list, while the other two planted
  // folders stay empty.
  WriteFile(product.Path() + L"\\settings.xml", "<x/>");

  std::set<std::wstring> folders = versioner.Folders(AllKinds);
  EXPECT_EQ((std::set<std::wstring>{software.Path(), maker.Path()}), folders);
  // The same entries stand in the file list once.
  const std::set<std::wstring> files = versioner.Files(AllKinds);
  EXPECT_EQ(1u, files.count(software.Path()));
  EXPECT_EQ(1u, files.count(product.Path()));

  std::filesystem::remove(product.Path() + L"\\settings.xml");
  // The same versioner gives a new answer, so emptiness is checked at each call and not once at
  // construction.
  EXPECT_EQ(1u, versioner.Folders(AllKinds).count(product.Path())) << "once emptied it is listed";
}

TEST(Versioner12, StartMenuShortcutsOnlyWhenTheirFolderExists) {
  Versioner12 versioner(L"Tessary Kaleon 12", nullptr);
  const std::wstring programs = Folder(CSIDL_COMMON_PROGRAMS) + L"\\Tessary";
  // A shortcut with the right file name in a folder that is not the product's must not bring the
  // start menu entries into the list.
  Planted elsewhere(Folder(CSIDL_COMMON_PROGRAMS) + L"\\Elsewhere");
  WriteFile(elsewhere.Path() + L"\\Kaleon 12.lnk", "lnk");
  std::set<std::wstring> shortcuts = versioner.Shortcuts(AllKinds);
  EXPECT_EQ(0u, shortcuts.count(programs + L"\\Kaleon 12\\Kaleon 12.lnk"));

  // Only the folder is created, no shortcut in it, yet all three of its shortcuts are expected:
  // the folder's existence decides, not the files'.
  Planted startMenu(programs + L"\\Kaleon 12");
  // Planted so that the parent created along with startMenu is removed too. It is destroyed first
  // and takes the subfolder with it, which leaves startMenu's destructor nothing to delete.
  Planted family(programs);
  shortcuts = versioner.Shortcuts(AllKinds);
  EXPECT_EQ(1u, shortcuts.count(programs + L"\\Kaleon 12\\Kaleon 12.lnk"));
  EXPECT_EQ(1u, shortcuts.count(programs + L"\\Kaleon 12\\Uninstall or Modify Kaleon 12.lnk"));
  EXPECT_EQ(1u, shortcuts.count(programs + L"\\Kaleon 12\\Uninstall Kaleon 12.lnk"));
  // The Velnor 12 folder was not planted, so the check is made for each product folder and not for
  // the shared parent.
  EXPECT_EQ(0u, shortcuts.count(programs + L"\\Velnor 12\\Velnor 12.lnk"));
  // The empty start-menu folder is among the folders removed when empty; its parent is not empty.
  const std::set<std::wstring> folders = versioner.Folders(AllKinds);
  EXPECT_EQ(1u, folders.count(startMenu.Path()));
  EXPECT_EQ(0u, folders.count(programs));
}

TEST(Versioner12, ANonNullSourceUsesNoBuiltInWord) {
  int source = 0;
  Versioner12 versioner(L"Tessary Kaleon 12", &source);
  const std::wstring local = Folder(CSIDL_LOCAL_APPDATA);
  // Even an empty set of kinds yields file entries. With nothing for the family word, the two
  // separators around it meet, hence the doubled backslash in the expected path.
  const std::set<std::wstring> files = versioner.Files({});
  EXPECT_EQ(1u, files.count(local + L"\\\\UserManagement")) << "the family word is empty";
  EXPECT_TRUE(versioner.Shortcuts(AllKinds).empty()) << "blank descriptions have no names";
  // The service name still comes through, as it follows the product name given to the constructor
  // and not the source.
  EXPECT_EQ(std::set<std::wstring>{L"Tessary Kaleon 12"}, versioner.ServiceNames());
}

} // namespace
