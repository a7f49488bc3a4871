// Installer operations that need no installed package.
#include "RemovalTool/Msi.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using RemovalTool::Msi::PackGuid;

struct PackCase {
  const char* name;
  std::wstring guid;
  std::wstring packed;
};
// Names the case in test listings.
void PrintTo(const PackCase& c, std::ostream* out) { *out << c.name; }


class PackGuidTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackGuidTest, GivesTheInstallersPackedForm) { EXPECT_EQ(PackGuid(GetParam().guid), GetParam().packed); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PackGuidTest,
    testing::Values(
        // Digit i of the text lands where the installer puts it: groups of 8, 4 and 4 reversed,
        // then the pairs of the last 16 swapped.
        PackCase{"DigitPositions", L"{01234567-89AB-CDEF-0123-456789ABCDEF}", L"76543210BA98FEDC1032547698BADCFE"},
        // Key names that the installer wrote in the test prefix for these codes.
        PackCase{"MeasuredProductKey", L"{F9803B28-589E-4E21-A18C-242CCE49A001}", L"82B3089FE98512E41AC842C2EC940A10"},
        PackCase{"MeasuredUpgradeKey", L"{0224A0E5-F7AF-46BC-895F-DAF75927267D}", L"5E0A4220FA7FCB6498F5AD7F957262D7"},
        PackCase{"LowerCaseStays", L"{0224a0e5-f7af-46bc-895f-daf75927267d}", L"5e0a4220fa7fcb6498f5ad7f957262d7"},
        PackCase{"WithoutBracesAndHyphens", L"0123456789ABCDEF0123456789ABCDEF", L"76543210BA98FEDC1032547698BADCFE"},
        // Anything that does not leave 32 characters has no packed form.
        PackCase{"Empty", L"", L""}, PackCase{"OnlyBraces", L"{}", L""},
        PackCase{"TooShort", L"{01234567-89AB-CDEF-0123-456789ABCDE}", L""},
        PackCase{"TooLong", L"{01234567-89AB-CDEF-0123-456789ABCDEF0}", L""},
        PackCase{"AlreadyPacked33", L"82B3089FE98512E41AC842C2EC940A10F", L""}),
    [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

struct UnrelatedCase {
  const char* name;
  std::wstring upgradeCode;
};
// Names the case in test listings.
void PrintTo(const UnrelatedCase& c, std::ostream* out) { *out << c.name; }


class UnrelatedUpgradeCodeTest : public testing::TestWithParam<UnrelatedCase> {};

TEST_P(UnrelatedUpgradeCodeTest, FindsNothingAndUninstallsNothing) {
  std::wstring productCode = L"{left over from before}";
  EXPECT_FALSE(RemovalTool::Msi::GetRelatedProductCode(GetParam().upgradeCode, productCode));
  EXPECT_EQ(productCode, L"");
  EXPECT_EQ(RemovalTool::Msi::UninstallRelatedProduct(GetParam().upgradeCode), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnrelatedUpgradeCodeTest,
                         testing::Values(UnrelatedCase{"NothingInstalled", L"{2C5B7E3A-9D41-4F08-B6A2-7E90C1D35F64}"},
                                         UnrelatedCase{"Empty", L""}, UnrelatedCase{"NotAGuid", L"Kaleon 12"}),
                         [](const testing::TestParamInfo<UnrelatedCase>& info) { return std::string(info.param.name); });

TEST(GetProductComponents, UnknownProductHasNone) {
  EXPECT_TRUE(RemovalTool::Msi::GetProductComponents(L"{2C5B7E3A-9D41-4F08-B6A2-7E90C1D35F64}").empty());
  EXPECT_TRUE(RemovalTool::Msi::GetProductComponents(L"").empty());
}

} // namespace
