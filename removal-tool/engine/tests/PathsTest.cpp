/*
 * Checks shell folder lookup, the product folders built on it, and the unique ids and temp paths,
 * mostly against values worked out separately. ShellFolder, TempFolderText and ExpectedMachineTag
 * ask Windows for the expected values, so the tests hold on whatever machine and account they run.
 * The id is tested both whole and in steps: MachineTag turns a creation time into hex digits,
 * ApplyMachineTag writes them into the last group of a UUID, and GenerateUniqueId and
 * GetUniqueTempPath must show the tag at the matching offset.
 */
#include "RemovalTool/Paths.h"

#include "../src/detail/UniqueId.h"

#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <stdexcept>

namespace {

// A fatal ASSERT cannot be used in a function that returns a value, so a failed lookup is recorded
// here and the test goes on with whatever the zeroed buffer holds.
std::wstring ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) << "csidl " << csidl;
  return buffer;
}

// The text ends in a backslash; UniqueTempPath asserts that before it uses the length as an offset
// into the path.
std::wstring TempFolderText() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, buffer);
  return buffer;
}

// The tag the id generator should write: seconds since 1970 of the Windows folder's creation.
std::wstring ExpectedMachineTag() {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExW(windows, GetFileExInfoStandard, &data));
  // The two 32-bit halves of the file time join here into one 64-bit count of 100 ns units since
  // 1601.
  ULARGE_INTEGER time;
  time.LowPart = data.ftCreationTime.dwLowDateTime;
  time.HighPart = data.ftCreationTime.dwHighDateTime;
  // The first constant is 1970-01-01 in those units, and 10000000 of them make a second; the
  // division drops any part of a second.
  const unsigned long long seconds = (time.QuadPart - 116444736000000000ULL) / 10000000ULL;
  wchar_t text[32] = {};
  swprintf(text, 32, L"%llX", seconds);
  return text;
}

TEST(ShellFolders, EveryFolderTheEngineUses) {
  for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
                    CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES}) {
    SCOPED_TRACE("csidl " + std::to_string(csidl));
    const std::wstring folder = GetSpecialFolderPath(csidl);
    EXPECT_EQ(ShellFolder(csidl), folder);
    ASSERT_FALSE(folder.empty());
    // Folders come back without a closing backslash, so callers add their own separator. The
    // ASSERT before this keeps back() from being called on an empty string.
    EXPECT_NE(L'\\', folder.back());
  }
  EXPECT_EQ(ShellFolder(CSIDL_APPDATA), GetUserAppDataPath());
}

TEST(ShellFolders, UnknownFolderThrows) {
  try {
    GetSpecialFolderPath(0x7F);
    // FAIL returns from the test and throws nothing, so it is reached only when the lookup
    // accepted the id.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("GetSpecialFolderPath fail use GetLastError", e.what());
  }
}

TEST(ProductFolders, OldInstallerFolderJoinsTheName) {
  const std::wstring common = ShellFolder(CSIDL_COMMON_APPDATA);
  struct Case {
    std::wstring name;
    std::wstring expected;
  };
  // The name is joined as a path component, not pasted in: an empty name adds no second backslash.
  for (const Case& c : {Case{L"Tessary 12", common + L"\\Tessary 12\\Installation"},
                        Case{L"", common + L"\\Installation"},
                        Case{L"Sub\\Name", common + L"\\Sub\\Name\\Installation"},
                        // An absolute name replaces the folder.
                        Case{L"D:\\Elsewhere", L"D:\\Elsewhere\\Installation"}}) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(c.expected, RemovalTool::Path::GetOldInstallerFolder(c.name));
  }
}

TEST(ProductFolders, UserSettingsPathWithAndWithoutTheBuiltInNames) {
  const std::wstring appData = ShellFolder(CSIDL_APPDATA);
  EXPECT_EQ(appData + L"\\Halverond\\Tessary Kaleon", RemovalTool::Path::GetUserSettingsPath(false));
  // With true neither name appears, but the joining backslash stays, so this path ends in a
  // separator.
  EXPECT_EQ(appData + L"\\", RemovalTool::Path::GetUserSettingsPath(true));
}

TEST(UniqueId, CanonicalUpperCaseLayoutWithTheMachineTag) {
  const std::wstring tag = ExpectedMachineTag();
  // The last group has room for 12 digits; the tag check further down relies on the whole tag
  // fitting there.
  ASSERT_LE(tag.size(), 12u);
  std::set<std::wstring> seen;
  for (int i = 0; i < 20; ++i) {
    const std::wstring id = GenerateUniqueId();
    SCOPED_TRACE(std::string(id.begin(), id.end()));
    ASSERT_EQ(36u, id.size());
    for (size_t p = 0; p < id.size(); ++p) {
      // These are the hyphens of the 8-4-4-4-12 layout, which makes 32 digits and 4 hyphens, 36
      // characters.
      if (p == 8 || p == 13 || p == 18 || p == 23)
        EXPECT_EQ(L'-', id[p]);
      else
        EXPECT_TRUE(std::iswxdigit(id[p]) && !std::iswlower(id[p])) << "position " << p;
    }
    EXPECT_EQ(L'4', id[14]) << "version 4";
    EXPECT_NE(std::wstring::npos, std::wstring(L"89AB").find(id[19])) << "RFC 4122 variant";
    // The last group starts at 24, after the hyphen at 23. An 8-digit tag fills 24 to 31 and
    // leaves 32 to 35 from the UUID.
    EXPECT_EQ(tag, id.substr(24, tag.size()));
    seen.insert(id);
  }
  // The tag is the same on one machine; the random digits are not.
  EXPECT_EQ(20u, seen.size());
}

