/*
 * Builds folder paths from the shell's well-known folders, and unique names for temporary files.
 * An id starts as a random uuid, becomes upper-case text and then has part of its last group
 * overwritten by a tag derived from the Windows folder's creation time. The two shell wrappers
 * throw on failure; the functions in Path catch that, log it and return an empty string.
 */
#include "RemovalTool/Paths.h"

#include "RemovalTool/Log.h"
#include "detail/UniqueId.h"

#include <windows.h>

#include <shlobj.h>

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <boost/random/mersenne_twister.hpp>

#include <filesystem>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

const wchar_t CompanyName[] = L"Halverond";
const wchar_t ProductName[] = L"Tessary Kaleon";
const wchar_t InstallationName[] = L"Installation";

// An empty name adds at most a trailing backslash, which is what blank leads to below. An absolute
// name would replace the folder altogether, so names must be relative.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return (std::filesystem::path(folder) / name).wstring();
}

// Tries a second generator before settling for the nil uuid, which ApplyMachineTag recognises by
// its text and replaces.
boost::uuids::uuid RandomUuid() {
  try {
    return boost::uuids::random_generator()();
  } catch (...) {
  }
  try {
    boost::uuids::basic_random_generator<boost::random::mt19937> generator;
    return generator();
  } catch (...) {
  }
  return boost::uuids::nil_uuid();
}

std::wstring UpperCaseText(const boost::uuids::uuid& uuid) {
  try {
    std::wostringstream stream;
    stream << uuid;
    std::wstring text = stream.str();
    const std::locale locale;
    for (wchar_t& c : text)
      c = std::toupper(c, locale);
    return text;
  } catch (...) {
    return std::wstring();
  }
}

std::wstring WindowsFolderTag() {
  wchar_t windows[MAX_PATH] = {};
  if (GetWindowsDirectoryW(windows, MAX_PATH) == 0)
    return std::wstring();
  // An unreadable folder counts as created at file time zero.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(windows, GetFileExInfoStandard, &data);
  const std::int64_t creationTime = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime);
  return RemovalTool::Detail::MachineTag(creationTime);
}

} // namespace

namespace RemovalTool {
namespace Detail {

std::wstring MachineTag(std::int64_t creationTime) {
  // File times count 100 ns steps from 1601; this gives seconds from 1970, so file time zero
  // becomes -11644473600.
  const std::int64_t seconds = (creationTime - 116444736000000000LL) / 10000000LL;
  // Keeps the low 32 bits, and the output widens them with their sign. File time zero ends as
  // 49EF6F00; a set top bit gives sixteen digits starting with FFFFFFFF, which ApplyMachineTag
  // rejects as too long.
  const std::int32_t truncated = static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
  std::wostringstream stream;
  stream << std::hex << std::uppercase << static_cast<std::int64_t>(truncated);
  return stream.str();
}

std::wstring ApplyMachineTag(std::wstring uuidText, std::wstring tag) {
  if (uuidText.empty() || uuidText == L"00000000-0000-0000-0000-000000000000")
    uuidText = L"10000000-0000-0000-0000-000000000000";
  if (tag.empty() || tag.size() > 12)
    tag = L"000000000000";
  // The last group of twelve digits starts at offset 24. An eight-digit tag leaves its final four
  // digits as they were: 49EF6F00 on the replacement text gives
  // 10000000-0000-0000-0000-49EF6F000000.
  if (uuidText.size() >= 24 + tag.size())
    uuidText.replace(24, tag.size(), tag);
  return uuidText;
}

} // namespace Detail
} // namespace RemovalTool

std::wstring GetSpecialFolderPath(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  // FALSE keeps the shell from creating a missing folder.
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
    throw std::runtime_error("GetSpecialFolderPath fail use GetLastError");
  return buffer;
}

std::wstring GetUserAppDataPath() {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
    throw std::runtime_error("GetUserAppDataPath failed");
  return buffer;
}

std::wstring GenerateUniqueId() {
  try {
    return RemovalTool::Detail::ApplyMachineTag(UpperCaseText(RandomUuid()), WindowsFolderTag());
  } catch (...) {
    return std::wstring();
  }
}

std::wstring GetUniqueTempPath(const std::wstring& suffix) {
  std::wstring result;
  try {
    for (;;) {
      std::wstring name = GenerateUniqueId();
      if (name.empty())
        name = L"TempFile";
      name += suffix;
      // Without a buffer the call returns the size needed, terminator included.
      const DWORD length = GetTempPathW(0, nullptr);
      // Without a temporary folder the name alone would be a path relative to the current
      // folder, which callers do not expect: give no path then.
      if (length == 0)
        return std::wstring();
      std::vector<wchar_t> buffer(length + 1, L'\0');
      GetTempPathW(length, buffer.data());
      result = Join(buffer.data(), name);
      // Nothing is created at the path; that is left to the caller.
      if (!std::filesystem::exists(result))
        break;
    }
  } catch (...) {
  }
  return result;
}

namespace RemovalTool {
namespace Path {

std::wstring GetCompanyProgramDataFolder(bool blank) {
  static std::wstring cache;
  // After a failure the cache is still empty, so the next call asks the shell again.
  if (!cache.empty())
    return cache;
  try {
    const std::wstring folder = Join(GetSpecialFolderPath(CSIDL_COMMON_APPDATA), blank ? L"" : CompanyName);
    cache = folder;
  } catch (const std::exception& e) {
    RT_LOG_ERROR(e.what());
  }
  return cache;
}

std::wstring GetOldInstallerFolder(const std::wstring& name) {
  std::wstring result;
  try {
    result = GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
    result = Join(result, name);
    result = Join(result, InstallationName);
  } catch (const std::exception& e) {
    RT_LOG_ERROR(e.what());
  }
  return result;
}

std::wstring GetUserSettingsPath(bool blank) {
  std::wstring result;
  try {
    result = GetUserAppDataPath();
  } catch (const std::exception& e) {
    RT_LOG_ERROR(e.what());
    result.clear();
  }
  // Names joined to an empty folder would give a path relative to the current folder.
  if (!result.empty()) {
    try {
      result = Join(Join(result, blank ? L"" : CompanyName), blank ? L"" : ProductName);
    } catch (const std::exception& e) {
      RT_LOG_ERROR(e.what());
    }
  }
  return result;
}

} // namespace Path
} // namespace RemovalTool
