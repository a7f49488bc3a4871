#pragma once
// Traces that a test plants where a product would leave them (files, folders, registry
// values), with guards that put the machine back as it was, and readers of the machine's
// state after a removal.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// The shell folder of a CSIDL, without a trailing backslash; empty when the shell fails.
std::wstring KnownFolder(int csidl);
// The user's temporary folder, without a trailing backslash.
std::wstring TempPath();

// A file (with content) or a folder made for a test, with its missing parent folders. At the
// end the highest folder this object made goes with everything in it (read-only attributes
// are cleared first); a file planted into an existing folder goes alone. Whatever the code
// under test removed meanwhile is simply gone already.
class Planted {
public:
  // A folder.
  explicit Planted(std::wstring path);
  // A file.
  Planted(std::wstring path, const std::string& content);
  ~Planted();
  Planted(const Planted&) = delete;
  Planted& operator=(const Planted&) = delete;

  const std::wstring& Path() const { return path_; }
  // The highest entry this object made (the path itself when its folder existed).
  const std::wstring& Top() const { return top_; }
  std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
  void Remember();
  std::wstring path_;
  std::wstring top_; // the highest entry that did not exist before
};

// Removes a folder tree (clearing read-only attributes first); nothing when it is absent.
void RemoveTree(const std::wstring& path);

// A registry value written for a test in one view (a KEY_WOW64_* flag or 0). At the end the
// value's earlier state comes back: its old type and data, or no value; the highest key this
// object had to create goes with everything below it.
class PlantedValue {
public:
  PlantedValue(HKEY root, std::wstring keyPath, std::wstring name, DWORD type, const std::string& bytes,
               REGSAM view = 0);
  ~PlantedValue();
  PlantedValue(const PlantedValue&) = delete;
  PlantedValue& operator=(const PlantedValue&) = delete;

  HKEY Root() const { return root_; }
  const std::wstring& KeyPath() const { return keyPath_; }
  const std::wstring& Name() const { return name_; }
  REGSAM View() const { return view_; }
  // Whether the value is there now (in this object's view).
  bool Present() const;

private:
  HKEY root_;
  std::wstring keyPath_;
  std::wstring name_;
  REGSAM view_;
  std::wstring createdKey_; // empty when the key existed
  bool hadValue_ = false;
  DWORD oldType_ = REG_NONE;
  std::string oldBytes_;
};

// Text as REG_SZ data (with its terminator) and as REG_BINARY data (UTF-16, no terminator).
std::string StringData(const std::wstring& text);
std::string Utf16Bytes(const std::wstring& text);

bool ValueExists(HKEY root, const std::wstring& keyPath, const std::wstring& name, REGSAM view = 0);

// The deletions scheduled for the next start (HKLM\...\Session Manager
// PendingFileRenameOperations), as the paths given to MoveFileExW.
std::vector<std::wstring> PendingDeletions();

// Keeps PendingFileRenameOperations as it was when the object was made: whatever the test
// scheduled is dropped at the end.
class PendingDeletionsGuard {
public:
  PendingDeletionsGuard();
  ~PendingDeletionsGuard();
  PendingDeletionsGuard(const PendingDeletionsGuard&) = delete;
  PendingDeletionsGuard& operator=(const PendingDeletionsGuard&) = delete;

private:
  bool had_ = false;
  DWORD type_ = REG_NONE;
  std::string bytes_;
};

// A file held open by the test: with share 0 no other open (and no deletion) succeeds.
class OpenFile {
public:
  OpenFile(const std::wstring& path, DWORD share);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close();

private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The installer's cached copy of an installed product's package. When the object ends and the
// product is no longer installed, a copy still there is deleted: an uninstall removes it, a
// removal of the product's registration by hand leaves it.
class InstallerCacheGuard {
public:
  explicit InstallerCacheGuard(const std::wstring& productCode);
  ~InstallerCacheGuard();
  InstallerCacheGuard(const InstallerCacheGuard&) = delete;
  InstallerCacheGuard& operator=(const InstallerCacheGuard&) = delete;

private:
  std::wstring productCode_;
  std::wstring path_;
};

// Snapshots for "nothing else was touched": every file and folder below a folder (full paths,
// the folder itself not included), every key below a key in one view (paths relative to the
// root, the key itself included), the names of a key's values.
std::set<std::wstring> FileTree(const std::wstring& folder);
std::set<std::wstring> KeyTree(HKEY root, const std::wstring& keyPath, REGSAM view = 0);
std::set<std::wstring> ValueNames(HKEY root, const std::wstring& keyPath, REGSAM view = 0);

} // namespace TestSupport
