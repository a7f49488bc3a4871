#include "RemovalTool/ProductFinder.h"

#include "RemovalTool/ProductInfo.h"

#include <windows.h>

#include <shlobj.h>

#include <cwctype>
#include <vector>

namespace RemovalTool {

namespace {

// Full, upper-case, without trailing separators; empty when the path is not absolute.
std::wstring Normalize(const std::wstring& path) {
  if (path.empty())
    return std::wstring();
  std::vector<wchar_t> full(32768);
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size())
    return std::wstring();
  std::wstring text(full.data(), n);
  while (!text.empty() && (text.back() == L'\\' || text.back() == L'/'))
    text.pop_back();
  for (wchar_t& c : text)
    c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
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

} // namespace

bool IsProtectedFolder(const std::wstring& path) {
  static const std::vector<std::wstring> known = KnownFolders();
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
    if (folder == candidate)
      return true;
    if (folder.size() > candidate.size() && folder.compare(0, candidate.size(), candidate) == 0 &&
        folder[candidate.size()] == L'\\')
      return true;
  }
  return false;
}

} // namespace RemovalTool
