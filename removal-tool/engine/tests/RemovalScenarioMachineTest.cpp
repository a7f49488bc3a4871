// The whole removal on a machine where the generation left every kind of trace: installed
// packages, running programs, files, shortcuts, registry keys and values, the message
// application; beside them the traces of neighbouring products, which must all survive.
#include "RemovalRecorder.h"

#include "RemovalTool/Msi.h"
#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"
#include "TestSupport/MessageApp.h"
#include "TestSupport/Packages.h"
#include "TestSupport/Processes.h"
#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Traces.h"

#include <gtest/gtest.h>

#include <cwctype>

#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using RemovalTests::Contains;
using RemovalTests::Recorder;
using RemovalTool::Msi::PackGuid;
using TestSupport::ChildProcess;
using TestSupport::Exists;
using TestSupport::FixturePackage;
using TestSupport::KnownFolder;
using TestSupport::Planted;
using TestSupport::PlantedValue;
using TestSupport::RegistryKeyGuard;
using TestSupport::ScopedPackage;
using TestSupport::StringData;
using TestSupport::Utf16Bytes;
namespace Packages = TestSupport::Packages;

const std::wstring Local = KnownFolder(CSIDL_LOCAL_APPDATA);
const std::wstring Roaming = KnownFolder(CSIDL_APPDATA);
const std::wstring Common = KnownFolder(CSIDL_COMMON_APPDATA);
const std::wstring Programs = KnownFolder(CSIDL_COMMON_PROGRAMS);
const std::wstring CommonDesktop = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
const std::wstring UserDesktop = KnownFolder(CSIDL_DESKTOPDIRECTORY);
const std::wstring Temp = TestSupport::TempPath();
const std::wstring QuickLaunch = Roaming + L"\\Microsoft\\Internet Explorer\\Quick Launch";

const std::wstring TypedPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths";
const std::wstring Shc = L"Software\\Microsoft\\Windows\\CurrentVersion\\UFH\\SHC";
const std::wstring Store = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store";
const std::wstring InstallerFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
const std::wstring Services = L"SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring MachineUserData = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18";

const std::wstring HKLM = L"HKEY_LOCAL_MACHINE\\";
const std::wstring HKCU = L"HKEY_CURRENT_USER\\";
const std::wstring HKU = L"HKEY_USERS\\";

std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (!path.empty() && path.back() == L'\\')
    path.pop_back();
  return path;
}

// The packages of the generation's modules that the scenario installs; beside them it installs
// another maker's product that shares a component with the main product.
const FixturePackage* const GenerationPackages[] = {&Packages::OrvelX86, &Packages::BranticX64, &Packages::StartupX64};

bool Registered(const FixturePackage& package) {
  return TestSupport::KeyExists(HKEY_LOCAL_MACHINE,
                                L"Software\\Classes\\Installer\\Products\\" + PackGuid(package.productCode),
                                KEY_WOW64_64KEY);
}

bool HasComponentValue(const std::wstring& component, const FixturePackage& package) {
  return TestSupport::ValueExists(HKEY_LOCAL_MACHINE, MachineUserData + L"\\Components\\" + PackGuid(component),
                                  PackGuid(package.productCode), KEY_WOW64_64KEY);
}

// What the installer and its uninstall may remove for a package besides the traces found.
bool IsRegistrationOf(const std::wstring& key, const FixturePackage& package) {
  for (const std::wstring& code : {PackGuid(package.productCode), PackGuid(package.upgradeCode),
                                   PackGuid(package.components[0]), PackGuid(package.components[1])}) {
    if (key.find(L"\\" + code) != std::wstring::npos)
      return true;
  }
  return key.find(L"\\Uninstall\\" + std::wstring(package.productCode)) != std::wstring::npos;
}

// The machine as far as a removal may change it: files and folders of the C: drive, the
// software keys of every root and view, the service keys and the values of the scan keys.
struct MachineState {
  std::set<std::wstring> files;
  std::map<REGSAM, std::set<std::wstring>> keys; // per view, with the root's name in front
  std::set<std::wstring> values;                 // "<view>|<root>\<scan key>\<name>"

