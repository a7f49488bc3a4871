#include "RemovalTool/ProductFinder.h"

#include "RemovalTool/Log.h"
#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"

#include <shlwapi.h>

#include <filesystem>

namespace RemovalTool {

ProductFinder::ProductFinder(void* source, ProgressCallback progress, FinishedCallback finished)
    : source_(source), progress_(std::move(progress)), finished_(std::move(finished)) {
  if (source_ == nullptr) {
    candidateKinds_ = {17, 9, 2, 8, 7, 3, 4, 5, 6, 14, 15, 1, 16};
    versioner_ = std::make_shared<Versioner12>(L"Tessary Kaleon 12", nullptr);
  }
  scanKeys_ = {
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\UFH\\SHC",
      L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders",
  };
  if (candidateKinds_.count(17) != 0) {
    if (auto startup = GetProductInfoByKind(17, source_))
      startupAppName_ = startup->AppName();
  }
}

void ProductFinder::Search() {
  foundKinds_.clear();
  foundPaths_.clear();
  foundRegistryKeys_.clear();
  foldersToRemove_.clear();
  filesToRemove_.clear();
  FindInstalledProducts();
  SearchFileSystem();
  SearchRegistry();
}

void ProductFinder::FindInstalledProducts() {
  for (int kind : candidateKinds_) {
    auto module = GetProductInfoByKind(kind, source_);
    if (module && module->IsInstalled())
      foundKinds_.insert(kind);
  }
}

void ProductFinder::GetFoundProducts(FoundProductList& products) {
  for (int kind : foundKinds_) {
    auto module = GetProductInfoByKind(kind, source_);
    if (!module)
      continue;
    const ProductVersion v = module->Version();
    products.push_back({module->ModuleKey(), module->ProductCode(),
                        std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." + std::to_wstring(v.Build) +
                            L"." + std::to_wstring(v.Revision)});
  }
}

void ProductFinder::GetFoundPaths(std::set<std::wstring>& paths) { paths = foundPaths_; }

void ProductFinder::GetFoundRegistryKeys(std::set<std::wstring>& keys) { keys = foundRegistryKeys_; }

void ProductFinder::SearchFileSystem() {
  progress_(L"Searching in file system...");
  for (int kind : foundKinds_) {
    auto module = GetProductInfoByKind(kind, source_);
    if (!module)
      continue;
    const std::wstring installPath = module->InstallPath();
    if (!installPath.empty())
      foldersToRemove_.insert(installPath);
  }
  if (!versioner_)
    return;
  for (const std::wstring& entry : versioner_->Files(candidateKinds_)) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(entry), ec);
    if (ec || !std::filesystem::exists(status))
      continue;
    // An install folder that names a system folder (a drive root, Program Files): the removal
    // keeps it, so what is in it is no trace of the product either.
    if (std::filesystem::is_directory(status) && IsProtectedFolder(entry)) {
      RT_LOG_WARNING(L"not listing a system folder or one of its parents: " << entry);
      continue;
    }
    if (std::filesystem::is_directory(status))
      foldersToRemove_.insert(entry);
    else
      filesToRemove_.insert(entry);
    ListFolderTree(entry, foundPaths_);
  }
  for (const std::wstring& shortcut : versioner_->Shortcuts(candidateKinds_)) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(shortcut), ec) && !ec)
      foundPaths_.insert(shortcut);
  }
}

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsFolder(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Junctions and symbolic links are entries of their own: never walked into.
bool IsLink(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

template <class Visit>
void ForEachEntry(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    if (!IsDotEntry(data.cFileName))
      visit(data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

void Record(FailureMap& failures, const std::wstring& path, DWORD code) { failures.emplace(path, code); }

// A folder given with its trailing separator (an install folder as the installer writes it,
// a drive root) gets no second one: the paths are shown to the user.
std::wstring ChildPath(const std::wstring& folder, const wchar_t* name) {
  const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  return separated ? folder + name : folder + L"\\" + name;
}

} // namespace

void ListFolderTree(const std::wstring& path, std::set<std::wstring>& paths) {
  ForEachEntry(path, [&](const WIN32_FIND_DATAW& data) {
    const std::wstring child = ChildPath(path, data.cFileName);
    if (IsFolder(data) && !IsLink(data))
      ListFolderTree(child, paths);
    else
      paths.insert(child);
  });
  paths.insert(path);
}

void DeleteFolderTree(const std::wstring& folder, FailureMap& failures) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
    const std::wstring child = ChildPath(folder, data.cFileName);
    if (IsFolder(data) && !IsLink(data)) {
      DeleteFolderTree(child, failures);
    } else if (IsFolder(data)) {
      // A link to a folder: remove the link itself, never what it points to.
      if (!RemoveDirectoryW(child.c_str()))
        Record(failures, child, GetLastError());
    } else if (!DeleteFileW(child.c_str())) {
      Record(failures, child, GetLastError());
    }
  });
  if (!RemoveDirectoryW(folder.c_str())) {
    const DWORD code = GetLastError();
    if (PathFileExistsW(folder.c_str()))
      Record(failures, folder, code);
  }
}

} // namespace RemovalTool
