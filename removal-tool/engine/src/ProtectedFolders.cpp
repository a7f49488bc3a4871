#include "RemovalTool/ProductFinder.h"

#include "RemovalTool/ProductInfo.h"

#include <windows.h>

#include <shlobj.h>

#include <cwctype>
#include <vector>

namespace RemovalTool {

namespace {

// The long form of a full path: of its longest part that exists, with the rest as given.
std::wstring LongForm(const std::wstring& path) {
  std::wstring head = path;
  std::wstring tail;
  while (!head.empty()) {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetLongPathNameW(head.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n > 0 && n < buffer.size())
      return std::wstring(buffer.data(), n) + tail;
    const size_t separator = head.find_last_of(L'\\');
    // Never the drive alone: "C:" names the drive's current folder.
    if (separator == std::wstring::npos || separator <= 2)
      break;
    tail = head.substr(separator) + tail;
    head.erase(separator);
  }
  return path;
}

// Full, long, upper-case, without the "\\?\" or "\\.\" prefix, doubled separators and trailing
// separators, dots and blanks; empty when the path is not absolute.
std::wstring Normalize(const std::wstring& path) {
  std::wstring text = path;
  for (wchar_t& c : text) {
    if (c == L'/')
      c = L'\\';
  }
  if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    text.erase(2, 6);
  else if (text.compare(0, 4, L"\\\\?\\") == 0 || text.compare(0, 4, L"\\\\.\\") == 0)
    text.erase(0, 4);
  // A share keeps its two leading separators; every other run of them becomes one.
  const size_t keep = text.compare(0, 2, L"\\\\") == 0 ? 2 : 0;
  std::wstring single = text.substr(0, keep);
  for (size_t i = keep; i < text.size(); ++i) {
    if (!(text[i] == L'\\' && !single.empty() && single.back() == L'\\' && single.size() > keep))
      single += text[i];
  }
  if (single.empty())
    return std::wstring();
  std::vector<wchar_t> full(32768);
  const DWORD n = GetFullPathNameW(single.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size())
    return std::wstring();
  text.assign(full.data(), n);
  // "C:\Windows." and "C:\Windows\ " name C:\Windows.
  while (!text.empty() && (text.back() == L'\\' || text.back() == L'.' || text.back() == L' '))
    text.pop_back();
  if (text.size() > 2)
    text = LongForm(text);
  while (!text.empty() && text.back() == L'\\')
    text.pop_back();
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

std::vector<std::wstring> KnownFolders() {
  static const int csidls[] = {
      CSIDL_WINDOWS,         CSIDL_SYSTEM,          CSIDL_SYSTEMX86,         CSIDL_PROGRAM_FILES,
      CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA,
      CSIDL_PROFILE,         CSIDL_APPDATA,         CSIDL_LOCAL_APPDATA,     CSIDL_PROGRAMS,
      CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU,       CSIDL_COMMON_STARTMENU,  CSIDL_STARTUP,
      CSIDL_COMMON_STARTUP,  CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
      CSIDL_COMMON_DOCUMENTS, CSIDL_MYPICTURES,     CSIDL_MYMUSIC,           CSIDL_MYVIDEO,
      CSIDL_TEMPLATES,       CSIDL_COMMON_TEMPLATES, CSIDL_FONTS,            CSIDL_FAVORITES,
      CSIDL_RECENT,          CSIDL_SENDTO,          CSIDL_INTERNET_CACHE,    CSIDL_COOKIES,
      CSIDL_HISTORY,         CSIDL_ADMINTOOLS,      CSIDL_COMMON_ADMINTOOLS, CSIDL_COMMON_MUSIC,
      CSIDL_COMMON_PICTURES, CSIDL_COMMON_VIDEO,
  };
  std::vector<std::wstring> folders;
  wchar_t buffer[MAX_PATH + 1];
  for (int csidl : csidls) {
    buffer[0] = L'\0';
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) && buffer[0] != L'\0') {
      std::wstring folder(buffer);
      folders.push_back(folder);
      // The 64-bit Program Files seen from a 32-bit process.
      ReplaceProgramFilesX86(folder);
      folders.push_back(folder);
    }
  }
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, buffer);
  if (tempLength > 0 && tempLength <= MAX_PATH)
    folders.emplace_back(buffer, tempLength);
  for (const wchar_t* variable : {L"ProgramW6432", L"CommonProgramW6432", L"SystemRoot", L"USERPROFILE", L"PUBLIC"}) {
    const DWORD n = GetEnvironmentVariableW(variable, buffer, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
      folders.emplace_back(buffer, n);
  }
  std::vector<std::wstring> normalized;
  for (const std::wstring& folder : folders) {
    std::wstring n = Normalize(folder);
    if (!n.empty())
      normalized.push_back(n);
  }
  return normalized;
}


// The Windows folder, of which nothing is removed recursively, and the maker's family folders,
// which hold the other generations' folders: what is in them may go, they stay.
struct Containers {
  std::vector<std::wstring> windows;
  std::vector<std::wstring> family;
};

Containers ContainerFolders() {
  Containers containers;
  auto add = [](std::vector<std::wstring>& to, const std::wstring& folder) {
    std::wstring n = Normalize(folder);
    if (!n.empty())
      to.push_back(n);
  };
  wchar_t buffer[MAX_PATH + 1];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH)
    add(containers.windows, std::wstring(buffer, length));
  for (int csidl : {CSIDL_WINDOWS, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
    buffer[0] = L'\0';
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) || buffer[0] == L'\0')
      continue;
    std::wstring folder(buffer);
    if (csidl == CSIDL_WINDOWS) {
      add(containers.windows, folder);
      continue;
    }
    add(containers.family, folder + L"\\" + ProductFamilyName);
    // The 64-bit Program Files seen from a 32-bit process.
    ReplaceProgramFilesX86(folder);
    add(containers.family, folder + L"\\" + ProductFamilyName);
  }
  for (const wchar_t* variable : {L"SystemRoot", L"windir"}) {
    const DWORD n = GetEnvironmentVariableW(variable, buffer, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
      add(containers.windows, std::wstring(buffer, n));
  }
  for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)"}) {
    const DWORD n = GetEnvironmentVariableW(variable, buffer, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
      add(containers.family, std::wstring(buffer, n) + L"\\" + ProductFamilyName);
  }
  return containers;
}

