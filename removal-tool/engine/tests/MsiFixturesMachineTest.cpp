// The test packages install what TestSupport/FixturePackages.h says, and ScopedPackage puts
// the machine back: other tests build on both.
#include "RemovalTool/Msi.h"

#include "TestSupport/Packages.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using TestSupport::FixturePackage;
using TestSupport::ScopedPackage;
namespace Packages = TestSupport::Packages;

std::wstring ReadString(const std::wstring& path, const std::wstring& name, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return L"<none>";
  wchar_t buffer[512] = {};
  // One character is held back: of 1024 bytes 1022 are offered, so the zeroed last one ends the
  // text even if it was stored without a terminator.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buffer) : L"<none>";
}

const std::wstring Installation = L"Software\\Halverond\\Tessary Kaleon 12\\Installation";

struct PackageCase {
  const char* name;
  const FixturePackage* package;
};
// Names the case in test listings.
void PrintTo(const PackageCase& c, std::ostream* out) { *out << c.name; }


class FixturePackageTest : public testing::TestWithParam<PackageCase> {};

TEST_P(FixturePackageTest, InstallsAndUninstallsWhereTheHeaderSays) {
  const FixturePackage& package = *GetParam().package;
  {
    // The package lives in an inner scope so that the check after it sees the machine once the
    // destructor has run. By then the test has uninstalled the product itself, so the destructor
    // also has to cope with a product that is gone.
    ScopedPackage installed(package);
    ASSERT_TRUE(installed.Installed());
    EXPECT_TRUE(TestSupport::IsProductInstalled(package.productCode));
    EXPECT_TRUE(TestSupport::Exists(package.keyFile));
    std::wstring related;
    EXPECT_TRUE(RemovalTool::Msi::GetRelatedProductCode(package.upgradeCode, related));
    EXPECT_EQ(related, package.productCode);
    EXPECT_EQ(TestSupport::UninstallPackage(package.productCode), 0u);
    EXPECT_FALSE(TestSupport::Exists(package.keyFile));
  }
  EXPECT_FALSE(TestSupport::IsProductInstalled(package.productCode));
}

// The last argument turns the case name into part of the test name. GoogleTest accepts only
// letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(All, FixturePackageTest,
                         testing::Values(PackageCase{"StartupX64", &Packages::StartupX64},
                                         PackageCase{"OrvelX86", &Packages::OrvelX86},
                                         PackageCase{"OrvelX64", &Packages::OrvelX64},
                                         PackageCase{"BranticX64", &Packages::BranticX64},
                                         PackageCase{"BranticX64Twin", &Packages::BranticX64Twin},
                                         PackageCase{"ForeignX64", &Packages::ForeignX64}),
                         [](const testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

TEST(FixturePackages, SettingsOfTheModulesAreInThe32BitView) {
  {
    ScopedPackage startup(Packages::StartupX64);
    ASSERT_TRUE(startup.Installed());
    EXPECT_EQ(ReadString(Installation, L"INSTALL_FOLDER", KEY_WOW64_32KEY), Packages::StartupX64.installFolder);
    EXPECT_EQ(ReadString(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessary Kaleon 12",
                         L"DisplayVersion", KEY_WOW64_32KEY),
              Packages::StartupX64.version);
    // The same path in the 64-bit view is a different key. Without this check, a package that
    // wrote to both views would pass.
    EXPECT_EQ(ReadString(Installation, L"INSTALL_FOLDER", KEY_WOW64_64KEY), L"<none>");
  }
  {
    ScopedPackage brantic(Packages::BranticX64);
    ASSERT_TRUE(brantic.Installed());
    EXPECT_EQ(ReadString(Installation, L"INSTALL_FOLDER", KEY_WOW64_32KEY), L"<none>");
  }
  {
    // Installs to a folder chosen through the INSTALLDIR property, to show that the recorded
    // setting follows the actual folder, trailing separator included.
    ScopedPackage orvel(Packages::OrvelX86, {{L"INSTALLDIR", L"C:\\Tessary Test Orvel\\"}});
    ASSERT_TRUE(orvel.Installed());
    EXPECT_EQ(ReadString(Installation, L"INSTALL_FOLDER", KEY_WOW64_32KEY), L"C:\\Tessary Test Orvel\\");
    EXPECT_TRUE(TestSupport::Exists(L"C:\\Tessary Test Orvel\\orvel.dat"));
  }
  // Checked outside the block, because the folder goes when the package's destructor has run.
  EXPECT_FALSE(TestSupport::Exists(L"C:\\Tessary Test Orvel"));
}

TEST(ScopedPackage, PutsBackAProductWhoseRegistrationIsGone) {
  const FixturePackage& package = Packages::StartupX64;
  {
    ScopedPackage installed(package);
    ASSERT_TRUE(installed.Installed());
    // From here the installer no longer knows the product while its files are still there, so an
    // uninstall by product code has nothing to work on. The destructor has to remove the files and
    // settings in another way, which the checks after the block confirm.
    TestSupport::RemoveRegistration(package);
    EXPECT_FALSE(TestSupport::IsProductInstalled(package.productCode));
    std::wstring related;
    EXPECT_FALSE(RemovalTool::Msi::GetRelatedProductCode(package.upgradeCode, related));
    EXPECT_TRUE(TestSupport::Exists(package.keyFile));
  }
  EXPECT_FALSE(TestSupport::Exists(package.keyFile));
  EXPECT_FALSE(TestSupport::Exists(Packages::SharedFile));
  EXPECT_EQ(ReadString(Installation, L"INSTALL_FOLDER", KEY_WOW64_32KEY), L"<none>");
}

TEST(ScopedPackage, CleansUpAfterAnUninstallThatFailsOnRequest) {
  const FixturePackage& package = Packages::BranticX64;
  {
    // Declared before the package, so it is destroyed after it: the forced 1603 is still in effect
    // while the package's destructor cleans up. With the two lines swapped, the clean-up could use
    // an ordinary uninstall and the test would show nothing.
    TestSupport::ScopedUninstallOutcome fail(1603);
    ScopedPackage installed(package);
    ASSERT_TRUE(installed.Installed());
    EXPECT_EQ(TestSupport::UninstallPackage(package.productCode), 1603u);
  }
  EXPECT_FALSE(TestSupport::IsProductInstalled(package.productCode));
  EXPECT_FALSE(TestSupport::Exists(package.keyFile));
}

} // namespace
