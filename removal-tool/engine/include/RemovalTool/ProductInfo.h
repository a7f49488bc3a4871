#pragma once
// The product table ("settings" resource 115) and the module descriptions built from it.
#include <memory>
#include <set>
#include <string>

namespace RemovalTool {

// Kinds of the modules the engine searches for (1 to 17; 10 to 13 name no module).
using ProductKind = int;
// 1 a Windows Installer module ("msi"), 2 one with its own uninstaller ("exe"), 0 other.
using ProductType = int;

struct ProductVersion {
  ProductVersion() = default;
  explicit ProductVersion(const std::wstring& text);

  unsigned long Revision = 0;
  unsigned long Build = 0;
  unsigned long Minor = 0;
  unsigned long Major = 0;
};

struct IProductInfo {
  virtual std::wstring OldAppName() = 0;
  virtual std::wstring AppName() = 0;
  virtual std::wstring AppExeName() = 0;
  virtual std::string ModuleKeyUtf8() = 0;
  virtual std::wstring ModuleKey() = 0;
  virtual int Type() = 0;
  virtual std::wstring CmdUninstall() = 0;
  virtual std::wstring UpgradeCodeX86() = 0;
  virtual std::wstring UpgradeCodeX64() = 0;
  virtual std::wstring ProductCode() = 0;
  virtual bool OnlyX86() = 0;
  virtual bool IsInstalled() = 0;
  virtual int Kind() = 0;
  virtual std::wstring InstallPath() = 0;
  virtual std::wstring AppInstallationKey() = 0;
  virtual std::wstring AppUninstallKey() = 0;
  virtual std::wstring AppRootKey() = 0;
  virtual std::wstring InstallerName() = 0;
  virtual ProductVersion Version() = 0;
  virtual ~IProductInfo() = default;
};

// The description of a module, made once per lower-cased key and kept for the process.
// A null source selects the built-in product table; any other leaves every value empty.
std::shared_ptr<IProductInfo> GetProductInfo(const std::wstring& key, void* source);
// Empty for kinds without a key.
std::shared_ptr<IProductInfo> GetProductInfoByKind(int kind, void* source);
std::wstring ProductKindToKey(int kind);

// Calls visit with the description (a shared pointer) of each kind that names a module, in
// the kinds' order.
template <class Visit>
void ForEachModule(const std::set<int>& kinds, void* source, Visit visit) {
  for (int kind : kinds) {
    if (const std::shared_ptr<IProductInfo> module = GetProductInfoByKind(kind, source))
      visit(module);
  }
}

// Every "Program Files (x86)" becomes "Program Files" (exact letters).
void ReplaceProgramFilesX86(std::wstring& path);

extern const std::wstring ServicesKeyPath;   // "SYSTEM\CurrentControlSet\Services"
extern const std::wstring ProductFamilyName; // "Tessary"

} // namespace RemovalTool
