/*
 * Finds installed products and their traces on disk, and supplies the folder walks that list or
 * delete a tree without following links. Search clears the earlier results and then runs its steps
 * in a fixed order: the installed kinds are found first, because the file system step takes their
 * install folders from foundKinds_. That step also checks the versioner's known paths for all
 * candidate kinds, so leftovers of a product that is no longer installed are found too. The
 * getters hand out what the last Search gathered. Attributes used by the walks pass through one
 * replaceable filter, which can change what a walk sees.
 */
#include "RemovalTool/ProductFinder.h"
#include "detail/Profile.h"

#include "RemovalTool/Log.h"
#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"
#include "WinCommon/Handles.h"
#include "detail/EntryAttributes.h"

#include <shlwapi.h>

#include <filesystem>

namespace RemovalTool {

ProductFinder::ProductFinder(void* source, ProgressCallback progress, FinishedCallback finished)
    : source_(source), progress_(std::move(progress)), finished_(std::move(finished)) {
  // Only a null source sets the candidate kinds and the versioner here. Without a versioner,
  // SearchFileSystem stops after the install folders.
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
  // The steps insert into these sets, so without clearing them a second Search would mix its
  // results with those of the first.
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
  const Detail::ProfileScope profile("search: installed modules");
  ForEachModule(candidateKinds_, source_, [this](const std::shared_ptr<IProductInfo>& module) {
    if (module->IsInstalled())
      foundKinds_.insert(module->Kind());
  });
}

void ProductFinder::GetFoundProducts(FoundProductList& products) {
  ForEachModule(foundKinds_, source_, [&products](const std::shared_ptr<IProductInfo>& module) {
    const ProductVersion v = module->Version();
    products.push_back({module->ModuleKey(), module->ProductCode(),
                        std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." + std::to_wstring(v.Build) +
                            L"." + std::to_wstring(v.Revision)});
  });
}

void ProductFinder::GetFoundPaths(std::set<std::wstring>& paths) { paths = foundPaths_; }

void ProductFinder::GetFoundRegistryKeys(std::set<std::wstring>& keys) { keys = foundRegistryKeys_; }

namespace Detail {

namespace {

AttributeFilter& Filter() {
  static AttributeFilter filter;
  return filter;
}

} // namespace

void SetAttributeFilter(AttributeFilter filter) { Filter() = std::move(filter); }

// An unset filter leaves the attributes as they were read. Otherwise the filter's answer replaces
// them and decides whether a walk treats the entry as a folder, a link or a file.
DWORD EnumeratedAttributes(const std::wstring& path, DWORD attributes) {
  const AttributeFilter& filter = Filter();
  return filter ? filter(path, attributes) : attributes;
}

// GetFileAttributesW reports a link itself rather than its target, and the walks rely on this to
// stop at links.
DWORD EntryAttributes(const std::wstring& path) { return EnumeratedAttributes(path, GetFileAttributesW(path.c_str())); }

// An entry that cannot be examined counts as not empty.
bool IsEmptyEntry(const std::wstring& path) {
  std::error_code ec;
  const bool empty = std::filesystem::is_empty(std::filesystem::path(path), ec);
  return !ec && empty;
}

} // namespace Detail

namespace {

// A folder given with its trailing separator (an install folder as the installer writes it,
// a drive root) gets no second one: the paths are shown to the user.
std::wstring ChildPath(const std::wstring& folder, const wchar_t* name) {
  // Both "C:\" and "C:" followed by a folder work: "C:\" with "a" gives "C:\a", and "C:\x" with
  // "a" gives "C:\x\a".
  const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  return separated ? folder + name : folder + L"\\" + name;
}

// Names that merely begin with dots, such as ".cache" or "...", are real entries and do not match.
bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Calls visit(child path, attributes) for each entry of a folder but "." and "..".
template <class Visit>
void ForEachEntry(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  // The search handle is closed when this function returns. DeleteTree depends on that, since an
  // open search on a folder can keep the folder from being removed.
  const WinCommon::FindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find)
    return;
  do {
    if (!IsDotEntry(data.cFileName)) {
      const std::wstring child = ChildPath(folder, data.cFileName);
      visit(child, Detail::EnumeratedAttributes(child, data.dwFileAttributes));
    }
  } while (FindNextFileW(find.Get(), &data));
}

void Record(FailureMap& failures, const std::wstring& path, DWORD code) { failures.emplace(path, code); }

// Any entry that is not a plain folder is listed by itself and not entered. A folder is listed
// along with its contents.
void ListTree(const std::wstring& path, DWORD attributes, std::set<std::wstring>& paths) {
  if (Detail::IsPlainFolder(attributes)) {
    ForEachEntry(path, [&](const std::wstring& child, DWORD childAttributes) {
      if (Detail::IsPlainFolder(childAttributes))
        ListTree(child, childAttributes, paths);
      else
        paths.insert(child);
    });
  }
  paths.insert(path);
}

// Contents go first, because RemoveDirectoryW removes only empty folders. A failure is recorded
// and the walk goes on, so one locked file a\b\c.txt leaves entries for itself, for a\b and for a,
// while their other contents are still deleted.
void DeleteTree(const std::wstring& folder, DWORD attributes, FailureMap& failures) {
  if (Detail::IsLink(attributes)) {
    Detail::RemoveLink(folder, attributes, failures);
    return;
  }
  if (Detail::IsPlainFolder(attributes)) {
    ForEachEntry(folder, [&](const std::wstring& child, DWORD childAttributes) {
      if (Detail::IsPlainFolder(childAttributes) || Detail::IsLink(childAttributes))
        DeleteTree(child, childAttributes, failures);
      else if (!DeleteFileW(child.c_str()))
        Record(failures, child, GetLastError());
    });
  }
  if (!RemoveDirectoryW(folder.c_str())) {
    // The code is saved first because PathFileExistsW may overwrite the last error. A folder that
    // is already gone is not a failure.
    const DWORD code = GetLastError();
    if (PathFileExistsW(folder.c_str()))
      Record(failures, folder, code);
  }
}

} // namespace

