// Install state, install path and version of the modules against real installed packages.
// Each case runs in a process of its own, so every description starts with empty caches.
#include "RemovalTool/ProductInfo.h"
#include "TestSupport/MessageApp.h"
#include "TestSupport/Packages.h"
#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <shlobj.h>

using RemovalTool::GetProductInfo;
using TestSupport::ScopedPackage;
namespace Packages = TestSupport::Packages;

namespace {

// A 32-bit process is given the x86 folder for CSIDL_PROGRAM_FILES, so the text is rewritten to
// reach the 64-bit one.
std::wstring ProgramFiles64() {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer);
  std::wstring folder(buffer);
  RemovalTool::ReplaceProgramFilesX86(folder);
  return folder;
}

// Same lookup as ProgramFiles64 but without the rewrite, for the one module whose path stays in
// the x86 folder.
std::wstring ProgramFiles32() {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// One dotted string compares all four numbers at once and shows the full version when a check
// fails.
std::wstring Text(const RemovalTool::ProductVersion& v) {
  return std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." + std::to_wstring(v.Build) + L"." +
         std::to_wstring(v.Revision);
}

TEST(InstallState, NothingInstalled) {
  // A module that is not installed still answers every question: the product code is empty and the
  // version is all zeros, with no exception.
  for (const wchar_t* key : {L"startup", L"orvel", L"velnor", L"sindrel", L"halverond-message"}) {
    auto module = GetProductInfo(key, nullptr);
    EXPECT_FALSE(module->IsInstalled()) << key;
    EXPECT_EQ(L"", module->ProductCode()) << key;
    EXPECT_EQ(L"0.0.0.0", Text(module->Version())) << key;
  }
  // Not installed: the main product's family default, and every other module takes it.
  const std::wstring familyDefault = ProgramFiles64() + L"\\Tessary\\Kaleon 12";
  EXPECT_EQ(familyDefault, GetProductInfo(L"startup", nullptr)->InstallPath());
  EXPECT_EQ(familyDefault, GetProductInfo(L"orvel", nullptr)->InstallPath());
  EXPECT_EQ(familyDefault, GetProductInfo(L"sindrel", nullptr)->InstallPath());
  EXPECT_EQ(familyDefault, GetProductInfo(L"halverond-message", nullptr)->InstallPath());
}

TEST(InstallState, MainProductWithItsInstallFolderAndVersion) {
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(startup.Installed());
  auto module = GetProductInfo(L"startup", nullptr);
  ASSERT_TRUE(module->IsInstalled());
  EXPECT_EQ(Packages::StartupX64.productCode, module->ProductCode());
  EXPECT_EQ(L"12.0.7.1", Text(module->Version()));
  // The INSTALL_FOLDER value, as the package wrote it (with its trailing backslash).
  EXPECT_EQ(Packages::StartupX64.installFolder, module->InstallPath());
  // Modules that share the installation key and the ones that follow the main product.
  EXPECT_FALSE(GetProductInfo(L"brantic", nullptr)->IsInstalled());
  EXPECT_EQ(Packages::StartupX64.installFolder, GetProductInfo(L"brantic", nullptr)->InstallPath());
  EXPECT_EQ(Packages::StartupX64.installFolder, GetProductInfo(L"velnor", nullptr)->InstallPath());
}

TEST(InstallState, InstallFolderThatNoLongerExistsGivesTheFamilyDefault) {
  const std::wstring elsewhere = L"C:\\Tessary-install-elsewhere\\";
  // The package goes to a folder of its own choosing, so the expected result can come neither from
  // that folder nor from the value written below.
  ScopedPackage startup(Packages::StartupX64, {{L"INSTALLDIR", elsewhere}});
  ASSERT_TRUE(startup.Installed());
  std::wstring folder;
  HKEY key = nullptr;
  // KEY_WOW64_32KEY names the 32-bit registry view outright, whatever the bitness of the caller.
  // The ASSERT stops the test before an unopened key is used.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\Installation", 0,
                                         KEY_SET_VALUE | KEY_WOW64_32KEY, &key));
  const std::wstring missing = L"C:\\No Such Folder\\Kaleon 12\\";
  // The size is in bytes and counts the closing null, as REG_SZ data requires: 28 characters give
  // (28 + 1) * 2 = 58.
  RegSetValueExW(key, L"INSTALL_FOLDER", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  // The description is asked for only after the value has changed, because an install path stays
  // as first computed.
  EXPECT_EQ(ProgramFiles64() + L"\\Tessary\\Kaleon 12", GetProductInfo(L"startup", nullptr)->InstallPath());
}

