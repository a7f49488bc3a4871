/*
 * Drives msiexec to install and uninstall fixture packages, and puts the machine back even after
 * an uninstall that ended badly. Install and uninstall each build one command line and hand back
 * the exit code of the process. ScopedPackage ties both to an object's life: its destructor
 * uninstalls, falls back on deleting the registration by hand and, where an uninstall entry or key
 * file remains, runs a full install and uninstall again. Two environment variables steer how an
 * uninstall ends, so ScopedPackage clears them around its own installer runs.
 */
#include "TestSupport/Packages.h"
#include "TestSupport/Registry.h"

#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <msi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace TestSupport {

namespace {

// Read by the conditions of the fixture packages' uninstall actions (actions.wxi).
constexpr const wchar_t* FailVariable = L"TESSARY_FIXTURE_FAIL";
constexpr const wchar_t* RebootVariable = L"TESSARY_FIXTURE_REBOOT";

const std::wstring InstallerKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer";
// S-1-5-18 is the Local System account, under which the installer records per-machine products.
const std::wstring MachineUserData = InstallerKey + L"\\UserData\\S-1-5-18";
const std::wstring UninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The full path, in quotes, keeps the process search from picking another msiexec, since
// RunProcess passes the command line without a separate program name.
std::wstring Msiexec() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  return L"\"" + std::wstring(system) + L"\\msiexec.exe\"";
}

// An inner quote is doubled, which msiexec reads as one literal quote: a"b becomes "a""b".
std::wstring Quoted(const std::wstring& value) {
  std::wstring text = L"\"";
  for (wchar_t c : value) {
    text += c;
    if (c == L'"')
      text += c;
  }
  return text + L"\"";
}

// Every pair starts with a space, so the text can follow a command line directly and is empty when
// there are no properties. INSTALLDIR with C:\My App gives INSTALLDIR="C:\My App" after the space.
std::wstring PropertyText(const MsiProperties& properties) {
  std::wstring text;
  for (const auto& property : properties)
    text += L" " + property.first + L"=" + Quoted(property.second);
  return text;
}

// The install folder that the properties choose.
std::wstring InstallFolder(const FixturePackage& package, const MsiProperties& properties) {
  std::wstring folder = package.installFolder;
  for (const auto& property : properties) {
    if (property.first == L"INSTALLDIR")
      folder = property.second;
  }
  // The key file's relative part is appended to this result as it is, hence the closing backslash.
  // An empty folder stays empty instead of turning into the root of the current drive.
  if (!folder.empty() && folder.back() != L'\\')
    folder += L'\\';
  return folder;
}

// The installer's packed form of a code in registry form.
std::wstring Pack(const std::wstring& guid) {
  std::wstring digits;
  std::copy_if(guid.begin(), guid.end(), std::back_inserter(digits),
               [](wchar_t c) { return c != L'{' && c != L'}' && c != L'-'; });
  // The empty result marks a malformed code; RemoveRegistration relies on it.
  if (digits.size() != 32)
    return L"";
  // The first three groups (8, 4 and 4 digits) are each reversed as a whole, the other 16 digits
  // are swapped in pairs. {12345678-ABCD-EF01-2345-6789ABCDEF01} becomes
  // 87654321DCBA10FE32547698BADCFE10.
  std::reverse(digits.begin(), digits.begin() + 8);
  std::reverse(digits.begin() + 8, digits.begin() + 12);
  std::reverse(digits.begin() + 12, digits.begin() + 16);
  for (size_t i = 16; i < 32; i += 2)
    std::swap(digits[i], digits[i + 1]);
  return digits;
}

// A key that cannot be opened counts as absent, whatever the reason; the overload that takes a
// root key treats a denied one as present.
bool KeyExists(const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

void DeleteTree(const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
    return;
  // With no subkey name this empties the key but leaves the key itself, which the last call
  // removes once the handle is closed.
  RegDeleteTreeW(key, nullptr);
  RegCloseKey(key);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
}

// Deletes one value; the key goes too when nothing is left in it.
void DeleteValue(const std::wstring& path, const std::wstring& name, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_SET_VALUE | view, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, name.c_str());
  // Both counts start at 1 so that a failed query leaves the key in place.
  DWORD subKeys = 1, values = 1;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  if (subKeys == 0 && values == 0)
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
}

// Returns a finished list, not a running enumeration: RemoveRegistration may delete keys below the
// path while it goes through the names, which would shift the indexes.
std::vector<std::wstring> SubKeys(const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return {};
  std::vector<std::wstring> names = SubKeyNames(key);
  RegCloseKey(key);
  return names;
}

