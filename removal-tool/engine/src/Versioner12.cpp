/*
 * Builds the lists of services, registry keys, files, shortcuts and folders that belong to one
 * product generation; the code here only gathers names and deletes nothing. Files, Shortcuts and
 * Folders join fixed words with shell folders, then let ForEachModule visit the modules chosen by
 * kinds to add their own paths. A null source gives the real company and product words, any other
 * source gives empty ones. Files ends by merging in what Folders finds. The methods share just the
 * generation name and source set at construction, so they need no order among themselves, but
 * several entries depend on what is on disk at the time of the call.
 */
#include "RemovalTool/Versioner.h"
#include "detail/Profile.h"

#include "RemovalTool/Paths.h"
#include "RemovalTool/ProductInfo.h"
#include "Support/FileSystem.h"
#include "detail/EntryAttributes.h"

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <vector>

namespace RemovalTool {

// SettingsNames picks these by position: 0 to 2, 3, 4 and 5 go with different name prefixes, so a
// reordering would build folder names that match nothing.
const wchar_t* const SettingsHashes[6] = {
    L"k3vq0n2xw8hj5tzr1dmy7pc4lgsa6ebf", // A
    L"p9d2mw4rxk7v0qcz8tnh3ysb6lj1fgae", // B
    L"w1ej6nq8zr3xkd0cv5tmb2ph7lsy9gfa", // C
    L"c7z4mr0tqh9xwk2pj5ynd8vs1lbe6gaf", // D
    L"r5nx8k1vq3zm7cd0wtj2hp9ys4lbg6ef", // E
    L"h2qw9zr6xk0mv4cj8tnd1py7sb3lgfe5", // F
};

namespace {

const std::wstring ProductWord = L"Tessary Kaleon";
const std::wstring GenerationWord = L"Tessary Kaleon 12";

// Takes the error_code form so that a failed look-up does not throw; a path that cannot be
// examined counts as absent.
bool Exists(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec) && !ec;
}

// The words and shell folders the generation's paths are made of.
struct PathWords {
  explicit PathWords(void* source)
      : blank(source != nullptr), maker(GetCompanyName(source)), family(GetProductFamilyName(source)),
        product(blank ? L"" : ProductWord), generation(blank ? L"" : GenerationWord),
        localAppData(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA)),
        commonPrograms(GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS)), appData(GetUserAppDataPath()) {}

  // Must stay declared before product and generation: members are initialised in declaration
  // order, and both read it.
  const bool blank;
  const std::wstring maker;
  const std::wstring family;
  const std::wstring product;
  const std::wstring generation;
  const std::wstring localAppData;
  const std::wstring commonPrograms;
  const std::wstring appData;
};

std::wstring TempFolder() {
  return std::filesystem::path(GetUniqueTempPath(L"")).parent_path().wstring();
}

// Each name starts with its own backslash, so callers append it straight to a folder path.
std::vector<std::wstring> SettingsNames() {
  return {
      std::wstring(L"\\Kaleon12_StrongName_") + SettingsHashes[0],
      std::wstring(L"\\Kaleon12_StrongName_") + SettingsHashes[1],
      std::wstring(L"\\Kaleon12_StrongName_") + SettingsHashes[2],
      std::wstring(L"\\Brevnote_Url_") + SettingsHashes[3],
      L"\\UserManagement",
      std::wstring(L"\\VelnorZKR12.exe_StrongName_") + SettingsHashes[4],
      std::wstring(L"\\DraxumZKR12.exe_StrongName_") + SettingsHashes[5],
  };
}

} // namespace

std::wstring GetCompanyName(void* source) { return source == nullptr ? L"Halverond" : L""; }

std::wstring GetProductFamilyName(void* source) { return source == nullptr ? L"Tessary" : L""; }

// The source is kept as a plain pointer; the methods here compare it with null or hand it on, and
// do not release it.
Versioner12::Versioner12(const std::wstring& generationName, void* source)
    : generationName_(generationName), source_(source) {}

// Keyed by the same name that ServiceNames returns, so the two have to change together.
std::map<std::wstring, std::wstring> Versioner12::Services() { return {{generationName_, L"TessaryService.exe"}}; }

std::set<std::wstring> Versioner12::ServiceNames() { return {generationName_}; }

// The paths name no root key; the .DEFAULT form is one found beneath HKEY_USERS. Unlike the path
// lists, these do not vary with the source.
std::set<std::wstring> Versioner12::RegistryKeys() {
  return {
      L"Software\\" + generationName_,
      L".DEFAULT\\Software\\" + generationName_,
      L"Software\\Halverond\\" + generationName_,
      L"Software\\Halverond\\Tessary Photo 12",
      L"Software\\THalverond\\essary Kaleon 12\\Installation",
      L"Software\\Halverond\\Halverond Message",
  };
}

