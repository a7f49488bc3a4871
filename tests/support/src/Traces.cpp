/*
 * Plants files, folders and registry values for a test, takes them away afterwards, and lists what
 * is on disk and in the registry. The guards share one pattern: the constructor records the
 * earlier state before it changes anything, and the destructor goes back to it, so guards on the
 * same path must end in reverse order. The tree functions return sorted sets, which can be
 * compared before and after a run.
 */
#include "TestSupport/Traces.h"

#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"

#include <msi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace TestSupport {

namespace {

const wchar_t SessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PendingValue[] = L"PendingFileRenameOperations";

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool OpenKey(HKEY root, const std::wstring& path, REGSAM access, HKEY& key) {
  return RegOpenKeyExW(root, path.c_str(), 0, access, &key) == ERROR_SUCCESS;
}

// Asks for the size first and then for the data, so a value that grows in between makes the read
// fail. The bytes stay raw, with terminators, and can be written back unchanged.
bool ReadValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, REGSAM view, DWORD& type,
               std::string& bytes) {
  HKEY key = nullptr;
  if (!OpenKey(root, keyPath, KEY_READ | view, key))
    return false;
  DWORD size = 0;
  bool read = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (read) {
    bytes.assign(size, '\0');
    read = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size) ==
           ERROR_SUCCESS;
    // The second call may report fewer bytes than the first.
    bytes.resize(size);
  }
  RegCloseKey(key);
  return read;
}

} // namespace

std::wstring KnownFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)))
    return std::wstring();
  return buffer;
}

// Drops the closing backslash that GetTempPathW adds, so callers can append one with a name.
std::wstring TempPath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring path(buffer, length);
  while (!path.empty() && path.back() == L'\\')
    path.pop_back();
  return path;
}

void RemoveTree(const std::wstring& path) {
  if (path.empty() || !PathExists(path))
    return;
  std::error_code ec;
  // The iteration below yields only what is inside, so the top entry needs its own call; a
  // read-only attribute would stop the removal.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(std::filesystem::path(path), ec);
  // What counts is whether the path is gone, not whether some step had an error.
  if (PathExists(path))
    ADD_FAILURE() << "cannot remove a planted trace, error " << ec.value();
}

Planted::Planted(std::wstring path) : path_(std::move(path)) {
  // Must come before the folders are created: afterwards nothing on the path would be missing, and
  // nothing would be removed.
  Remember();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_), ec);
  if (!PathExists(path_))
    ADD_FAILURE() << "cannot plant a folder, error " << ec.value();
}

Planted::Planted(std::wstring path, const std::string& content) : path_(std::move(path)) {
  Remember();
  WriteFile(path_, content);
}

// Walks up from the path and ends with the highest entry that does not exist yet. For C:\a\b\c
// with only C:\a present, that is C:\a\b, which the destructor removes with all its content. If
// the path already exists, the result stays empty and RemoveTree leaves it alone.
void Planted::Remember() {
  std::filesystem::path entry(path_);
  while (entry.has_relative_path() && !PathExists(entry.wstring())) {
    top_ = entry.wstring();
    entry = entry.parent_path();
  }
}

Planted::~Planted() { RemoveTree(top_); }

// The bytes of a REG_SZ value, terminator included: "ab" gives 6 bytes.
std::string StringData(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// The same without a terminator, so "ab" gives 4 bytes; zeros inside the text are kept, which
// suits lists of strings.
std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

bool ValueExists(HKEY root, const std::wstring& keyPath, const std::wstring& name, REGSAM view) {
  HKEY key = nullptr;
  if (!OpenKey(root, keyPath, KEY_READ | view, key))
    return false;
  const bool found = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

PlantedValue::PlantedValue(HKEY root, std::wstring keyPath, std::wstring name, DWORD type, const std::string& bytes,
                           REGSAM view)
    : root_(root), keyPath_(std::move(keyPath)), name_(std::move(name)), view_(view) {
  // The highest key on the path that does not exist yet.
  for (std::wstring key = keyPath_; !key.empty() && !KeyExists(root_, key, view_);) {
    // Each round moves one key up. For Software\A\B with only Software present, the result is
    // Software\A.
    createdKey_ = key;
    const size_t separator = key.rfind(L'\\');
    key = separator == std::wstring::npos ? std::wstring() : key.substr(0, separator);
  }
  // If a key had to be created there can be no earlier value. This must be read before SetValue
  // overwrites it.
  hadValue_ = createdKey_.empty() && ReadValue(root_, keyPath_, name_, view_, oldType_, oldBytes_);
  if (!SetValue(root_, keyPath_, name_, type, bytes, view_))
    ADD_FAILURE() << "cannot plant a registry value";
}

// Undoes exactly one of three cases: keys that were created go as a whole, with anything added
// below them; an earlier value is written back with its type; otherwise only the planted value is
// deleted.
PlantedValue::~PlantedValue() {
  if (!createdKey_.empty()) {
    ForceDeleteTree(root_, createdKey_, view_);
    return;
  }
  if (hadValue_) {
    SetValue(root_, keyPath_, name_, oldType_, oldBytes_, view_);
    return;
  }
  HKEY key = nullptr;
  if (OpenKey(root_, keyPath_, KEY_SET_VALUE | view_, key)) {
    RegDeleteValueW(key, name_.c_str());
    RegCloseKey(key);
  }
}

// Reads the registry afresh, so it turns false once something else has deleted the value or its
// key.
bool PlantedValue::Present() const { return ValueExists(root_, keyPath_, name_, view_); }

std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> paths;
  DWORD type = REG_NONE;
  std::string bytes;
  if (!ReadValue(HKEY_LOCAL_MACHINE, SessionManager, PendingValue, 0, type, bytes))
    return paths;
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty())
    memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
  // Pairs of source and target; a deletion has an empty target.
  std::vector<std::wstring> strings;
  std::wstring current;
  for (wchar_t c : text) {
    if (c != L'\0') {
      current += c;
      continue;
    }
    strings.push_back(current);
    current.clear();
  }
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    // A pair without a source is the end mark of the list.
    if (strings[i].empty())
      break;
    if (strings[i + 1].empty())
      paths.push_back(strings[i].compare(0, 4, L"\\??\\") == 0 ? strings[i].substr(4) : strings[i]);
  }
  return paths;
}