// No x64 package is present, so the product code, version and folder must all come from the x86
// package.
TEST(InstallState, ModuleFoundOnlyThroughItsX86UpgradeCode) {
  ScopedPackage orvel(Packages::OrvelX86);
  ASSERT_TRUE(orvel.Installed());
  auto module = GetProductInfo(L"orvel", nullptr);
  ASSERT_TRUE(module->IsInstalled());
  EXPECT_EQ(Packages::OrvelX86.productCode, module->ProductCode());
  EXPECT_EQ(L"12.0.7.1", Text(module->Version()));
  EXPECT_EQ(Packages::OrvelX86.installFolder, module->InstallPath());
}

TEST(InstallState, TheX64PackageWinsWhenBothAreInstalled) {
  ScopedPackage x86(Packages::OrvelX86);
  ScopedPackage x64(Packages::OrvelX64);
  ASSERT_TRUE(x86.Installed());
  ASSERT_TRUE(x64.Installed());
  auto module = GetProductInfo(L"orvel", nullptr);
  ASSERT_TRUE(module->IsInstalled());
  EXPECT_EQ(Packages::OrvelX64.productCode, module->ProductCode());
  EXPECT_EQ(L"12.0.7.2", Text(module->Version()));
}

// Being installed is not enough to have a path of its own: with no folder recorded, the module
// gets the same default as one that is absent.
TEST(InstallState, ModuleWithoutInstallFolderFallsBackToTheFamilyDefault) {
  ScopedPackage brantic(Packages::BranticX64);
  ASSERT_TRUE(brantic.Installed());
  auto module = GetProductInfo(L"brantic", nullptr);
  ASSERT_TRUE(module->IsInstalled());
  EXPECT_EQ(Packages::BranticX64.productCode, module->ProductCode());
  EXPECT_EQ(ProgramFiles64() + L"\\Tessary\\Kaleon 12", module->InstallPath());
}

TEST(InstallState, TheInstallPathStaysOnceComputed) {
  auto module = GetProductInfo(L"startup", nullptr);
  // This first read happens while nothing is installed, so it fixes the family default. The
  // package installed next brings a different folder, which would show if the path were computed
  // again.
  const std::wstring before = module->InstallPath();
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(startup.Installed());
  EXPECT_TRUE(module->IsInstalled()) << "the install state is asked anew";
  EXPECT_EQ(before, module->InstallPath()) << "the path is not";
}

TEST(InstallState, MessageApplicationThroughItsUninstallKey) {
  // The description comes first because it supplies the uninstall key under which the test
  // application is registered.
  auto module = GetProductInfo(L"halverond-message", nullptr);
  TestSupport::TempFolder folder(L"message");
  TestSupport::MessageAppOptions options;
  options.displayVersion = L"4.2.1.7";
  TestSupport::MessageApp app(folder / L"Halverond Message", module->AppUninstallKey(), options);
  ASSERT_TRUE(app.Installed());
  ASSERT_TRUE(module->IsInstalled());
  // This module is recognised by its uninstall key and not by an installer package, so it has no
  // product code even when installed; its version is the displayVersion set above.
  EXPECT_EQ(L"", module->ProductCode());
  EXPECT_EQ(L"4.2.1.7", Text(module->Version()));
  // Its own folder in the 32-bit Program Files, not rewritten.
  EXPECT_EQ(ProgramFiles32() + L"\\Halverond Message", module->InstallPath());
}

TEST(InstallState, MessageApplicationWithoutTableFailsAsNull) {
  int source = 0;
  auto module = GetProductInfo(L"halverond-message", &source);
  // Caught by hand because the test needs the id of the exception, which EXPECT_THROW does not
  // give.
  try {
    module->IsInstalled();
    FAIL() << "no type error";
  } catch (const nlohmann::json::type_error& e) {
    // In nlohmann::json, 302 is the error for reading a value as a type it does not have, here
    // null.
    EXPECT_EQ(302, e.id);
  }
  // That read left an object with a null member behind: absent members now fail as null.
  EXPECT_THROW(module->AppName(), nlohmann::json::type_error);
  EXPECT_THROW(module->CmdUninstall(), nlohmann::json::type_error);
  EXPECT_THROW(module->OnlyX86(), nlohmann::json::type_error);
}

} // namespace
