/*
 * Gives the other helpers their basics: running a command to its end, a temporary folder that
 * disappears with its object, and writing and finding files. Problems are reported as test
 * failures, not as exceptions, so callers carry on with a fallback result such as an empty path or
 * 0xFFFFFFFF.
 */
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace TestSupport {

std::wstring FixturePath(const std::wstring& name) { return L"C:\\fixtures\\" + name; }

unsigned long RunProcess(const std::wstring& commandLine) {
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Without a separate program name Windows takes it from the start of the command line, so a
  // program path with spaces must be quoted by the caller.
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start command, error " << GetLastError();
    return 0xFFFFFFFFul;
  }
  // There is no time limit: a command that waits for input blocks the test.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0xFFFFFFFFul;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TempFolder::TempFolder(const std::wstring& hint) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  // A name already taken leads to the next number; any other error ends the search with an empty
  // path, and the destructor then does nothing.
  for (unsigned n = GetTickCount();; ++n) {
    std::wstring candidate = std::wstring(temp) + L"tessary-" + hint + L"-" + std::to_wstring(GetCurrentProcessId()) +
                             L"-" + std::to_wstring(n);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot create a temporary folder, error " << GetLastError();
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (path_.empty())
    return;
  std::error_code ec;
  // Read-only entries would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  // The error code overload keeps an ordinary removal error from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::wstring TempFolder::operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

void WriteFile(const std::wstring& path, const std::string& content) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out << content;
  // A fatal assertion only returns from this function; the calling test runs on unless it checks
  // for the failure itself.
  ASSERT_TRUE(out.good()) << "cannot write fixture file";
}

// True for folders as well as files.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

} // namespace TestSupport
