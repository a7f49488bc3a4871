#include "RemovalTool/ProductFinder.h"

#include "RemovalTool/ExeInstaller.h"
#include "RemovalTool/Log.h"
#include "RemovalTool/Msi.h"
#include "RemovalTool/Process.h"
#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"
#include "Support/FileSystem.h"
#include "detail/EntryAttributes.h"

#include <filesystem>

namespace RemovalTool {

namespace {

bool ExistsAndIsEmpty(const std::wstring& path) {
  std::error_code ec;
  const bool empty = std::filesystem::is_empty(std::filesystem::path(path), ec);
  return !ec && empty;
}

// The upgrade code under which the module's product is installed: the x64 code, or the x86
// code when only that one has a related product.
std::wstring InstalledUpgradeCode(IProductInfo& module) {
  const std::wstring x64 = module.UpgradeCodeX64();
  const std::wstring x86 = module.UpgradeCodeX86();
  std::wstring related;
  if (!x64.empty() && Msi::GetRelatedProductCode(x64, related))
    return x64;
  if (!x86.empty() && Msi::GetRelatedProductCode(x86, related))
    return x86;
  return x64;
}

bool IsRetryCode(unsigned code) { return code == 1602 || code == 1603 || code == 1612; }

} // namespace

void ProductFinder::StopServices() {
  progress_(L"Stopping services...");
  if (!versioner_)
    return;
  for (const auto& service : versioner_->Services()) {
    if (!service.first.empty())
      Process::TerminateByName(service.second, L"");
  }
}

void ProductFinder::DeleteKeyEverywhere(const std::wstring& keyPath) {
  if (IsWow64()) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
      Registry::DeleteKeyTree(root, keyPath, true);
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    Registry::DeleteKeyTree(root, keyPath, false);
}

void ProductFinder::RemoveFolder(const std::wstring& folder, FailureMap& failures) {
  if (IsProtectedFolder(folder)) {
    RT_LOG_WARNING(L"not removing a system folder or one of its parents: " << folder);
    return;
  }
  // A link goes as an entry of its own: neither the one-call removal nor the walk may reach
  // what it points to, nor schedule any of that for the restart.
  const DWORD attributes = Detail::EntryAttributes(folder);
  if (Detail::IsLink(attributes)) {
    Detail::RemoveLink(folder, attributes, failures);
    return;
  }
  if (!Support::FileSystem::RemoveAll(folder))
    DeleteFolderTree(folder, failures);
}

void ProductFinder::Remove() {
  FailureMap failures;
  StopServices();

  for (int kind : foundKinds_) {
    auto module = GetProductInfoByKind(kind, source_);
    if (!module)
      continue;
    Process::TerminateByName(module->AppExeName(), L"");
    progress_(L"Uninstalling: " + module->ModuleKey());
    const int type = module->Type();
    if (type == 1) {
      const std::wstring upgradeCode = InstalledUpgradeCode(*module);
      const std::wstring productCode = module->ProductCode();
      const std::vector<std::wstring> components = Msi::GetProductComponents(productCode);
      unsigned code = Msi::UninstallRelatedProduct(upgradeCode);
      if (IsRetryCode(code)) {
        StopServices();
        progress_(L"Removing component's references for " + module->ModuleKey());
        RemoveInstallerRegistration(Msi::PackGuid(productCode), Msi::PackGuid(upgradeCode), components);
        code = Msi::UninstallRelatedProduct(upgradeCode);
      }
      if (code != 0 && code != 3010)
        throw code;
      RemoveInstallerRegistration(Msi::PackGuid(productCode), Msi::PackGuid(upgradeCode), components);
    } else if (type == 2) {
      MakeExeInstaller(module)->Uninstall();
    }
  }

  progress_(L"Removing Shortcuts...");
  if (versioner_) {
    for (const std::wstring& shortcut : versioner_->Shortcuts(candidateKinds_))
      Support::FileSystem::Remove(shortcut);
  }

  progress_(L"Removing Files...");
  for (const std::wstring& folder : foldersToRemove_)
    RemoveFolder(folder, failures);
  for (const std::wstring& file : filesToRemove_) {
    const DWORD attributes = Detail::EntryAttributes(file);
    if (Detail::IsLink(attributes)) {
      Detail::RemoveLink(file, attributes, failures);
      continue;
    }
    if (!Support::FileSystem::Remove(file)) {
      // The helper logged the failure; ask once more for the code to report.
      if (!DeleteFileW(file.c_str()))
        failures.emplace(file, GetLastError());
    }
  }
  if (versioner_) {
    for (const std::wstring& folder : versioner_->Folders(candidateKinds_)) {
      if (ExistsAndIsEmpty(folder))
        RemoveFolder(folder, failures);
    }
  }

  progress_(L"Removing registry keys...");
  const bool view64 = IsWow64();
  if (versioner_) {
    for (const std::wstring& service : versioner_->ServiceNames())
      Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, ServicesKeyPath + L"\\" + service, view64);
    for (const std::wstring& keyPath : versioner_->RegistryKeys())
      DeleteKeyEverywhere(keyPath);
  }
  for (int kind : foundKinds_) {
    auto module = GetProductInfoByKind(kind, source_);
    if (!module)
      continue;
    DeleteKeyEverywhere(module->AppRootKey());
    DeleteKeyEverywhere(module->AppInstallationKey());
    DeleteKeyEverywhere(module->AppUninstallKey());
  }

  for (const std::wstring& entry : foundRegistryValues_) {
    std::wstring keyPath, valueName;
    if (!SplitFoundValue(entry, keyPath, valueName))
      continue;
    struct ViewMask {
      RegistryView view;
      REGSAM mask;
    };
    std::vector<ViewMask> views;
    if (view64)
      views.push_back({1, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_WOW64_64KEY});
    views.push_back({2, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_WOW64_32KEY});
    for (const ViewMask& vm : views) {
      for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // A value of the same name elsewhere (TypedPaths "url1") may be another program's.
        if (!ValueNamesProduct(root, keyPath, valueName, vm.view))
          continue;
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, keyPath.c_str(), 0, vm.mask, &key) == ERROR_SUCCESS) {
          RegDeleteValueW(key, valueName.c_str());
          RegCloseKey(key);
        }
      }
    }
  }

  for (auto& failure : failures) {
    if (failure.second != ERROR_ACCESS_DENIED)
      continue;
    if (!MoveFileExW(failure.first.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
      failure.second = GetLastError();
      RT_LOG_ERROR(L"cannot schedule deletion at restart error code = " << failure.second << L" path = "
                                                                         << failure.first);
    }
  }

  finished_(true, failures);
}

} // namespace RemovalTool
