#include "Support/FileSystem.h"

#include "Log/Statement.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Support {
namespace FileSystem {
namespace {

// Follows links; a status that cannot be read counts as absent.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void Keep(std::error_code& first, const std::error_code& error) {
  if (!first && error)
    first = error;
}

// Removes an entry and, for a folder that is not a link, everything below it first. Goes
// on past entries that cannot be removed, so that as much as possible goes; the first
// failure is kept in 'error'. Returns the count of entries removed.
std::uintmax_t RemoveTree(const fs::path& path, std::error_code& error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
      Keep(error, std::error_code(static_cast<int>(code), std::system_category()));
    return 0;
  }

  std::uintmax_t removed = 0;
  std::error_code ec;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    Keep(error, ec);
    for (const fs::path& child : children)
      removed += RemoveTree(child, error);
  }
  if (fs::remove(path, ec))
    ++removed;
  else
    Keep(error, ec);
  return removed;
}

} // namespace

bool Remove(const std::wstring& path) {
  if (!Exists(path))
    return true;
  std::error_code ec;
  if (fs::remove(fs::path(path), ec))
    return true;
  LOG_ERROR(L"Support", L"cannot remove file error code = " << ec.value() << L" path = " << path);
  return false;
}

bool RemoveAll(const std::wstring& path) {
  if (!Exists(path))
    return true;
  std::error_code ec;
  const std::uintmax_t removed = RemoveTree(fs::path(path), ec);
  if (ec || removed == 0) {
    LOG_ERROR(L"Support", L"cannot remove folder error code = " << ec.value() << L" path = " << path);
    return false;
  }
  return !Exists(path);
}

std::wstring Combine(const std::wstring& first, const std::wstring& second) {
  return (fs::path(first) / fs::path(second)).wstring();
}

} // namespace FileSystem
} // namespace Support