PendingDeletionsGuard::PendingDeletionsGuard() {
  had_ = ReadValue(HKEY_LOCAL_MACHINE, SessionManager, PendingValue, 0, type_, bytes_);
}

// Puts the whole value back, so entries added during the guard's life are dropped as well; without
// an earlier value it is deleted.
PendingDeletionsGuard::~PendingDeletionsGuard() {
  HKEY key = nullptr;
  if (!OpenKey(HKEY_LOCAL_MACHINE, SessionManager, KEY_SET_VALUE, key)) {
    ADD_FAILURE() << "cannot put PendingFileRenameOperations back";
    return;
  }
  if (had_)
    RegSetValueExW(key, PendingValue, 0, type_, reinterpret_cast<const BYTE*>(bytes_.data()),
                   static_cast<DWORD>(bytes_.size()));
  else
    RegDeleteValueW(key, PendingValue);
  RegCloseKey(key);
}

// The share mode decides what others may do while the file is held: with 0, nobody else can open
// or delete it.
OpenFile::OpenFile(const std::wstring& path, DWORD share) {
  handle_ = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE)
    ADD_FAILURE() << "cannot open a planted file, error " << GetLastError();
}

OpenFile::~OpenFile() { Close(); }

// Lets a test release the file early; the reset handle makes the destructor's call harmless.
void OpenFile::Close() {
  if (handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

InstallerCacheGuard::InstallerCacheGuard(const std::wstring& productCode) : productCode_(productCode) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  // The path is known only while the product is registered, so the guard must be created before
  // the uninstall.
  if (MsiGetProductInfoW(productCode_.c_str(), INSTALLPROPERTY_LOCALPACKAGE, buffer, &length) == ERROR_SUCCESS)
    path_.assign(buffer, length);
  if (path_.empty())
    ADD_FAILURE() << "no cached package known for the product";
}

InstallerCacheGuard::~InstallerCacheGuard() {
  // An installed product still needs its cached package for a repair or uninstall, so the file
  // goes only once the product is gone.
  if (!path_.empty() && MsiQueryProductStateW(productCode_.c_str()) != INSTALLSTATE_DEFAULT)
    DeleteFileW(path_.c_str());
}

// Lists everything below the folder but not the folder itself; one that is missing gives an empty
// set.
std::set<std::wstring> FileTree(const std::wstring& folder) {
  std::set<std::wstring> paths;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return paths;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..")
      continue;
    const std::wstring child = folder + L"\\" + name;
    paths.insert(child);
    // Links to other folders are listed but not entered, since they could lead outside the tree or
    // round in a circle.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      const std::set<std::wstring> below = FileTree(child);
      paths.insert(below.begin(), below.end());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return paths;
}

// Unlike FileTree, includes the starting key. A key that cannot be opened is left out together
// with all below it.
std::set<std::wstring> KeyTree(HKEY root, const std::wstring& keyPath, REGSAM view) {
  std::set<std::wstring> keys;
  HKEY key = nullptr;
  if (!OpenKey(root, keyPath, KEY_READ | view, key))
    return keys;
  keys.insert(keyPath);
  const std::vector<std::wstring> names = SubKeyNames(key);
  // Closed before going deeper, so only one key is open at a time.
  RegCloseKey(key);
  for (const std::wstring& name : names) {
    const std::set<std::wstring> below = KeyTree(root, keyPath + L"\\" + name, view);
    keys.insert(below.begin(), below.end());
  }
  return keys;
}

std::set<std::wstring> ValueNames(HKEY root, const std::wstring& keyPath, REGSAM view) {
  std::set<std::wstring> names;
  HKEY key = nullptr;
  if (!OpenKey(root, keyPath, KEY_READ | view, key))
    return names;
  // A value name has at most 16383 characters, plus the terminator. The default value appears as
  // an empty name.
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace(name.data(), length);
  }
  RegCloseKey(key);
  return names;
}

} // namespace TestSupport