// A 32-bit package has its uninstall entry in the 32-bit view, so looking in the wrong view would
// miss it.
REGSAM PackageView(const FixturePackage& package) { return package.x64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// Sets (or, with an empty value, removes) an environment variable and puts it back later.
class ScopedVariable {
public:
  // Only the pointer to the name is kept, so the name must outlive the object; the constants above
  // do.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buffer[512];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 512);
    // The call returns 0 when there is no value and the needed size when the buffer is too small,
    // so the buffer holds text only between those two.
    had_ = length > 0 && length < 512;
    if (had_)
      previous_.assign(buffer, length);
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? previous_.c_str() : nullptr); }
  // A copy would put the old value back a second time, perhaps over a newer one.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring previous_;
};

// Removes the install folder and its parents while they are empty (the installer leaves
// the parents of the folders it created).
void RemoveEmptyParents(const std::wstring& installFolder) {
  std::wstring folder = installFolder;
  while (!folder.empty() && folder.back() == L'\\')
    folder.pop_back();
  // The parents stop below C:\Program Files, C:\Program Files (x86) or any other top folder.
  for (bool own = true; own || std::count(folder.begin(), folder.end(), L'\\') >= 2; own = false) {
    if (folder.size() <= 3 || folder.find(L'\\') == std::wstring::npos) // a drive's root
      return;
    // RemoveDirectoryW refuses a folder with content, and that ends the walk. A folder that is
    // already gone counts as removed, so its parents still get their turn.
    if (!RemoveDirectoryW(folder.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND)
      return;
    folder.erase(folder.rfind(L'\\'));
  }
}

} // namespace

unsigned long InstallPackage(const std::wstring& msi, const MsiProperties& properties) {
  // A name without a backslash is looked up among the fixtures; anything else is used as a path.
  const std::wstring path = msi.find(L'\\') == std::wstring::npos ? FixturePath(msi) : msi;
  return RunProcess(Msiexec() + L" /i " + Quoted(path) + L" /quiet /norestart" + PropertyText(properties));
}

unsigned long InstallPackage(const FixturePackage& package, const MsiProperties& properties) {
  return InstallPackage(package.file, properties);
}

// The product is found by its code, which has no spaces and so needs no quotes. With /norestart a
// pending restart shows up only as exit code 3010.
unsigned long UninstallPackage(const std::wstring& productCode, const MsiProperties& properties) {
  return RunProcess(Msiexec() + L" /x " + productCode + L" /quiet /norestart" + PropertyText(properties));
}

// An advertised product, or one installed for another user, has a different state and counts as
// not installed.
bool IsProductInstalled(const std::wstring& productCode) {
  return MsiQueryProductStateW(productCode.c_str()) == INSTALLSTATE_DEFAULT;
}

// Deletes what the installer has on record for the product without running the installer; the
// product's files stay. Upgrade codes and components can be shared with other products, so there
// only the value named after this product is deleted, and the key only once it is empty.
void RemoveRegistration(const FixturePackage& package) {
  const std::wstring product = Pack(package.productCode);
  const std::wstring upgrade = Pack(package.upgradeCode);
  // With an empty code the paths below would name the parent keys, and DeleteTree would wipe the
  // records of every product.
  if (product.empty() || upgrade.empty()) {
    ADD_FAILURE() << "malformed code in the package table";
    return;
  }
  // The installer's own data is in the 64-bit view, whatever the package.
  const REGSAM view = KEY_WOW64_64KEY;
  DeleteTree(L"Software\\Classes\\Installer\\Products\\" + product, view);
  DeleteTree(L"Software\\Classes\\Installer\\Features\\" + product, view);
  DeleteValue(L"Software\\Classes\\Installer\\UpgradeCodes\\" + upgrade, product, view);
  DeleteValue(InstallerKey + L"\\UpgradeCodes\\" + upgrade, product, view);
  DeleteTree(MachineUserData + L"\\Products\\" + product, view);
  const std::wstring components = MachineUserData + L"\\Components";
  // A component key has one value per product that uses it, named by the packed product code, so
  // each component has to be visited.
  for (const std::wstring& component : SubKeys(components, view))
    DeleteValue(components + L"\\" + component, product, view);
  // The uninstall entry is named by the code in its ordinary form, not the packed one.
  DeleteTree(UninstallKey + package.productCode, PackageView(package));
}

