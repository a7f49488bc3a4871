// The shipped product table and the module descriptions made from it. Every test case
// runs in a process of its own under ctest, so the process-wide description cache starts
// empty in each.
#include "RemovalTool/ProductInfo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <regex>
#include <set>

using RemovalTool::GetProductInfo;
using RemovalTool::GetProductInfoByKind;

namespace {

const std::wstring A = L"Software\\Halverond\\Tessary Kaleon 12";
const std::wstring I = L"Software\\Halverond\\Tessary Kaleon 12\\Installation";
const std::wstring R = L"Software\\Tessary Kaleon 12";
const std::wstring U = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessary Kaleon 12";

struct ModuleCase {
  const wchar_t* key;
  int kind;
  int type;
  const wchar_t* appName;
  const wchar_t* oldAppName;
  const wchar_t* appExeName;
  bool onlyX86;
  // An uninstall value of "G" is a marker and not a path: the key must then end in some GUID,
  // which the test checks by form only. An empty string means the field itself must read as empty.
  std::wstring root, installation, uninstall;
  bool hasUpgradeCodes;
};

// GoogleTest finds this overload through the parameter's namespace and prints the module key for a
// failing row instead of a byte dump. Narrowing unit by unit is exact only because the keys are
// ASCII.
void PrintTo(const ModuleCase& c, std::ostream* out) {
  for (const wchar_t* p = c.key; *p; ++p)
    *out << static_cast<char>(*p);
}

class ShippedModules : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ShippedModules, FieldsOfTheTable) {
  const ModuleCase& m = GetParam();
  auto info = GetProductInfo(m.key, nullptr);
  // Fatal on purpose, since every later line dereferences the description.
  ASSERT_TRUE(info);
  EXPECT_EQ(m.key, info->ModuleKey());
  EXPECT_EQ(m.kind, info->Kind());
  EXPECT_EQ(m.type, info->Type());
  EXPECT_EQ(m.appName, info->AppName());
  EXPECT_EQ(m.oldAppName, info->OldAppName());
  EXPECT_EQ(m.appExeName, info->AppExeName());
  EXPECT_EQ(m.onlyX86, info->OnlyX86());
  EXPECT_EQ(m.root, info->AppRootKey());
  EXPECT_EQ(m.installation, info->AppInstallationKey());
  if (m.uninstall == L"G") {
    const std::wstring prefix = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::wstring key = info->AppUninstallKey();
    // The prefix has to be found at position 0. The assertion also protects the substr below,
    // which throws when the key is shorter than the prefix.
    ASSERT_EQ(0u, key.find(prefix));
    // regex_match must cover the whole remainder, so text after the closing brace or lower-case
    // hex digits fail the row.
    EXPECT_TRUE(std::regex_match(key.substr(prefix.size()),
                                 std::wregex(L"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")));
  } else {
    EXPECT_EQ(m.uninstall, info->AppUninstallKey());
  }
  // The two upgrade codes come as a pair: a row has both or neither, so one flag covers both
  // checks.
  EXPECT_EQ(m.hasUpgradeCodes, !info->UpgradeCodeX64().empty());
  EXPECT_EQ(m.hasUpgradeCodes, !info->UpgradeCodeX86().empty());
  const std::wstring key = info->ModuleKey();
  // Widening or narrowing by plain copy equals UTF-8 only for ASCII, which holds for each key in
  // the table.
  EXPECT_EQ(info->ModuleKeyUtf8(), std::string(key.begin(), key.end()));
  EXPECT_EQ(L"", info->ProductCode()) << "no install-state check has run";
}

// Kind 0 appears in three rows (net_framework and the two vc-redist ones), so a kind doesn't
// always identify a module; the key does.
INSTANTIATE_TEST_SUITE_P(
    Table, ShippedModules,
    ::testing::Values(
        ModuleCase{L"startup", 17, 1, L"Tessary Kaleon 12", L"Kaleon 12", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"orvel", 2, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"brantic", 3, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"pendlewise", 4, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"erase", 5, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"edit", 6, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"quoshen", 7, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"varrowen", 8, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"opencv", 9, 1, L"Tessary Kaleon 12", L"", L"Tessary.exe", false, A, I, U, true},
        ModuleCase{L"halverond-message", 1, 2, L"Halverond Message", L"", L"", true,
                   L"Software\\Halverond\\Halverond Message", L"", L"G", false},
        ModuleCase{L"net_framework", 0, 2, L".Net Framework 4.6.1", L"", L"", true, L"", L"", L"", false},
        ModuleCase{L"velnor", 14, 1, L"Tessary Velnor 12", L"Velnor 12", L"VelnorZKR12.exe", false, R, I, U, true},
        ModuleCase{L"draxum", 15, 1, L"Tessary Draxum 12", L"Draxum 12", L"DraxumZKR12.exe", false, R, I, U, true},
        ModuleCase{L"vc-redist-x86", 0, 2, L"VC Redist x86", L"", L"", true, L"", L"", L"", false},
        ModuleCase{L"vc-redist-x64", 0, 2, L"VC Redist x64", L"", L"", false, L"", L"", L"", false}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so "vc-redist-x86"
      // becomes "vc_redist_x86". Two keys that differ only in punctuation would collide here and
      // need another naming.
      std::string name;
      for (const wchar_t* p = info.param.key; *p; ++p)
        name += std::isalnum(static_cast<int>(*p)) ? static_cast<char>(*p) : '_';
      return name;
    });

