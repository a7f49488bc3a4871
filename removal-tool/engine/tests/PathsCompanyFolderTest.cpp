// The company folder is decided by the first call in a process: this program makes that
// first call with the maker's name (PathsBlankCompanyFolderTest makes it without).
#include "RemovalTool/Paths.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

TEST(CompanyFolder, FirstCallWithTheNameDecides) {
  wchar_t common[MAX_PATH] = {};
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common));
  const std::wstring expected = std::wstring(common) + L"\\Halverond";
  EXPECT_EQ(expected, RemovalTool::Path::GetCompanyProgramDataFolder(false));
  EXPECT_EQ(expected, RemovalTool::Path::GetCompanyProgramDataFolder(true));
  EXPECT_EQ(expected, RemovalTool::Path::GetCompanyProgramDataFolder(false));
}

} // namespace