// Deletes the installer's own copy of the package. The path comes from the product's registration,
// so this works only while that is still there; false means no registration, no path or a failed
// deletion.
bool DeleteCachedPackage(const FixturePackage& package) {
  const std::wstring key = MachineUserData + L"\\Products\\" + Pack(package.productCode) + L"\\InstallProperties";
  wchar_t path[MAX_PATH + 1] = {};
  // One character less than the buffer holds, so the zeroed last one ends the text even if the
  // stored string has no terminator.
  DWORD size = MAX_PATH * sizeof(wchar_t);
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
    return false;
  const LONG read =
      RegQueryValueExW(handle, L"LocalPackage", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(handle);
  return read == ERROR_SUCCESS && path[0] != L'\0' && DeleteFileW(path);
}

// A failed install is reported but the object still exists, so the destructor cleans up whatever
// the attempt left. Only 0 passes here; 3010 is a failure for an install.
ScopedPackage::ScopedPackage(const FixturePackage& package, MsiProperties properties, const std::wstring& source)
    : package_(package), properties_(std::move(properties)) {
  ScopedVariable fail(FailVariable, nullptr);
  ScopedVariable reboot(RebootVariable, nullptr);
  installExitCode_ = InstallPackage(source.empty() ? std::wstring(package_.file) : source, properties_);
  if (installExitCode_ != 0)
    ADD_FAILURE() << "installing " << std::string(package_.file, package_.file + wcslen(package_.file))
                  << " ended with " << installExitCode_;
}

ScopedPackage::~ScopedPackage() {
  ScopedVariable fail(FailVariable, nullptr);
  ScopedVariable reboot(RebootVariable, nullptr);
  const std::string name(package_.file, package_.file + wcslen(package_.file));

  if (IsProductInstalled(package_.productCode)) {
    const unsigned long code = UninstallPackage(package_.productCode, properties_);
    // 3010 is a success that waits for a restart. After any other code the registration is deleted
    // by hand, and the check for leftovers below deals with the files.
    if (code != 0 && code != 3010)
      RemoveRegistration(package_);
  }

  const std::wstring folder = InstallFolder(package_, properties_);
  const std::wstring keyFile = folder + (package_.keyFile + wcslen(package_.installFolder));
  const bool leftOver =
      KeyExists(UninstallKey + package_.productCode, PackageView(package_)) || Exists(keyFile);
  if (leftOver) {
    // Installed but no longer registered: a new install takes the files and keys over again.
    // Under Wine the uninstall entry alone makes it believe the product is installed, and an
    // install then registers nothing: the rest of the registration goes first.
    RemoveRegistration(package_);
    const unsigned long installed = InstallPackage(package_, properties_);
    // Runs even if the install failed, to take away a partial result; the report then shows both
    // codes.
    const unsigned long removed = UninstallPackage(package_.productCode, properties_);
    if (installed != 0 || (removed != 0 && removed != 3010)) {
      RemoveRegistration(package_);
      ADD_FAILURE() << "cleaning up " << name << ": install " << installed << ", uninstall " << removed;
    }
  }

  // Has to follow the uninstall, because only empty folders are removed.
  RemoveEmptyParents(folder);

  if (IsProductInstalled(package_.productCode))
    ADD_FAILURE() << name << " is still installed after the clean-up";
}

// Makes uninstalls end with the given code for as long as the object lives, for one package or,
// without one, for all. A ScopedPackage destroyed meanwhile still uninstalls normally, since it
// clears both variables first.
ScopedUninstallOutcome::ScopedUninstallOutcome(unsigned long exitCode, const FixturePackage* only) {
  if (exitCode == 1603) {
    variable_ = FailVariable;
  } else if (exitCode == 3010) {
    variable_ = RebootVariable;
  } else {
    ADD_FAILURE() << "the fixture packages can end an uninstall with 1603 or 3010, not " << exitCode;
    return;
  }
  wchar_t buffer[512];
  const DWORD length = GetEnvironmentVariableW(variable_.c_str(), buffer, 512);
  hadValue_ = length > 0 && length < 512;
  if (hadValue_)
    previous_.assign(buffer, length);
  SetEnvironmentVariableW(variable_.c_str(), only ? only->id : L"*");
}

ScopedUninstallOutcome::~ScopedUninstallOutcome() {
  // The name is empty when the constructor rejected the exit code, and then nothing was changed.
  if (!variable_.empty())
    SetEnvironmentVariableW(variable_.c_str(), hadValue_ ? previous_.c_str() : nullptr);
}

} // namespace TestSupport