  static MachineState Take() {
    MachineState state;
    state.files = TestSupport::FileTree(L"C:");
    struct Part {
      HKEY root;
      const std::wstring* name;
      std::wstring path;
    };
    const Part parts[] = {{HKEY_LOCAL_MACHINE, &HKLM, L"Software"},
                          {HKEY_LOCAL_MACHINE, &HKLM, L"SYSTEM\\CurrentControlSet\\Services"},
                          {HKEY_CURRENT_USER, &HKCU, L"Software"},
                          {HKEY_USERS, &HKU, L".DEFAULT\\Software"}};
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      for (const Part& part : parts) {
        for (const std::wstring& key : TestSupport::KeyTree(part.root, part.path, view)) {
          // The 32-bit view's keys as the 64-bit view shows them: taken in their own view.
          if (view == KEY_WOW64_64KEY && key.compare(0, 21, L"Software\\Wow6432Node") == 0)
            continue;
          state.keys[view].insert(*part.name + key);
        }
        for (const std::wstring& scanKey : {TypedPaths, Shc, Store, InstallerFolders}) {
          if (part.path != L"Software")
            continue;
          for (const std::wstring& value : TestSupport::ValueNames(part.root, scanKey, view))
            state.values.insert(std::to_wstring(view) + L"|" + *part.name + scanKey + L"\\" + value);
        }
      }
    }
    return state;
  }
};

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Whether a path or key text is the given one or lies below it (letter case aside).
bool AtOrBelow(const std::wstring& entry, const std::wstring& top) {
  const std::wstring e = Lower(entry);
  std::wstring t = Lower(top);
  while (!t.empty() && t.back() == L'\\')
    t.pop_back();
  return !t.empty() && e.compare(0, t.size(), t) == 0 && (e.size() == t.size() || e[t.size()] == L'\\');
}

// What the other test programs of the run make and remove meanwhile (they run beside this
// one): their folders directly in the temporary folder ("tessary-...") and their keys directly
// under a root's Software key ("TessaryTest-...").
bool OfAnotherTest(const std::wstring& path) {
  const std::wstring lower = Lower(path);
  const std::wstring temp = Lower(Temp) + L"\\tessary-";
  if (lower.compare(0, temp.size(), temp) == 0)
    return true;
  for (const std::wstring& root : {HKLM, HKCU, HKU + L".DEFAULT\\"}) {
    const std::wstring keys = Lower(root) + L"software\\tessarytest-";
    if (lower.compare(0, keys.size(), keys) == 0)
      return true;
  }
  return false;
}

template <class T>
std::set<T> Minus(const std::set<T>& from, const std::set<T>& taken) {
  std::set<T> rest;
  std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(), std::inserter(rest, rest.end()));
  return rest;
}

// Whether a path or key text is listed or lies below a listed one.
bool ListedOrBelow(const std::set<std::wstring>& listed, const std::wstring& entry) {
  for (std::wstring candidate = entry;;) {
    if (listed.count(candidate) != 0 || listed.count(candidate + L"\\") != 0)
      return true;
    const size_t separator = candidate.rfind(L'\\');
    if (separator == std::wstring::npos)
      return false;
    candidate.erase(separator);
  }
}

// A value planted in a scan key, with the text the finder shows for it.
struct PlantedScanValue {
  std::unique_ptr<PlantedValue> value;
  std::wstring shown;
};

class RemovalScenario : public ::testing::Test {
protected:
  void SetUp() override {
    pristine_ = MachineState::Take();
    Plant();
    for (const auto* package : {&Packages::OrvelX86, &Packages::BranticX64, &Packages::ForeignX64,
                                &Packages::StartupX64}) {
      // The main product goes last: its install folder is the one the modules' common key names.
      packages_.push_back(std::make_unique<ScopedPackage>(*package));
      ASSERT_TRUE(packages_.back()->Installed());
    }
    for (const auto* package : GenerationPackages)
      cached_.push_back(std::make_unique<TestSupport::InstallerCacheGuard>(package->productCode));
    installFolder_ = Packages::StartupX64.installFolder;
    PlantInstallFolder();
    message_ = std::make_unique<TestSupport::MessageApp>(
        KnownFolder(CSIDL_PROGRAM_FILESX86) + L"\\Halverond Message",
        RemovalTool::GetProductInfo(L"halverond-message", nullptr)->AppUninstallKey());
    ASSERT_TRUE(message_->Installed());

    program_ = TestSupport::StartProcess(installFolder_ + L"Tessary.exe", L"--seconds 120");
    service_ = TestSupport::StartProcess(installFolder_ + L"TessaryService.exe", L"--seconds 120");
    ASSERT_TRUE(program_.Started() && service_.Started());
  }

