#pragma once
// Well-known folders and unique temporary paths.
#include <string>

// Throws std::runtime_error when the shell fails.
std::wstring GetSpecialFolderPath(int csidl);
std::wstring GetUserAppDataPath();

std::wstring GenerateUniqueId();
// A path in the user's temporary folder, named by a unique id + suffix, at which nothing exists.
std::wstring GetUniqueTempPath(const std::wstring& suffix);

namespace RemovalTool {
namespace Path {

// These log failures and never throw.
std::wstring GetCompanyProgramDataFolder(bool blank);
std::wstring GetOldInstallerFolder(const std::wstring& name);
std::wstring GetUserSettingsPath(bool blank);

} // namespace Path
} // namespace RemovalTool