TEST(UniqueId, MachineTagFromCreationTime) {
  const long long epoch = 116444736000000000LL; // 1970-01-01 as a file time
  struct Case {
    const char* label;
    long long creationTime;
    std::wstring tag;
  };
  // The second count is cut to 32 bits and read as signed before it is printed, without leading
  // zeros. So 0x7FFFFFFF gives 8 digits, while one second more is negative and widens to 16.
  for (const Case& c : {
           Case{"2021-06-15 10:00:00", epoch + 1623751200LL * 10000000LL, L"60C87A20"},
           Case{"1970 itself", epoch, L"0"},
           Case{"part of a second is cut off", epoch + 1623751200LL * 10000000LL + 9999999LL, L"60C87A20"},
           // File time zero is 11644473600 s before 1970; its low 32 bits are positive.
           Case{"file time zero", 0, L"49EF6F00"},
           Case{"last positive 32-bit second", epoch + 0x7FFFFFFFLL * 10000000LL, L"7FFFFFFF"},
           Case{"2038-01-19 03:14:08", epoch + 0x80000000LL * 10000000LL, L"FFFFFFFF80000000"},
       }) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.tag, RemovalTool::Detail::MachineTag(c.creationTime));
  }
}

TEST(UniqueId, TagWrittenOverTheLastGroup) {
  struct Case {
    std::wstring uuid;
    std::wstring tag;
    std::wstring expected;
  };
  // Digits are replaced from the left of the group: ABC over 0305E82C3301 gives ABC5E82C3301, and
  // a 12-digit tag leaves nothing of the old group.
  for (const Case& c : {
           Case{L"3F2504E0-4F89-41D3-9A0C-0305E82C3301", L"60C87A20", L"3F2504E0-4F89-41D3-9A0C-60C87A203301"},
           Case{L"3F2504E0-4F89-41D3-9A0C-0305E82C3301", L"ABC", L"3F2504E0-4F89-41D3-9A0C-ABC5E82C3301"},
           Case{L"3F2504E0-4F89-41D3-9A0C-0305E82C3301", L"123456789ABC", L"3F2504E0-4F89-41D3-9A0C-123456789ABC"},
           // No tag, or a negative second count's 16 digits: twelve zeros.
           Case{L"3F2504E0-4F89-41D3-9A0C-0305E82C3301", L"", L"3F2504E0-4F89-41D3-9A0C-000000000000"},
           Case{L"3F2504E0-4F89-41D3-9A0C-0305E82C3301", L"FFFFFFFF80000000", L"3F2504E0-4F89-41D3-9A0C-000000000000"},
           // A nil or missing UUID is replaced before the tag goes in.
           Case{L"00000000-0000-0000-0000-000000000000", L"60C87A20", L"10000000-0000-0000-0000-60C87A200000"},
           Case{L"", L"60C87A20", L"10000000-0000-0000-0000-60C87A200000"},
       }) {
    SCOPED_TRACE(std::string(c.uuid.begin(), c.uuid.end()) + " / " + std::string(c.tag.begin(), c.tag.end()));
    EXPECT_EQ(c.expected, RemovalTool::Detail::ApplyMachineTag(c.uuid, c.tag));
  }
}

TEST(UniqueTempPath, FreshNameInTheTempFolder) {
  const std::wstring temp = TempFolderText();
  ASSERT_EQ(L'\\', temp.back());
  std::set<std::wstring> seen;
  for (const std::wstring suffix : {L"_logs", L"", L".tmp"}) {
    SCOPED_TRACE(std::string(suffix.begin(), suffix.end()));
    const std::wstring path = GetUniqueTempPath(suffix);
    ASSERT_EQ(temp.size() + 36 + suffix.size(), path.size());
    EXPECT_EQ(temp, path.substr(0, temp.size()));
    EXPECT_EQ(suffix, path.substr(path.size() - suffix.size()));
    EXPECT_EQ(ExpectedMachineTag(), path.substr(temp.size() + 24, ExpectedMachineTag().size()));
    // The call only makes up a name; creating the file or folder is left to the caller.
    EXPECT_FALSE(TestSupport::Exists(path));
    seen.insert(path);
  }
  EXPECT_EQ(3u, seen.size());
}

} // namespace