  // A generation trace: found by the search and gone after the removal.
  const Planted& Trace(const std::wstring& path, const std::string& content) {
    planted_.push_back(std::make_unique<Planted>(path, content));
    traces_.push_back(path);
    return *planted_.back();
  }
  const Planted& TraceFolder(const std::wstring& path) {
    planted_.push_back(std::make_unique<Planted>(path));
    traces_.push_back(path);
    return *planted_.back();
  }
  // A neighbour's file: never touched.
  void Decoy(const std::wstring& path) {
    planted_.push_back(std::make_unique<Planted>(path, "not the generation's"));
    decoys_.push_back(path);
  }
  void Guard(HKEY root, const std::wstring& path) { guards_.push_back(std::make_unique<RegistryKeyGuard>(root, path)); }
  void TraceKey(HKEY root, const std::wstring& path, REGSAM view = 0) {
    ASSERT_TRUE(TestSupport::SetString(root, path, L"Data", L"generation 12", view));
    traceKeys_.push_back({root, path});
  }
  void DecoyKey(HKEY root, const std::wstring& path, REGSAM view = 0) {
    ASSERT_TRUE(TestSupport::SetString(root, path, L"Data", L"not the generation's", view));
    decoyKeys_.push_back({root, path, view});
  }
  void TraceValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const std::string& bytes,
                  REGSAM view) {
    traceValues_.push_back(std::make_unique<PlantedValue>(root, key, name, type, bytes, view));
  }
  void DecoyValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const std::string& bytes,
                  REGSAM view) {
    decoyValues_.push_back(std::make_unique<PlantedValue>(root, key, name, type, bytes, view));
  }

  void Plant() {
    const std::wstring generation = L"Tessary Kaleon 12";
    // Keys of the maker, the product and the service, with the neighbours' keys among them.
    Guard(HKEY_CURRENT_USER, L"Software\\Halverond");
    Guard(HKEY_LOCAL_MACHINE, L"Software\\Halverond");
    Guard(HKEY_CURRENT_USER, L"Software\\THalverond");
    Guard(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 12");
    Guard(HKEY_LOCAL_MACHINE, L"Software\\Tessary Kaleon 12");
    Guard(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 11");
    Guard(HKEY_USERS, L".DEFAULT\\Software\\Tessary Kaleon 12");
    Guard(HKEY_USERS, L".DEFAULT\\Software\\Tessary Kaleon 11");
    Guard(HKEY_LOCAL_MACHINE, Services + L"Tessary Kaleon 12");
    Guard(HKEY_LOCAL_MACHINE, Services + L"Tessary Kaleon 11");

    TraceKey(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 12\\Recent");
    TraceKey(HKEY_LOCAL_MACHINE, L"Software\\Tessary Kaleon 12\\Cache", KEY_WOW64_64KEY);
    TraceKey(HKEY_USERS, L".DEFAULT\\Software\\Tessary Kaleon 12\\Settings");
    TraceKey(HKEY_CURRENT_USER, L"Software\\Halverond\\Tessary Kaleon 12\\Window");
    TraceKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\License", KEY_WOW64_32KEY);
    TraceKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\License", KEY_WOW64_64KEY);
    TraceKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Photo 12", KEY_WOW64_32KEY);
    TraceKey(HKEY_CURRENT_USER, L"Software\\THalverond\\essary Kaleon 12\\Installation");
    TraceKey(HKEY_CURRENT_USER, L"Software\\Halverond\\Halverond Message\\Accounts");
    TraceKey(HKEY_LOCAL_MACHINE, Services + generation + L"\\Parameters");
    ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE, Services + generation, L"ImagePath",
                                       L"C:\\Program Files\\Tessary\\Kaleon 12\\TessaryService.exe"));

    DecoyKey(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 11");
    DecoyKey(HKEY_USERS, L".DEFAULT\\Software\\Tessary Kaleon 11");
    DecoyKey(HKEY_CURRENT_USER, L"Software\\Halverond\\Tessary Velnor 13");
    DecoyKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 11\\Installation", KEY_WOW64_32KEY);
    DecoyKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 11\\Installation", KEY_WOW64_64KEY);
    DecoyKey(HKEY_CURRENT_USER, L"Software\\THalverond\\essary Kaleon 12\\Settings");
    DecoyKey(HKEY_LOCAL_MACHINE, Services + L"Tessary Kaleon 11");

    // Values that name the product: in the data (TypedPaths, binary UTF-16 in SHC) or in the
    // name, which is then a path (Compatibility Assistant, Installer folders).
    const std::wstring downloads = KnownFolder(CSIDL_PROFILE) + L"\\Downloads\\";
    const std::wstring setup = downloads + generation + L" Setup.exe";
    // Enumerated before the product's value, with more data than any buffer the search uses.
    DecoyValue(HKEY_CURRENT_USER, TypedPaths, L"url0", REG_SZ,
               StringData(std::wstring(1100000, L'x') + L"\\Tessary Kaleon 11"), 0);
    TraceValue(HKEY_CURRENT_USER, TypedPaths, L"url1", REG_SZ, StringData(Common + L"\\Halverond\\" + generation), 0);
    TraceValue(HKEY_CURRENT_USER, Shc, L"0", REG_BINARY, Utf16Bytes(CommonDesktop + L"\\" + generation + L".lnk"), 0);
    TraceValue(HKEY_CURRENT_USER, Store, setup, REG_BINARY, std::string("\x53\x41\x43\x50", 4), 0);
    TraceValue(HKEY_LOCAL_MACHINE, InstallerFolders, Common + L"\\Halverond\\" + generation + L"\\", REG_SZ,
               StringData(L""), KEY_WOW64_64KEY);
    TraceValue(HKEY_LOCAL_MACHINE, InstallerFolders, L"C:\\Program Files (x86)\\Halverond\\" + generation + L"\\",
               REG_SZ, StringData(L""), KEY_WOW64_32KEY);
    DecoyValue(HKEY_CURRENT_USER, TypedPaths, L"url2", REG_SZ, StringData(L"c:\\programdata\\halverond\\tessary kaleon 12"),
               0);
    DecoyValue(HKEY_CURRENT_USER, TypedPaths, L"url3", REG_SZ, StringData(L"C:\\Program Files\\Oskenwald\\Viewer"), 0);
    DecoyValue(HKEY_CURRENT_USER, Shc, L"1", REG_BINARY, Utf16Bytes(CommonDesktop + L"\\Tessary Kaleon 11.lnk"), 0);
    DecoyValue(HKEY_CURRENT_USER, Store, downloads + L"Tessary Kaleon 11 Setup.exe", REG_BINARY,
               std::string("\x53\x41\x43\x50", 4), 0);
    DecoyValue(HKEY_LOCAL_MACHINE, InstallerFolders, Common + L"\\Halverond\\Tessary Kaleon 11\\", REG_SZ,
               StringData(L""), KEY_WOW64_64KEY);
    DecoyValue(HKEY_LOCAL_MACHINE, InstallerFolders, L"C:\\Tools\\TESSARY KALEON 12 Notes\\", REG_SZ, StringData(L""),
               KEY_WOW64_32KEY);

    // Files: data, settings and temporary folders, and the neighbours' beside them.
    Trace(Common + L"\\" + generation + L"\\Installation\\setup.log", "log");
    Trace(Common + L"\\Halverond\\" + generation + L"\\Cache\\index.dat", "cache");
    Decoy(Common + L"\\Halverond\\Tessary Kaleon 11\\keep.dat");
    Trace(Roaming + L"\\Halverond\\Tessary Kaleon\\user.config", "<settings/>");
    Decoy(Roaming + L"\\Halverond\\Tessary Kaleon 11\\user.config");
    Trace(Local + L"\\Tessary\\Kaleon12_StrongName_" + RemovalTool::SettingsHashes[0] + L"\\12.0.7.1\\user.config",
          "<settings/>");
    Trace(Local + L"\\Tessary\\UserManagement\\users.xml", "<users/>");
    Decoy(Local + L"\\Tessary\\Kaleon11_StrongName_0123456789abcdefghijklmnopqrstuv\\user.config");
    Decoy(Local + L"\\Tessary\\notes.txt");
    // The only content of a folder that is removed once it is empty.
    Trace(Local + L"\\Halverond_Software\\Brevnote_Url_" + RemovalTool::SettingsHashes[3] + L"\\user.config",
          "<settings/>");
    Trace(Roaming + L"\\" + generation + L"\\recent.xml", "<recent/>");
    Trace(Roaming + L"\\Halverond Message\\inbox.dat", "inbox");
    Trace(Roaming + L"\\Halverond Software\\updates.log", "updates");
    Trace(Roaming + L"\\Tessary Kaleon\\layout.xml", "<layout/>");
    Trace(Local + L"\\Halverond\\Temp\\Halverond_Message_2.exe", "updater");
    Decoy(Local + L"\\Halverond\\Temp\\other-setup.tmp");
    Trace(Temp + L"\\" + generation + L"\\download.part", "part");
    Trace(Temp + L"\\Halverond\\" + generation + L"\\unpack\\data.cab", "cab");
    Decoy(Temp + L"\\Halverond\\Tessary Velnor 13\\data.cab");
    Decoy(Temp + L"\\Tessary Kaleon 11\\download.part");
    Decoy(L"C:\\Program Files\\Tessary\\Velnor 13\\velnor.dat");
    // An empty start-menu folder of a module that is not installed.
    TraceFolder(Programs + L"\\Tessary\\Draxum 12");

    // Shortcuts, and shortcuts of the same names elsewhere.
    for (const wchar_t* name : {L"Kaleon 12.lnk", L"Uninstall or Modify Kaleon 12.lnk", L"Uninstall Kaleon 12.lnk"})
      Trace(Programs + L"\\Tessary\\Kaleon 12\\" + std::wstring(name), "shortcut");
    Trace(CommonDesktop + L"\\" + generation + L".lnk", "shortcut");
    Trace(CommonDesktop + L"\\Halverond Message.lnk", "shortcut");
    Trace(QuickLaunch + L"\\" + generation + L".lnk", "shortcut");
    Decoy(Programs + L"\\Tessary\\Kaleon 11\\Kaleon 11.lnk");
    Decoy(Programs + L"\\Halverond Tools\\Kaleon 12.lnk");
    Decoy(UserDesktop + L"\\" + generation + L".lnk");
    Decoy(CommonDesktop + L"\\Tessary Kaleon 11.lnk");
  }

  // Left by the running product beside what its package installed.
  void PlantInstallFolder() {
    Trace(installFolder_ + L"Logs\\kaleon.log", "log");
    const Planted& service = Trace(installFolder_ + L"TessaryService.exe", "");
    ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", service.Path()));
  }

  // Every path the search must show.
  std::set<std::wstring> ExpectedPaths() const {
    const std::wstring install = WithoutTrailingSeparator(installFolder_);
    const std::wstring generation = L"Tessary Kaleon 12";
    const std::wstring strongName = Local + L"\\Tessary\\Kaleon12_StrongName_" + RemovalTool::SettingsHashes[0];
    const std::wstring brevnote = Local + L"\\Halverond_Software\\Brevnote_Url_" + RemovalTool::SettingsHashes[3];
    const std::wstring startMenu = Programs + L"\\Tessary\\Kaleon 12";
    return {
        installFolder_,
        install + L"\\Tessary.exe",
        install + L"\\TessaryService.exe",
        install + L"\\Logs",
        install + L"\\Logs\\kaleon.log",
        install + L"\\brantic",
        Packages::BranticX64.keyFile,
        message_->Folder(),
        *message_ / L"message-uninstaller.exe",
        *message_ / L"message-app.dat",
        *message_ / L"lang",
        *message_ / L"lang\\en.txt",
        Common + L"\\" + generation + L"\\Installation",
        Common + L"\\" + generation + L"\\Installation\\setup.log",
        Common + L"\\Halverond\\" + generation,
        Common + L"\\Halverond\\" + generation + L"\\Cache",
        Common + L"\\Halverond\\" + generation + L"\\Cache\\index.dat",
        Roaming + L"\\Halverond\\Tessary Kaleon",
        Roaming + L"\\Halverond\\Tessary Kaleon\\user.config",
        strongName,
        strongName + L"\\12.0.7.1",
        strongName + L"\\12.0.7.1\\user.config",
        Local + L"\\Tessary\\UserManagement",
        Local + L"\\Tessary\\UserManagement\\users.xml",
        brevnote,
        brevnote + L"\\user.config",
        Roaming + L"\\" + generation,
        Roaming + L"\\" + generation + L"\\recent.xml",
        Roaming + L"\\Halverond Message",
        Roaming + L"\\Halverond Message\\inbox.dat",
        Roaming + L"\\Halverond Software",
        Roaming + L"\\Halverond Software\\updates.log",
        Roaming + L"\\Tessary Kaleon",
        Roaming + L"\\Tessary Kaleon\\layout.xml",
        Local + L"\\Halverond\\Temp\\Halverond_Message_2.exe",
        Temp + L"\\" + generation,
        Temp + L"\\" + generation + L"\\download.part",
        Temp + L"\\Halverond\\" + generation,
        Temp + L"\\Halverond\\" + generation + L"\\unpack",
        Temp + L"\\Halverond\\" + generation + L"\\unpack\\data.cab",
        Programs + L"\\Tessary\\Draxum 12",
        startMenu,
        startMenu + L"\\Kaleon 12.lnk",
        startMenu + L"\\Uninstall or Modify Kaleon 12.lnk",
        startMenu + L"\\Uninstall Kaleon 12.lnk",
        CommonDesktop + L"\\" + generation + L".lnk",
        CommonDesktop + L"\\Halverond Message.lnk",
        QuickLaunch + L"\\" + generation + L".lnk",
    };
  }

  // Every key and value the search must show.
  std::set<std::wstring> ExpectedKeys() const {
    const std::wstring halverond = L"Software\\Halverond\\Tessary Kaleon 12";
    const std::wstring messageUninstall = RemovalTool::GetProductInfo(L"halverond-message", nullptr)->AppUninstallKey();
    std::set<std::wstring> keys{
        HKCU + L"Software\\Tessary Kaleon 12",
        HKCU + L"Software\\Tessary Kaleon 12\\Recent",
        // Only in the 64-bit view: shown, but its subkeys are not.
        HKLM + L"Software\\Tessary Kaleon 12",
        HKU + L".DEFAULT\\Software\\Tessary Kaleon 12",
        HKU + L".DEFAULT\\Software\\Tessary Kaleon 12\\Settings",
        HKCU + halverond,
        HKCU + halverond + L"\\Window",
        HKLM + halverond,
        HKLM + halverond + L"\\License",
        HKLM + halverond + L"\\Installation",
        HKLM + halverond + L"\\Modules",
        HKLM + halverond + L"\\Modules\\orvel-x86",
        HKLM + halverond + L"\\Modules\\brantic-x64",
        HKLM + L"Software\\Halverond\\Tessary Photo 12",
        HKCU + L"Software\\THalverond\\essary Kaleon 12\\Installation",
        HKCU + L"Software\\Halverond\\Halverond Message",
        HKCU + L"Software\\Halverond\\Halverond Message\\Accounts",
        HKCU + messageUninstall,
        HKLM + L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessary Kaleon 12",
        // Shown without what lies below it.
        HKLM + Services + L"Tessary Kaleon 12",
    };
    for (const auto& value : traceValues_)
      keys.insert((value->Root() == HKEY_CURRENT_USER ? HKCU : HKLM) + value->KeyPath() + L"\\" + value->Name());
    return keys;
  }

  // A file or folder that this scenario made: not there before it, and below what it planted,
  // in or above a package's install folder, the installer's cached packages, or the message
  // application's folder.
  bool MadeHere(const std::wstring& path) const {
    if (pristine_.files.count(path) != 0)
      return false;
    for (const auto& planted : planted_) {
      if (AtOrBelow(path, planted->Top()))
        return true;
    }
    for (const auto* package : GenerationPackages) {
      if (AtOrBelow(path, package->installFolder) || AtOrBelow(package->installFolder, path))
        return true;
    }
    return AtOrBelow(path, KnownFolder(CSIDL_WINDOWS) + L"\\Installer") || AtOrBelow(path, message_->Folder());
  }

  // A key that this scenario made: not there before it, and below a key it planted under.
  bool KeyMadeHere(REGSAM view, const std::wstring& taken, const std::wstring& key) {
    if (pristine_.keys[view].count(taken) != 0)
      return false;
    for (const auto& guard : guards_) {
      const std::wstring root = guard->Root() == HKEY_LOCAL_MACHINE ? HKLM : guard->Root() == HKEY_CURRENT_USER ? HKCU : HKU;
      if (AtOrBelow(key, root + guard->Path()))
        return true;
    }
    return AtOrBelow(key, HKCU + message_->UninstallKey());
  }

  struct Key {
    HKEY root;
    std::wstring path;
    REGSAM view = 0;
  };

  MachineState pristine_;
  std::vector<std::unique_ptr<RegistryKeyGuard>> guards_;
  std::vector<std::unique_ptr<Planted>> planted_;
  std::vector<std::unique_ptr<PlantedValue>> traceValues_;
  std::vector<std::unique_ptr<PlantedValue>> decoyValues_;
  std::vector<std::wstring> traces_;
  std::vector<std::wstring> decoys_;
  std::vector<Key> traceKeys_;
  std::vector<Key> decoyKeys_;
  TestSupport::PendingDeletionsGuard pending_;
  // Ended after the packages: a copy is only deleted once its product is gone.
  std::vector<std::unique_ptr<TestSupport::InstallerCacheGuard>> cached_;
  std::vector<std::unique_ptr<ScopedPackage>> packages_;
  std::wstring installFolder_;
  std::unique_ptr<TestSupport::MessageApp> message_;
  ChildProcess program_;
  ChildProcess service_;
};

TEST_F(RemovalScenario, SearchFindsEveryTraceAndNothingOfTheNeighbours) {
  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  EXPECT_EQ((std::vector<std::wstring>{L"Searching in file system...", L"Searching in registry..."}), recorder.texts);

  const RemovalTests::Found found = RemovalTests::Results(*finder);
  const FoundProductList products{
      {L"halverond-message", L"", L"4.2.1.7"},
      {L"orvel", Packages::OrvelX86.productCode, Packages::OrvelX86.version},
      {L"brantic", Packages::BranticX64.productCode, Packages::BranticX64.version},
      {L"startup", Packages::StartupX64.productCode, Packages::StartupX64.version},
  };
  EXPECT_EQ(products, found.products);
  EXPECT_EQ(ExpectedPaths(), found.paths);
  EXPECT_EQ(ExpectedKeys(), found.keys);
}

TEST_F(RemovalScenario, RemovalTakesEveryTraceAndLeavesTheRest) {
  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  const RemovalTests::Found found = RemovalTests::Results(*finder);
  ASSERT_EQ(4u, found.products.size());
  const MachineState before = MachineState::Take();
  const std::vector<std::wstring> pendingBefore = TestSupport::PendingDeletions();
  recorder.texts.clear();
  // The message application's uninstaller has run once the next module's turn comes (its
  // folder, with the record it writes, goes later with the files).
  std::map<std::wstring, std::wstring> record;
  recorder.onText = [&](const std::wstring& text) {
    if (text == L"Uninstalling: orvel")
      record = message_->Record();
  };

  finder->Remove();

  EXPECT_EQ((std::vector<std::wstring>{L"Stopping services...", L"Uninstalling: halverond-message",
                                       L"Uninstalling: orvel", L"Uninstalling: brantic", L"Uninstalling: startup",
                                       L"Removing Shortcuts...", L"Removing Files...", L"Removing registry keys..."}),
            recorder.texts);
  ASSERT_EQ(1u, recorder.finished.size());
  EXPECT_EQ(FailureMap(), recorder.finished[0]);
  EXPECT_EQ(pendingBefore, TestSupport::PendingDeletions()) << "nothing to delete at the next start";

  // Programs ended, uninstallers run.
  EXPECT_TRUE(program_.WaitForExit(0));
  EXPECT_TRUE(service_.WaitForExit(0));
  EXPECT_EQ(L"finished", record[TestSupport::MessageUninstaller::RecordStage]);
  EXPECT_EQ(L"ok", record[TestSupport::MessageUninstaller::RecordSwitches]);
  EXPECT_FALSE(message_->KeyExists());
  EXPECT_FALSE(Exists(message_->Folder()));
  for (const auto* package : GenerationPackages) {
    EXPECT_FALSE(TestSupport::IsProductInstalled(package->productCode)) << package->id;
    EXPECT_FALSE(Registered(*package)) << package->id;
    // Removed by its own uninstall: the module found through its x86 upgrade code too, whose
    // folder is not among the folders the removal deletes.
    EXPECT_FALSE(Exists(package->keyFile)) << package->id;
    for (const wchar_t* component : package->components)
      EXPECT_FALSE(HasComponentValue(component, *package)) << package->id;
  }
  // The other maker's product is whole, the shared component still its own.
  EXPECT_TRUE(TestSupport::IsProductInstalled(Packages::ForeignX64.productCode));
  EXPECT_TRUE(Registered(Packages::ForeignX64));
  EXPECT_TRUE(Exists(Packages::ForeignX64.keyFile));
  EXPECT_TRUE(Exists(Packages::SharedFile));
  EXPECT_TRUE(HasComponentValue(Packages::SharedComponent, Packages::ForeignX64));
  EXPECT_FALSE(HasComponentValue(Packages::SharedComponent, Packages::StartupX64));
  wchar_t sharedPath[MAX_PATH] = {};
  DWORD sharedLength = MAX_PATH;
  EXPECT_EQ(INSTALLSTATE_LOCAL,
            MsiGetComponentPathW(Packages::ForeignX64.productCode, Packages::SharedComponent, sharedPath, &sharedLength));

  for (const std::wstring& trace : traces_)
    EXPECT_FALSE(Exists(trace)) << trace;
  for (const std::wstring& path : found.paths)
    EXPECT_FALSE(Exists(path)) << path;
  for (const std::wstring& decoy : decoys_)
    EXPECT_TRUE(Exists(decoy)) << decoy;
  // Emptied by the removal and removed with it; the folders that hold a neighbour's traces stay.
  EXPECT_FALSE(Exists(Local + L"\\Halverond_Software"));
  for (const std::wstring& kept : {Local + L"\\Tessary", Local + L"\\Halverond\\Temp", Programs + L"\\Tessary",
                                   Common + L"\\Halverond", Roaming + L"\\Halverond"})
    EXPECT_TRUE(Exists(kept)) << kept;

  for (const Key& key : traceKeys_) {
    EXPECT_FALSE(TestSupport::KeyExists(key.root, key.path, KEY_WOW64_64KEY)) << key.path;
    EXPECT_FALSE(TestSupport::KeyExists(key.root, key.path, KEY_WOW64_32KEY)) << key.path;
  }
  for (const Key& key : decoyKeys_)
    EXPECT_TRUE(TestSupport::KeyExists(key.root, key.path, key.view)) << key.path;
  for (const auto& value : traceValues_)
    EXPECT_FALSE(value->Present()) << value->Name();
  for (const auto& value : decoyValues_)
    EXPECT_TRUE(value->Present()) << value->Name();

  // Nothing else went: every file, key and value that is gone was shown, lies inside what was
  // shown, belongs to the uninstalled packages' own installer data, or was made by this
  // scenario (what it planted, the packages' folders, the message application) and was not
  // there before it.
  const MachineState after = MachineState::Take();
  for (const std::wstring& gone : Minus(before.files, after.files))
    EXPECT_TRUE(OfAnotherTest(gone) || ListedOrBelow(found.paths, gone) || MadeHere(gone)) << gone;
  for (const auto& view : before.keys) {
    const std::set<std::wstring> goneKeys = Minus(view.second, after.keys.at(view.first));
    auto isRegistration = [](const std::wstring& key) {
      for (const auto* package : GenerationPackages) {
        if (IsRegistrationOf(key, *package))
          return true;
      }
      return false;
    };
    for (const std::wstring& gone : goneKeys) {
      // The 32-bit view's keys are taken through their redirected names; shown and planted
      // under the names the program uses.
      const std::wstring redirected = HKLM + L"Software\\Wow6432Node\\";
      const std::wstring named =
          gone.compare(0, redirected.size(), redirected) == 0 ? HKLM + L"Software\\" + gone.substr(redirected.size()) : gone;
      // The installer's uninstall also deletes parent keys it leaves empty ("...\Uninstall").
      bool emptiedParent = false;
      for (auto below = goneKeys.upper_bound(gone);
           !emptiedParent && below != goneKeys.end() && below->compare(0, gone.size() + 1, gone + L"\\") == 0; ++below)
        emptiedParent = isRegistration(*below);
      EXPECT_TRUE(OfAnotherTest(named) || ListedOrBelow(found.keys, named) || isRegistration(gone) || emptiedParent ||
                  KeyMadeHere(view.first, gone, named))
          << gone;
    }
  }
  std::set<std::wstring> planted;
  for (const auto& value : traceValues_)
    planted.insert(std::to_wstring(value->View() == 0 ? KEY_WOW64_64KEY : value->View()) + L"|" +
                   (value->Root() == HKEY_CURRENT_USER ? HKCU : HKLM) + value->KeyPath() + L"\\" + value->Name());
  for (const std::wstring& gone : Minus(before.values, after.values)) {
    const std::wstring shared = gone.substr(gone.find(L'|'));
    const bool userValue = shared.compare(1, HKCU.size(), HKCU) == 0;
    EXPECT_TRUE(planted.count(gone) != 0 ||
                (userValue && (planted.count(std::to_wstring(KEY_WOW64_64KEY) + shared) != 0 ||
                               planted.count(std::to_wstring(KEY_WOW64_32KEY) + shared) != 0)))
        << gone;
  }
}

// The common install folder of the modules names a system folder: nothing in it is shown as a
// trace of the product, and the removal leaves it as it was.
class ProtectedInstallFolder : public ::testing::TestWithParam<std::wstring> {};

TEST_P(ProtectedInstallFolder, IsNeitherShownNorRemoved) {
  const std::wstring folder = GetParam();
  const std::wstring tree = WithoutTrailingSeparator(folder);
  RegistryKeyGuard makerKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond");
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(startup.Installed());
  ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE,
                                     RemovalTool::GetProductInfo(L"startup", nullptr)->AppInstallationKey(),
                                     L"INSTALL_FOLDER", folder, KEY_WOW64_32KEY));
  Planted sentinel(tree + L"\\tessary-sentinel-" + std::to_wstring(GetCurrentProcessId()) + L".txt", "system");
  const std::set<std::wstring> pristine = TestSupport::FileTree(tree);

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  const RemovalTests::Found found = RemovalTests::Results(*finder);
  ASSERT_EQ(1u, found.products.size());
  EXPECT_FALSE(ListedOrBelow(found.paths, tree));
  EXPECT_FALSE(Contains(found.paths, sentinel.Path()));

  finder->Remove();
  ASSERT_EQ(1u, recorder.finished.size());
  EXPECT_FALSE(TestSupport::IsProductInstalled(Packages::StartupX64.productCode));
  EXPECT_TRUE(Exists(sentinel.Path()));
  // Only what the package itself installed is gone.
  for (const std::wstring& gone : Minus(pristine, TestSupport::FileTree(tree))) {
    const bool own = gone.find(L"\\Tessary") != std::wstring::npos || gone.find(L"\\Halverond Shared") != std::wstring::npos ||
                     gone.find(L"\\windows\\Installer\\") != std::wstring::npos;
    EXPECT_TRUE(own) << gone;
  }
}

std::string SystemFolderName(const ::testing::TestParamInfo<std::wstring>& info) {
  const char* const names[] = {"DriveRoot", "ProgramFiles", "ProfilesParent", "LocalAppData"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(SystemFolders, ProtectedInstallFolder,
                         ::testing::Values(L"C:\\", L"C:\\Program Files\\", L"C:\\users", Local), SystemFolderName);

} // namespace