bool IsAtOrBelow(const std::wstring& candidate, const std::wstring& folder) {
  return candidate.size() >= folder.size() && candidate.compare(0, folder.size(), folder) == 0 &&
         (candidate.size() == folder.size() || candidate[folder.size()] == L'\\');
}

} // namespace

bool IsProtectedFolder(const std::wstring& path) {
  static const std::vector<std::wstring> known = KnownFolders();
  static const Containers containers = ContainerFolders();
  // Only a full path names a folder to remove; a relative one depends on the current folder.
  const bool drivePath = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' &&
                         (path[2] == L'\\' || path[2] == L'/');
  const bool sharePath = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
  if (!drivePath && !sharePath)
    return true;
  const std::wstring candidate = Normalize(path);
  // Not absolute, a drive root ("C:") or a share root ("\\SERVER\SHARE").
  if (candidate.size() < 3 || candidate.find(L'\\') == std::wstring::npos)
    return true;
  if (candidate.compare(0, 2, L"\\\\") == 0 && candidate.find(L'\\', candidate.find(L'\\', 2) + 1) == std::wstring::npos)
    return true;
  for (const std::wstring& folder : known) {
    // The folder itself or one of its parents.
    if (IsAtOrBelow(folder, candidate))
      return true;
  }
  for (const std::wstring& folder : containers.windows) {
    if (IsAtOrBelow(candidate, folder))
      return true;
  }
  for (const std::wstring& folder : containers.family) {
    if (folder == candidate)
      return true;
  }
  return false;
}

} // namespace RemovalTool
