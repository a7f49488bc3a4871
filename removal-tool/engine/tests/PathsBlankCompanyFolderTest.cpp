// The company folder is decided by the first call in a process: this program makes that
// first call without the maker's name (PathsCompanyFolderTest makes it with).
#include "RemovalTool/Paths.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

TEST(CompanyFolder, FirstCallWithoutTheNameDecides) {
  wchar_t common[MAX_PATH] = {};
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common));
  const std::wstring expected = std::wstring(common) + L"\\";
  EXPECT_EQ(expected, RemovalTool::Path::GetCompanyProgramDataFolder(true));
  EXPECT_EQ(expected, RemovalTool::Path::GetCompanyProgramDataFolder(false));
}

} // namespace
