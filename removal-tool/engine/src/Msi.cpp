#include "RemovalTool/Msi.h"
#include "detail/Profile.h"

#include "RemovalTool/Registry.h"
#include "WinCommon/Handles.h"

#include <windows.h>

#include <msi.h>

#include <algorithm>
#include <utility>

namespace RemovalTool {
namespace Msi {

namespace {

// A product or component code in registry form, with its terminator.
constexpr DWORD GuidBufferLength = 39;

// "<system folder>\msiexec.exe"; empty when the system folder is not known.
std::wstring SystemMsiexec() {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH)
    return std::wstring();
  return std::wstring(folder, length) + L"\\msiexec.exe";
}

} // namespace

bool GetRelatedProductCode(const std::wstring& upgradeCode, std::wstring& productCode) {
  const Detail::ProfileScope profile("installer: related product");
  productCode.clear();
  wchar_t buffer[GuidBufferLength] = {};
  if (MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, 0, buffer) != ERROR_SUCCESS)
    return false;
  productCode = buffer;
  return !productCode.empty();
}

unsigned UninstallRelatedProduct(const std::wstring& upgradeCode) {
  wchar_t productCode[GuidBufferLength] = {};
  if (MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, 0, productCode) != ERROR_SUCCESS)
    return 0;

  // By its full path: a search by name would look in the tool's own folder and in the
  // current folder first, where anyone may have put an msiexec.exe.
  const std::wstring application = SystemMsiexec();
  if (application.empty())
    return ERROR_PATH_NOT_FOUND;
  std::wstring commandLine = L"\"" + application + L"\" /quiet /norestart /uninstall " + productCode +
                             L" MSIRESTARTMANAGERCONTROL=0 MSIRMSHUTDOWN=2 ";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    // Never 0: the caller would take an uninstall that did not run for a success.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
  }

  const WinCommon::KernelHandle thread(process.hThread);
  const WinCommon::KernelHandle started(process.hProcess);
  DWORD exitCode = ERROR_GEN_FAILURE;
  WaitForSingleObject(started.Get(), INFINITE);
  if (!GetExitCodeProcess(started.Get(), &exitCode)) {
    const DWORD error = GetLastError();
    exitCode = error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
  }
  return exitCode;
}

std::vector<std::wstring> GetProductComponents(const std::wstring& productCode) {
  std::vector<std::wstring> components;
  for (DWORD index = 0;; ++index) {
    wchar_t component[GuidBufferLength] = {};
    // Any answer but a component ends the walk: an index that fails once would fail again.
    if (MsiEnumComponentsW(index, component) != ERROR_SUCCESS)
      break;
    INSTALLSTATE state = INSTALLSTATE_UNKNOWN;
    const UINT answer =
        MsiQueryComponentStateW(productCode.c_str(), nullptr, MSIINSTALLCONTEXT_MACHINE, component, &state);
    if (answer == ERROR_SUCCESS || answer == ERROR_ACCESS_DENIED || answer == ERROR_MORE_DATA)
      components.push_back(PackGuid(component));
  }
  return components;
}

std::wstring PackGuid(const std::wstring& guid) {
  std::wstring packed;
  packed.reserve(32);
  for (wchar_t c : guid) {
    if (c != L'{' && c != L'}' && c != L'-')
      packed += c;
  }
  if (packed.size() != 32)
    return std::wstring();
  std::reverse(packed.begin(), packed.begin() + 8);
  std::reverse(packed.begin() + 8, packed.begin() + 12);
  std::reverse(packed.begin() + 12, packed.begin() + 16);
  for (size_t i = 16; i < 32; i += 2)
    std::swap(packed[i], packed[i + 1]);
  return packed;
}

} // namespace Msi

namespace {

// Only a real packed code may be joined to a key path: an empty or odd one would name the
// parent key, that is every product's registration.
bool IsPackedCode(const std::wstring& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
         });
}

// A component key and an upgrade-code key hold one value per product of the component or of
// the upgrade code: only the product's own value goes, and the key once nothing is left in it.
void RemoveProductValue(HKEY root, const std::wstring& keyPath, const std::wstring& packedProductCode,
                        RegistryView view) {
  WinCommon::RegistryKey key(root, keyPath, KEY_READ | KEY_SET_VALUE | Registry::ViewFlag(view));
  if (!key)
    return;
  RegDeleteValueW(key.Get(), packedProductCode.c_str());
  DWORD subKeys = 0;
  DWORD values = 0;
  const LONG info = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr);
  key.Reset();
  if (info == ERROR_SUCCESS && subKeys == 0 && values == 0)
    Registry::DeleteKeyTree(root, keyPath, view);
}

} // namespace

void RemoveInstallerRegistration(const std::wstring& packedProductCode, const std::wstring& packedUpgradeCode,
                                 const std::vector<std::wstring>& packedComponents) {
  static std::wstring userDataPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
  static std::wstring foundSid;
  // The view of the look-up and of every deletion below.
  static const RegistryView view = Registry::WidestView();

  const bool product = IsPackedCode(packedProductCode);
  const bool upgrade = IsPackedCode(packedUpgradeCode);
  // Another product under the same upgrade code keeps its entry there.
  auto removeFromUpgradeCode = [&](HKEY root, const std::wstring& upgradeCodes) {
    if (product && upgrade)
      RemoveProductValue(root, upgradeCodes + packedUpgradeCode, packedProductCode, view);
  };
  if (product) {
    Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Installer\\Features\\" + packedProductCode, view);
    Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Installer\\Products\\" + packedProductCode, view);
  }
  removeFromUpgradeCode(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Installer\\UpgradeCodes\\");
  if (product) {
    Registry::DeleteKeyTree(HKEY_CLASSES_ROOT, L"Installer\\Features\\" + packedProductCode, view);
    Registry::DeleteKeyTree(HKEY_CLASSES_ROOT, L"Installer\\Products\\" + packedProductCode, view);
  }
  removeFromUpgradeCode(HKEY_CLASSES_ROOT, L"Installer\\UpgradeCodes\\");

  for (const std::wstring& component : packedComponents) {
    const bool usable = IsPackedCode(component);
    if (usable && foundSid.empty()) {
      if (auto sids = Registry::GetSubKeyNamesInView(userDataPath, view)) {
        for (const std::wstring& sid : *sids) {
          if (Registry::KeyOpens(HKEY_LOCAL_MACHINE, userDataPath + L"\\" + sid + L"\\Components\\" + component,
                                 Registry::ReadMask(view))) {
            foundSid = sid;
            userDataPath += L"\\" + sid;
            break;
          }
        }
      }
    }
    removeFromUpgradeCode(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\");
    if (product) {
      Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, userDataPath + L"\\Products\\" + packedProductCode, view);
      if (usable)
        RemoveProductValue(HKEY_LOCAL_MACHINE, userDataPath + L"\\Components\\" + component, packedProductCode, view);
    }
  }
}

} // namespace RemovalTool
