/*
 * Reads whole files and lists or checks folders directly through Win32. A file that cannot be
 * opened fails the current test, while an absent folder just gives an empty list or false.
 */
#include "TestSupport/Files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace TestSupport {

std::string ReadFileBytes(const std::wstring& path) {
  // Sharing read, write and delete lets a file be read while another process still holds it open
  // for writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open a file to read, error " << GetLastError();
    return std::string();
  }
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  // A successful read of 0 bytes marks the end: 70000 bytes arrive as 65536, then 4464, then 0.
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0)
    content.append(buffer, read);
  CloseHandle(file);
  return content;
}

std::vector<std::wstring> ListFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace TestSupport