void ProductFinder::SearchFileSystem() {
  const Detail::ProfileScope profile("search: file system");
  progress_(L"Searching in file system...");
  ForEachModule(foundKinds_, source_, [this](const std::shared_ptr<IProductInfo>& module) {
    const std::wstring installPath = module->InstallPath();
    if (!installPath.empty())
      foldersToRemove_.insert(installPath);
  });
  if (!versioner_)
    return;
  std::set<std::wstring> files;
  {
    const Detail::ProfileScope listing("file system: the generation's file list");
    files = versioner_->Files(candidateKinds_);
  }
  {
    const Detail::ProfileScope walks("file system: walks of the found entries");
    for (const std::wstring& entry : files) {
      // The entry's own status: a link at a trace path is a trace, what it points to is not.
      const DWORD attributes = Detail::EntryAttributes(entry);
      if (Detail::IsAbsent(attributes))
        continue;
      // A link to a folder carries the directory bit as well, so it goes into foldersToRemove_,
      // while ListTree records just the link.
      const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // An install folder that names a system folder (a drive root, Program Files): the removal
      // keeps it, so what is in it is no trace of the product either.
      if (folder && IsProtectedFolder(entry)) {
        RT_LOG_WARNING(L"not listing a system folder or one of its parents: " << entry);
        continue;
      }
      if (folder)
        foldersToRemove_.insert(entry);
      else
        filesToRemove_.insert(entry);
      ListTree(entry, attributes, foundPaths_);
    }
  }
  const Detail::ProfileScope shortcuts("file system: shortcuts");
  for (const std::wstring& shortcut : versioner_->Shortcuts(candidateKinds_)) {
    // The error_code form makes a shortcut that cannot be checked count as absent instead of
    // throwing and ending the search.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(shortcut), ec) && !ec)
      foundPaths_.insert(shortcut);
  }
}


void Detail::RemoveLink(const std::wstring& link, DWORD attributes, FailureMap& failures) {
  // Junctions and symbolic links to folders are folder entries; links to files are files.
  const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(link.c_str()) != FALSE
                                                                     : DeleteFileW(link.c_str()) != FALSE;
  if (!removed) {
    // The error is taken before the attributes are read again, as that call can change it. A link
    // that has vanished in the meantime needs no entry.
    const DWORD code = GetLastError();
    if (!Detail::IsAbsent(Detail::EntryAttributes(link)))
      failures.emplace(link, code);
  }
}

// A folder given to a walk may itself be a link: then only the link is listed or removed,
// never what it points to.
void ListFolderTree(const std::wstring& path, std::set<std::wstring>& paths) {
  ListTree(path, Detail::EntryAttributes(path), paths);
}

void DeleteFolderTree(const std::wstring& folder, FailureMap& failures) {
  DeleteTree(folder, Detail::EntryAttributes(folder), failures);
}

} // namespace RemovalTool
