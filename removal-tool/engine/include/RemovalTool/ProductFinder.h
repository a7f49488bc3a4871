#pragma once
// The removal engine as the application sees it: one finder per search, reporting through
// two callbacks.
#include "RemovalTool/Registry.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One row per installed module: module key, product code, version "major.minor.build.revision".
using FoundProductList = std::vector<std::vector<std::wstring>>;
using ProgressCallback = std::function<void(const std::wstring&)>;
// A path whose deletion failed -> its Windows error code; 5 marks one scheduled for
// deletion at the next restart.
using FailureMap = std::map<std::wstring, unsigned long>;
using FinishedCallback = std::function<void(bool, FailureMap&)>;

namespace RemovalTool {

struct IVersioner;

struct IProductFinder {
  virtual void Search() = 0;
  virtual void GetFoundProducts(FoundProductList& products) = 0;
  virtual void GetFoundPaths(std::set<std::wstring>& paths) = 0;
  virtual void GetFoundRegistryKeys(std::set<std::wstring>& keys) = 0;
  virtual void Remove() = 0;

protected:
  ~IProductFinder() = default;
};

class ProductFinder : public IProductFinder {
public:
  ProductFinder(void* source, ProgressCallback progress, FinishedCallback finished);

  void Search() override;
  void GetFoundProducts(FoundProductList& products) override;
  void GetFoundPaths(std::set<std::wstring>& paths) override;
  void GetFoundRegistryKeys(std::set<std::wstring>& keys) override;
  void Remove() override;

private:
  void FindInstalledProducts();
  void SearchFileSystem();
  void SearchRegistry();
  void SearchRegistryKey(HKEY root, const std::wstring& keyPath);
  // A scan key's values by name, with their data.
  using ScanValues = std::map<std::wstring, std::string>;
  // Adds the scan key's values that name the product to the found values; returns them.
  ScanValues SearchRegistryValues(HKEY root, const std::wstring& scanKey, RegistryView view);
  // Whether a value of a scan key with this data names the product by the key's rule.
  bool ValueNamesProduct(const std::wstring& scanKey, const std::wstring& valueName, const std::string& bytes) const;
  // Splits a found value into its scan key and the value name, which may hold backslashes.
  bool SplitFoundValue(const std::wstring& entry, std::wstring& keyPath, std::wstring& valueName) const;
  // (root, view, key path, value name, data out): whether the value is there, with its data.
  using ValueReader =
      std::function<bool(HKEY, RegistryView, const std::wstring&, const std::wstring&, std::string&)>;
  // (root, view, found entry, key path, value name).
  using ValueVisitor =
      std::function<void(HKEY, RegistryView, const std::wstring&, const std::wstring&, const std::wstring&)>;
  // Calls visit for each found value in each root and view of the walk through both views
  // where the value, with the data read gives, names the product; without a reader, as the
  // value is there now.
  void ForEachProductValue(const ValueReader& read, const ValueVisitor& visit) const;
  void ForEachProductValue(const ValueVisitor& visit) const;
  void StopServices();
  // Runs msiexec for the product related to the upgrade code, once more after 1602, 1603 or
  // 1612 with the registration cleaned, and cleans the registration; throws any exit code
  // other than 0 and 3010.
  void UninstallPackage(const std::wstring& moduleKey, const std::wstring& upgradeCode,
                        const std::wstring& productCode);
  void DeleteKeyEverywhere(const std::wstring& keyPath);
  void RemoveFolder(const std::wstring& folder, FailureMap& failures);

  void* source_;
  std::set<int> candidateKinds_;
  std::set<int> foundKinds_;
  std::shared_ptr<IVersioner> versioner_;
  std::set<std::wstring> foundPaths_;
  std::set<std::wstring> foundRegistryKeys_;
  std::set<std::wstring> foldersToRemove_;
  std::set<std::wstring> foundRegistryValues_;
  std::set<std::wstring> scanKeys_;
  std::wstring startupAppName_;
  ProgressCallback progress_;
  FinishedCallback finished_;
  // Plain files of the generation's file list that the search found; removed one by one.
  std::set<std::wstring> filesToRemove_;
};

// Adds the path and everything below it; links are listed, not followed.
void ListFolderTree(const std::wstring& path, std::set<std::wstring>& paths);
// Deletes the folder and everything below it, recording each path whose deletion failed.
void DeleteFolderTree(const std::wstring& folder, FailureMap& failures);

std::vector<std::wstring> GetRegistryValueNames(HKEY root, const std::wstring& keyPath, RegistryView view);
std::wstring GetRootKeyName(HKEY root);

// Drive roots, the system's known folders and their ancestors: never removed recursively.
bool IsProtectedFolder(const std::wstring& path);

} // namespace RemovalTool