// One set collects both bitnesses of all modules, so an x86 code that equals another module's x64
// code fails too, not just a repeat within one column.
TEST(ProductTable, UpgradeCodesAreDistinctRegistryFormGuids) {
  const std::wregex guid(L"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::set<std::wstring> seen;
  for (const wchar_t* key : {L"startup", L"orvel", L"brantic", L"quoshen", L"erase", L"pendlewise", L"edit", L"opencv",
                             L"varrowen", L"velnor", L"draxum"}) {
    auto info = GetProductInfo(key, nullptr);
    for (const std::wstring& code : {info->UpgradeCodeX86(), info->UpgradeCodeX64()}) {
      EXPECT_TRUE(std::regex_match(code, guid)) << key;
      EXPECT_TRUE(seen.insert(code).second) << "repeated upgrade code of " << key;
    }
  }
  // Eleven keys with two codes each give 22. A module added to the list above has to raise this
  // number by two.
  EXPECT_EQ(22u, seen.size());
}

// Compares addresses, not contents: the upper-case key, the lower-case key and the lookup by kind
// must all lead to one object. The key it reports is the lower-case form, whatever spelling was
// asked for first.
TEST(ProductTable, KeysAreCaseInsensitiveAndDescriptionsShared) {
  auto upper = GetProductInfo(L"STARTUP", nullptr);
  auto lower = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ(upper.get(), lower.get());
  EXPECT_EQ(L"startup", upper->ModuleKey());
  EXPECT_EQ(upper.get(), GetProductInfoByKind(17, nullptr).get());
}

TEST(ProductTable, FirstSourceDecidesForTheProcess) {
  int source = 0;
  // This must be the first request for the module in the process. The description made with this
  // source has blank fields and is stored, so the later call with a null source gets the same
  // blank object instead of the table's values.
  auto blank = GetProductInfo(L"Startup", &source);
  EXPECT_EQ(L"", blank->AppName());
  EXPECT_EQ(L"", blank->AppExeName());
  EXPECT_EQ(0, blank->Type());
  EXPECT_FALSE(blank->OnlyX86());
  EXPECT_EQ("", blank->ModuleKeyUtf8());
  EXPECT_EQ(17, blank->Kind()) << "the kind comes from the key";
  auto later = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ(blank.get(), later.get());
  EXPECT_EQ(L"", later->AppName());
}

TEST(ProductTable, KindsWithoutKey) {
  // Kind 0 gives null although known modules carry it, because it can't be traced back to a single
  // key.
  for (int kind : {0, 10, 11, 12, 13, 18, -1})
    EXPECT_FALSE(GetProductInfoByKind(kind, nullptr)) << kind;
  for (int kind : {10, 11, 12, 13, 0, 18})
    EXPECT_EQ(L"", RemovalTool::ProductKindToKey(kind));

  // Kind 16 maps to a key, but its fields read as defaults. The description exists all the same,
  // so callers can't take a non-null result as proof of a filled one.
  auto sindrel = GetProductInfoByKind(16, nullptr);
  ASSERT_TRUE(sindrel);
  EXPECT_EQ(L"sindrel", sindrel->ModuleKey());
  EXPECT_EQ(0, sindrel->Type());
  EXPECT_EQ(L"", sindrel->AppName());
  EXPECT_EQ(L"", sindrel->CmdUninstall());
  EXPECT_EQ(L"", sindrel->UpgradeCodeX64());
  EXPECT_FALSE(sindrel->OnlyX86());
  // Here the UTF-8 key is filled, unlike in the blank description of
  // FirstSourceDecidesForTheProcess, where it is empty.
  EXPECT_EQ("sindrel", sindrel->ModuleKeyUtf8());
}

TEST(ProductTable, MessageApplicationFields) {
  auto message = GetProductInfo(L"halverond-message", nullptr);
  // This module does have an uninstall command, whereas reading the same field of startup throws.
  EXPECT_EQ(L"/UNINST /FULLSILENT", message->CmdUninstall());
  EXPECT_EQ(L"", message->AppExeName());
  EXPECT_EQ(L"", message->AppInstallationKey());
  EXPECT_EQ(L"", message->InstallerName());
}

TEST(ProductTable, AbsentRequiredFieldsFailAsNull) {
  auto startup = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ(L"TessaryKaleon12Installer.exe", startup->InstallerName());
  // A plain try block is used because both the error's id and its text are examined. The text is
  // the JSON library's own wording, so a library update can break this check without any change in
  // the table.
  try {
    startup->CmdUninstall();
    FAIL() << "no type error";
  } catch (const nlohmann::json::type_error& e) {
    EXPECT_EQ(302, e.id);
    EXPECT_NE(std::string::npos, std::string(e.what()).find("type must be string, but is null"));
  }
  // The description stays usable, and the next read fails the same way.
  EXPECT_EQ(L"Tessary Kaleon 12", startup->AppName());
  EXPECT_THROW(startup->CmdUninstall(), nlohmann::json::type_error);
  // The old name is optional: where a module has none it reads as empty text and doesn't throw.
  EXPECT_EQ(L"", GetProductInfo(L"orvel", nullptr)->OldAppName());
}

TEST(ProductTable, UnknownKeyHasNoModuleObject) {
  // An unknown key still yields an object. Its uninstall command is empty and does not throw, so
  // the type error is limited to modules whose entry lacks the field.
  auto unknown = GetProductInfo(L"no-such-module", nullptr);
  EXPECT_EQ(0, unknown->Kind());
  EXPECT_EQ(0, unknown->Type());
  EXPECT_EQ(L"", unknown->AppName());
  EXPECT_EQ(L"", unknown->CmdUninstall());
  EXPECT_FALSE(unknown->OnlyX86());
}

TEST(ProductVersion, Texts) {
  struct Case {
    const wchar_t* text;
    unsigned long major, minor, build, revision;
  };
  // Three or four numbers are accepted, and a missing fourth becomes 0. Two or five numbers, or a
  // space at either end, give all zeros instead of a partial result. "1 2 3 4" is pinned as 1, 3,
  // 0, 0: spaces don't act like dots or dashes. 4294967295 is the largest value a 32-bit unsigned
  // long holds.
  const Case cases[] = {
      {L"12.0.7.1", 12, 0, 7, 1},    {L"12.0.7", 12, 0, 7, 0},   {L"12-0-7-1", 12, 0, 7, 1},
      {L"1234567", 1234567, 0, 0, 0}, {L"1.2", 0, 0, 0, 0},       {L"1.2.3.4.5", 0, 0, 0, 0},
      {L" 12.0.7.1", 0, 0, 0, 0},    {L"12.0.7.1 ", 0, 0, 0, 0}, {L"1 2 3 4", 1, 3, 0, 0},
      {L"", 0, 0, 0, 0},             {L"a.b.c.d", 0, 0, 0, 0},   {L"4294967295.1.2.3", 4294967295ul, 1, 2, 3},
  };
  for (const Case& c : cases) {
    RemovalTool::ProductVersion v(c.text);
    EXPECT_EQ(c.major, v.Major) << c.text;
    EXPECT_EQ(c.minor, v.Minor) << c.text;
    EXPECT_EQ(c.build, v.Build) << c.text;
    EXPECT_EQ(c.revision, v.Revision) << c.text;
  }
  RemovalTool::ProductVersion none;
  EXPECT_EQ(0u, none.Major + none.Minor + none.Build + none.Revision);
}

TEST(ProductVersion, ReplaceProgramFilesX86) {
  // Two occurrences, one in the middle and one at the end, show that the replacement runs through
  // the whole string in place. The lower-case path below stays as it is, because the match is
  // case-sensitive.
  std::wstring path = L"C:\\Program Files (x86)\\A;D:\\Program Files (x86)";
  RemovalTool::ReplaceProgramFilesX86(path);
  EXPECT_EQ(L"C:\\Program Files\\A;D:\\Program Files", path);
  std::wstring lower = L"C:\\program files (x86)";
  RemovalTool::ReplaceProgramFilesX86(lower);
  EXPECT_EQ(L"C:\\program files (x86)", lower);
}

} // namespace