// The result mixes entries added unconditionally with entries added only when found, so a caller
// must expect some paths to be absent.
std::set<std::wstring> Versioner12::Files(const std::set<int>& kinds) {
  const PathWords words(source_);

  std::set<std::wstring> files;
  auto addExisting = [&files](const std::wstring& path) {
    if (Exists(path))
      files.insert(path);
  };

  files.insert(Path::GetOldInstallerFolder(generationName_));
  files.insert(Path::GetCompanyProgramDataFolder(words.blank) + L"\\" + words.generation);
  files.insert(Path::GetUserSettingsPath(words.blank));
  const std::vector<std::wstring> settings = SettingsNames();
  // With C:\L as local folder and Tessary as family, one result is C:\L\Tessary\UserManagement.
  // The seven names are tried under two bases, giving fourteen paths.
  for (const std::wstring& name : settings)
    files.insert(words.localAppData + L"\\" + words.family + name);
  for (const std::wstring& name : settings)
    files.insert(words.localAppData + L"\\Halverond_Software" + name);

  ForEachModule(kinds, source_, [&](const std::shared_ptr<IProductInfo>& module) {
    addExisting(module->InstallPath());
    const std::wstring oldName = module->OldAppName();
    // An empty old name would leave the path of the family folder itself, which other modules
    // share.
    if (!oldName.empty())
      addExisting(words.commonPrograms + L"\\" + words.family + L"\\" + oldName);
    const std::wstring appName = module->AppName();
    // Both parts are needed: without the folder the path would start at the root of the current
    // drive, and without the name it would be the whole application data folder.
    if (!words.appData.empty() && !appName.empty())
      addExisting(words.appData + L"\\" + appName);
  });
  if (!words.appData.empty()) {
    addExisting(words.appData + L"\\Halverond Software");
    addExisting(words.appData + L"\\" + words.product);
    addExisting(words.appData + L"\\" + words.maker + L"\\" + words.product);
  }
  addExisting(words.localAppData + L"\\Halverond\\Temp\\Halverond_Message_2.exe");
  const std::wstring temp = TempFolder();
  addExisting(temp + L"\\" + generationName_);
  addExisting(temp + L"\\" + words.maker + L"\\" + generationName_);

  // Emptiness is judged now, so a folder that still holds some of the files listed above is not
  // added by this step.
  const std::set<std::wstring> folders = Folders(kinds);
  files.insert(folders.begin(), folders.end());
  return files;
}

std::set<std::wstring> Versioner12::ParentFolders() {
  std::set<std::wstring> folders;
  const std::wstring installer = Path::GetOldInstallerFolder(generationName_);
  const size_t separator = installer.rfind(L'\\');
  // C:\A\B gives C:\A; a path without a backslash has no parent to offer and adds nothing.
  if (separator != std::wstring::npos)
    folders.insert(installer.substr(0, separator));
  const std::wstring maker = GetCompanyName(source_);
  // With an empty maker the path would be the temp folder itself, so it is left out.
  if (!maker.empty())
    folders.insert(TempFolder() + L"\\" + maker);
  return folders;
}

std::set<std::wstring> Versioner12::Shortcuts(const std::set<int>& kinds) {
  const std::wstring family = GetProductFamilyName(source_);
  const std::wstring programs = GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\" + family;
  const std::wstring desktop = GetSpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
  const std::wstring appData = GetSpecialFolderPath(CSIDL_APPDATA);

  std::set<std::wstring> shortcuts;
  ForEachModule(kinds, source_, [&](const std::shared_ptr<IProductInfo>& module) {
    const std::wstring oldName = module->OldAppName();
    if (!oldName.empty()) {
      const std::wstring folder = programs + L"\\" + oldName;
      // Only the folder is tested; the three links go in whether or not each exists. For an old
      // name X they are X.lnk, "Uninstall or Modify X.lnk" and "Uninstall X.lnk".
      if (Exists(folder)) {
        shortcuts.insert(folder + L"\\" + oldName + L".lnk");
        shortcuts.insert(folder + L"\\Uninstall or Modify " + oldName + L".lnk");
        shortcuts.insert(folder + L"\\Uninstall " + oldName + L".lnk");
      }
    }
    const std::wstring appName = module->AppName();
    if (!appName.empty()) {
      // Desktop and Quick Launch links are listed without any look at the disk.
      shortcuts.insert(desktop + L"\\" + appName + L".lnk");
      shortcuts.insert(appData + L"\\Microsoft\\Internet Explorer\\Quick Launch\\" + appName + L".lnk");
    }
  });
  return shortcuts;
}

std::set<std::wstring> Versioner12::Folders(const std::set<int>& kinds) {
  // Needs a name so that it lives until the return and times the whole method, module visits
  // included.
  const Detail::ProfileScope profile("generation lists: empty folders");
  const PathWords words(source_);

  std::set<std::wstring> folders;
  auto addEmpty = [&folders](const std::wstring& path) {
    // IsEmptyEntry also accepts a file of size 0, so such a file at one of these paths is listed
    // too.
    if (Detail::IsEmptyEntry(path))
      folders.insert(path);
  };
  addEmpty(Path::GetCompanyProgramDataFolder(words.blank));
  addEmpty(words.localAppData + L"\\" + words.family);
  addEmpty(words.localAppData + L"\\Halverond_Software");
  // Each path is judged as it stands: while an empty Temp exists, Halverond still has an entry and
  // is not listed. It can appear in a later call, once Temp is gone.
  addEmpty(words.localAppData + L"\\Halverond\\Temp");
  addEmpty(words.localAppData + L"\\Halverond");
  addEmpty(words.commonPrograms + L"\\" + words.family);
  if (!words.appData.empty()) {
    addEmpty(words.appData + L"\\Halverond Software");
    addEmpty(words.appData + L"\\" + words.maker);
    addEmpty(words.appData + L"\\" + words.product);
  }
  ForEachModule(kinds, source_, [&](const std::shared_ptr<IProductInfo>& module) {
    const std::wstring oldName = module->OldAppName();
    if (!oldName.empty())
      addEmpty(words.commonPrograms + L"\\" + words.family + L"\\" + oldName);
    const std::wstring appName = module->AppName();
    if (!words.appData.empty() && !appName.empty())
      addEmpty(Support::FileSystem::Combine(words.appData, appName));
  });
  return folders;
}

} // namespace RemovalTool
