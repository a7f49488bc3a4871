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

struct InstalledPackage {
  std::wstring upgradeCode;
  std::wstring productCode;
};

// The packages of a module: the related product of its x64 and then of its x86 upgrade code,
// each that has one (a module may be installed in both bitnesses). With none, the x64 code
// and the product code the search recorded, so that a registration left behind still goes.
std::vector<InstalledPackage> InstalledPackages(IProductInfo& module) {
  std::vector<InstalledPackage> packages;
  for (const std::wstring& upgradeCode : {module.UpgradeCodeX64(), module.UpgradeCodeX86()}) {
    std::wstring productCode;
    if (!upgradeCode.empty() && Msi::GetRelatedProductCode(upgradeCode, productCode))
      packages.push_back({upgradeCode, productCode});
  }
  if (packages.empty()) {
    const std::wstring x64 = module.UpgradeCodeX64();
    packages.push_back({x64.empty() ? module.UpgradeCodeX86() : x64, module.ProductCode()});
  }
  return packages;
}

bool IsRetryCode(unsigned code) { return code == 1602 || code == 1603 || code == 1612; }

// The entry's code becomes 5 once it is scheduled, or the code of the refusal.
void ScheduleAtRestart(FailureMap::value_type& failure) {
  if (MoveFileExW(failure.first.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    failure.second = ERROR_ACCESS_DENIED;
    return;
  }
  failure.second = GetLastError();
  RT_LOG_ERROR(L"cannot schedule deletion at restart error code = " << failure.second << L" path = "
                                                                     << failure.first);
}

// Whether everything still inside the folder is scheduled for deletion at the restart.
bool OnlyScheduledInside(const std::wstring& folder, const FailureMap& failures) {
  // A link that refused to go is no folder whose content is known.
  if (!Detail::IsPlainFolder(Detail::EntryAttributes(folder)))
    return false;
  std::set<std::wstring> inside;
  ListFolderTree(folder, inside);
  inside.erase(folder);
  for (const std::wstring& path : inside) {
    const auto failure = failures.find(path);
    if (failure == failures.end() || failure->second != ERROR_ACCESS_DENIED)
      return false;
  }
  return true;
}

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
      Registry::DeleteKeyTree(root, keyPath, RegistryView::Bits64);
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    Registry::DeleteKeyTree(root, keyPath, RegistryView::Bits32);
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

void ProductFinder::UninstallPackage(const std::wstring& moduleKey, const std::wstring& upgradeCode,
                                     const std::wstring& productCode) {
  // Listed while the product is still registered.
  const std::vector<std::wstring> components = Msi::GetProductComponents(productCode);
  unsigned code = Msi::UninstallRelatedProduct(upgradeCode);
  if (IsRetryCode(code)) {
    StopServices();
    progress_(L"Removing component's references for " + moduleKey);
    RemoveInstallerRegistration(Msi::PackGuid(productCode), Msi::PackGuid(upgradeCode), components);
    code = Msi::UninstallRelatedProduct(upgradeCode);
  }
  if (code != 0 && code != 3010)
    throw code;
  RemoveInstallerRegistration(Msi::PackGuid(productCode), Msi::PackGuid(upgradeCode), components);
}

void ProductFinder::Remove() {
  FailureMap failures;
  // Folders that hold something of the generation now: taken below once the removal has
  // emptied them, and only then.
  std::vector<std::wstring> parents;
  if (versioner_) {
    for (const std::wstring& folder : versioner_->ParentFolders()) {
      if (Detail::IsPlainFolder(Detail::EntryAttributes(folder)) && !Detail::IsEmptyEntry(folder))
        parents.push_back(folder);
    }
  }
  StopServices();

  ForEachModule(foundKinds_, source_, [this](const std::shared_ptr<IProductInfo>& module) {
    Process::TerminateByName(module->AppExeName(), L"");
    progress_(L"Uninstalling: " + module->ModuleKey());
    const int type = module->Type();
    if (type == 1) {
      for (const InstalledPackage& package : InstalledPackages(*module))
        UninstallPackage(module->ModuleKey(), package.upgradeCode, package.productCode);
    } else if (type == 2) {
      MakeExeInstaller(module)->Uninstall();
    }
  });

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
  for (const std::wstring& folder : parents) {
    if (Detail::IsEmptyEntry(folder))
      RemoveFolder(folder, failures);
  }
  if (versioner_) {
    // Asked again after each round: a folder that the last round emptied (LocalAppData\Halverond
    // once its Temp went) is empty now. Each folder is tried once.
    std::set<std::wstring> tried;
    for (bool again = true; again;) {
      again = false;
      for (const std::wstring& folder : versioner_->Folders(candidateKinds_)) {
        if (Detail::IsEmptyEntry(folder) && tried.insert(folder).second) {
          RemoveFolder(folder, failures);
          again = true;
        }
      }
    }
  }

  progress_(L"Removing registry keys...");
  if (versioner_) {
    for (const std::wstring& service : versioner_->ServiceNames())
      Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, ServicesKeyPath + L"\\" + service, Registry::WidestView());
    for (const std::wstring& keyPath : versioner_->RegistryKeys())
      DeleteKeyEverywhere(keyPath);
  }
  ForEachModule(foundKinds_, source_, [this](const std::shared_ptr<IProductInfo>& module) {
    DeleteKeyEverywhere(module->AppRootKey());
    DeleteKeyEverywhere(module->AppInstallationKey());
    DeleteKeyEverywhere(module->AppUninstallKey());
  });

  // A value of the same name elsewhere (TypedPaths "url1") may be another program's.
  ForEachProductValue([](HKEY root, RegistryView view, const std::wstring&, const std::wstring& keyPath,
                         const std::wstring& valueName) { Registry::DeleteValue(root, keyPath, valueName, view); });

  for (auto& failure : failures) {
    if (failure.second == ERROR_ACCESS_DENIED)
      ScheduleAtRestart(failure);
  }
  // A folder that stays only for entries that go at the restart goes after them: the restart
  // then leaves nothing. In reverse order a folder's subfolders come before it.
  for (auto failure = failures.rbegin(); failure != failures.rend(); ++failure) {
    if (failure->second == ERROR_DIR_NOT_EMPTY && OnlyScheduledInside(failure->first, failures))
      ScheduleAtRestart(*failure);
  }

  finished_(true, failures);
}

} // namespace RemovalTool
