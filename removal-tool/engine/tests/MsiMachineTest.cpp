// Installer operations against packages installed in the test prefix.
#include "RemovalTool/Msi.h"

#include "TestSupport/Packages.h"
#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"

#include <windows.h>

#include <msi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace RemovalTool::Msi;
using RemovalTool::RemoveInstallerRegistration;
using TestSupport::FixturePackage;
using TestSupport::ScopedPackage;
using TestSupport::ScopedUninstallOutcome;
namespace Packages = TestSupport::Packages;
using testing::UnorderedElementsAre;

// Below this key the installer keeps one branch for each user SID, with the components and
// products registered for that user.
const std::wstring UserDataRoot = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
// S-1-5-18 is the Local System account; products installed for the whole machine are registered
// under its SID.
const std::wstring MachineUserData = UserDataRoot + L"\\S-1-5-18";
// Ends with a separator, as does the next constant, so a packed code or a subkey name is appended
// directly. The two constants above need one added.
const std::wstring MachineUpgradeCodes = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\";
const std::wstring ClassesInstaller = L"Software\\Classes\\Installer\\";

// The installer keeps its data in the 64-bit view.
bool KeyOpens(const std::wstring& path) { return TestSupport::KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY); }

bool HasValue(const std::wstring& path, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  // With no buffer, type or size asked for, the query tells only whether the value exists,
  // whatever its type or content.
  const bool found = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// The registry names components by the packed form of their GUID, not by the braced text found in
// the package data, hence the conversion.
std::wstring ComponentKey(const std::wstring& userData, const std::wstring& component) {
  return userData + L"\\Components\\" + PackGuid(component);
}

// Gives the two components of the package's own. The shared component is not among them, so a test
// that means it has to name it separately.
std::vector<std::wstring> PackedComponents(const FixturePackage& package) {
  return {PackGuid(package.components[0]), PackGuid(package.components[1])};
}

bool ComponentKnown(const FixturePackage& package, const std::wstring& component) {
  INSTALLSTATE state = INSTALLSTATE_UNKNOWN;
  // The machine context takes no user SID, so that argument is null. Success alone is not enough:
  // the component must also be reported as installed locally for this product.
  return MsiQueryComponentStateW(package.productCode, nullptr, MSIINSTALLCONTEXT_MACHINE, component.c_str(),
                                 &state) == ERROR_SUCCESS &&
         state == INSTALLSTATE_LOCAL;
}

// Everything the installer needs to see a product as installed and whole.
void ExpectIntact(const FixturePackage& package) {
  // INSTALLSTATE_DEFAULT is the answer for an installed product. After a clean-up the tests expect
  // INSTALLSTATE_UNKNOWN from the same query.
  EXPECT_EQ(MsiQueryProductStateW(package.productCode), INSTALLSTATE_DEFAULT);
  std::wstring related;
  EXPECT_TRUE(GetRelatedProductCode(package.upgradeCode, related));
  EXPECT_EQ(related, package.productCode);
  for (const wchar_t* component : package.components)
    EXPECT_TRUE(ComponentKnown(package, component));
  EXPECT_TRUE(TestSupport::Exists(package.keyFile));
}

// Changes the current folder of the whole process and sets it back at the end of the scope.
// Declare it after the TempFolder it points to: Windows does not delete a folder that is a
// process's current one, so the process has to leave before the folder is removed.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(const std::wstring& folder) {
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    previous_ = buffer;
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  }
  ~ScopedCurrentFolder() { SetCurrentDirectoryW(previous_.c_str()); }

private:
  std::wstring previous_;
};

// Takes the system's msiexec.exe away for a moment, so that it cannot be started.
class MovedSystemMsiexec {
public:
  MovedSystemMsiexec() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    path_ = std::wstring(system) + L"\\msiexec.exe";
    moved_ = path_ + L".tessary-test-moved";
    if (!TestSupport::Exists(path_)) // left so by a run that crashed
      MoveFileW(moved_.c_str(), path_.c_str());
    // A rename within the same folder. If it fails, for example for lack of rights, ok_ stays
    // false, the destructor moves nothing back, and the test has to stop on Moved().
    ok_ = MoveFileW(path_.c_str(), moved_.c_str()) != FALSE;
  }
  ~MovedSystemMsiexec() {
    // Moving back is tied to a successful move away. A failure is reported as a test failure,
    // since the system would otherwise be left without its msiexec.exe unnoticed.
    if (ok_) {
      EXPECT_TRUE(MoveFileW(moved_.c_str(), path_.c_str())) << "msiexec.exe not put back, error " << GetLastError();
    }
  }
  bool Moved() const { return ok_; }

private:
  std::wstring path_;
  std::wstring moved_;
  bool ok_ = false;
};

TEST(MsiRelatedProduct, FoundByUpgradeCodeOfA64BitAndOfA32BitPackage) {
  ScopedPackage startup(Packages::StartupX64);
  ScopedPackage orvel(Packages::OrvelX86);
  ASSERT_TRUE(startup.Installed() && orvel.Installed());

  std::wstring code;
  EXPECT_TRUE(GetRelatedProductCode(Packages::StartupX64.upgradeCode, code));
  EXPECT_EQ(code, Packages::StartupX64.productCode);
  EXPECT_TRUE(GetRelatedProductCode(Packages::OrvelX86.upgradeCode, code));
  EXPECT_EQ(code, Packages::OrvelX86.productCode);
  // The module's x64 upgrade code has no package installed.
  EXPECT_FALSE(GetRelatedProductCode(Packages::OrvelX64.upgradeCode, code));
  // The variable still held the OrvelX86 code from the look-up before, so this shows that a failed
  // look-up clears the result and does not leave an old code for the caller to use.
  EXPECT_EQ(code, L"");
}

// One way for the uninstall to end, with the exit code and the state of the product that must
// follow from it.
struct OutcomeCase {
  const char* name;
  unsigned long requested; // 0: the uninstall runs normally
  bool forOtherPackage;    // the request names another package
  unsigned expected;
  bool installedAfter;
};
// Names the case in test listings.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }


class UninstallOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(UninstallOutcomeTest, ReturnsMsiexecsExitCode) {
  const OutcomeCase& c = GetParam();
  const FixturePackage& package = Packages::BranticX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  // Optional, since a requested code of 0 means that no request is made at all. It is declared
  // after the package and so destroyed before it, which ends the request before the package's
  // clean-up starts.
  std::optional<ScopedUninstallOutcome> outcome;
  if (c.requested != 0)
    outcome.emplace(c.requested, c.forOtherPackage ? &Packages::ForeignX64 : &package);

  EXPECT_EQ(UninstallRelatedProduct(package.upgradeCode), c.expected);
  EXPECT_EQ(TestSupport::IsProductInstalled(package.productCode), c.installedAfter);
  // The key file must agree with the registration: both gone or both still there. One without the
  // other would be a half-done uninstall.
  EXPECT_EQ(TestSupport::Exists(package.keyFile), c.installedAfter);
}

// 3010 is a success that wants a restart, so the product is gone, whereas 1603 leaves it
// installed. In the last case the failure is requested for ForeignX64, so the uninstall of
// BranticX64 is not affected and ends with 0.
INSTANTIATE_TEST_SUITE_P(Cases, UninstallOutcomeTest,
                         testing::Values(OutcomeCase{"Success", 0, false, 0, false},
                                         OutcomeCase{"RestartRequired", 3010, false, 3010, false},
                                         OutcomeCase{"FatalError", 1603, false, 1603, true},
                                         OutcomeCase{"FailureOfAnotherPackage", 1603, true, 0, false}),
                         [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(MsiUninstall, PackageWithNeitherSourceNorCachedCopyEndsWithSourceUnavailable) {
  const FixturePackage& package = Packages::BranticX64;
  TestSupport::TempFolder folder(L"source");
  const std::wstring copy = folder / package.file;
  ASSERT_TRUE(CopyFileW(TestSupport::FixturePath(package.file).c_str(), copy.c_str(), FALSE));
  // Installed from the copy, so that the source the installer remembers is a file the test may
  // delete. The fixture itself stays in place for the other tests.
  ScopedPackage installed(package, {}, copy);
  ASSERT_TRUE(installed.Installed());
  ASSERT_TRUE(DeleteFileW(copy.c_str()));
  // Windows Installer keeps its own copy of an installed package and can uninstall from it. Both
  // this one and the source have to go before the uninstall runs out of packages.
  ASSERT_TRUE(TestSupport::DeleteCachedPackage(package));

  // 1612 is ERROR_INSTALL_SOURCE_UNAVAILABLE. The uninstall ends before it changes anything, so
  // the product is still registered afterwards.
  EXPECT_EQ(UninstallRelatedProduct(package.upgradeCode), 1612u);
  EXPECT_TRUE(TestSupport::IsProductInstalled(package.productCode));
}

TEST(MsiUninstall, OnlyTheFirstOfTwoRelatedProductsGoes) {
  ScopedPackage first(Packages::BranticX64);
  ScopedPackage second(Packages::BranticX64Twin);
  ASSERT_TRUE(first.Installed() && second.Installed());
  const std::wstring upgradeCode = Packages::BranticX64.upgradeCode;

  std::wstring related;
  ASSERT_TRUE(GetRelatedProductCode(upgradeCode, related));
  // Which of the two products comes first is not fixed, so the test accepts either and works out
  // the other from the answer.
  ASSERT_THAT(related, testing::AnyOf(Packages::BranticX64.productCode, Packages::BranticX64Twin.productCode));
  const std::wstring other = related == Packages::BranticX64.productCode ? Packages::BranticX64Twin.productCode
                                                                         : Packages::BranticX64.productCode;

  // One call removes one product, the one the look-up gave just before. A caller that wants both
  // gone has to call again.
  EXPECT_EQ(UninstallRelatedProduct(upgradeCode), 0u);
  EXPECT_FALSE(TestSupport::IsProductInstalled(related));
  EXPECT_TRUE(TestSupport::IsProductInstalled(other));
  // (Wine's uninstall deletes the whole upgrade-code key, so the other product is no longer
  // related to it; Windows keeps its entry.)
}

TEST(MsiUninstall, RunsTheSystemsMsiexecNotOneInTheCurrentFolder) {
  const FixturePackage& package = Packages::BranticX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  TestSupport::TempFolder folder(L"planted");
  ASSERT_TRUE(CopyFileW(TestSupport::FixturePath(L"planted-msiexec.exe").c_str(), (folder / L"msiexec.exe").c_str(),
                        FALSE));
  // With the planted program in the current folder, a start by the bare name msiexec.exe could
  // pick it up, because the search for a program covers that folder too. An exit code of 0 and a
  // product that is really gone show that the system's own was run.
  ScopedCurrentFolder current(folder.Path());

  EXPECT_EQ(UninstallRelatedProduct(package.upgradeCode), 0u); // the planted one ends with 4242
  EXPECT_FALSE(TestSupport::IsProductInstalled(package.productCode));
}

TEST(MsiUninstall, MsiexecThatCannotStartIsAFailure) {
  const FixturePackage& package = Packages::BranticX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  {
    // The inner scope puts msiexec.exe back before the package's destructor runs and before the
    // last check.
    MovedSystemMsiexec moved;
    ASSERT_TRUE(moved.Moved());
    // The code for the failed start, 2, is returned in the same way as an exit code, so a caller
    // sees a nonzero result and does not take the product for removed.
    EXPECT_EQ(UninstallRelatedProduct(package.upgradeCode), static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
  }
  EXPECT_TRUE(TestSupport::IsProductInstalled(package.productCode));
}

TEST(MsiComponents, AreThoseOfTheProductOnly) {
  ScopedPackage startup(Packages::StartupX64);
  ScopedPackage foreign(Packages::ForeignX64);
  ScopedPackage orvel(Packages::OrvelX86);
  ASSERT_TRUE(startup.Installed() && foreign.Installed() && orvel.Installed());
  const std::wstring shared = PackGuid(Packages::SharedComponent);

  // The codes come back packed. The shared component is in the lists of both products that install
  // it, and the matcher accepts neither a missing nor an additional code, so a component of
  // another product would fail the test.
  EXPECT_THAT(GetProductComponents(Packages::StartupX64.productCode),
              UnorderedElementsAre(PackGuid(Packages::StartupX64.components[0]),
                                   PackGuid(Packages::StartupX64.components[1]), shared));
  EXPECT_THAT(GetProductComponents(Packages::ForeignX64.productCode),
              UnorderedElementsAre(PackGuid(Packages::ForeignX64.components[0]),
                                   PackGuid(Packages::ForeignX64.components[1]), shared));
  EXPECT_THAT(GetProductComponents(Packages::OrvelX86.productCode),
              UnorderedElementsAre(PackGuid(Packages::OrvelX86.components[0]),
                                   PackGuid(Packages::OrvelX86.components[1])));
}

TEST(MsiRegistration, CleanUpLeavesAProductThatSharesAComponentIntact) {
  const FixturePackage& ours = Packages::StartupX64;
  const FixturePackage& foreign = Packages::ForeignX64;
  ScopedPackage foreignInstalled(foreign);
  ScopedPackage oursInstalled(ours);
  ASSERT_TRUE(foreignInstalled.Installed() && oursInstalled.Installed());
  const std::wstring shared = PackGuid(Packages::SharedComponent);
  const std::wstring ourCode = PackGuid(ours.productCode);
  // Both products are clients of the shared component: one value each in its key.
  ASSERT_TRUE(HasValue(MachineUserData + L"\\Components\\" + shared, ourCode));
  // Checked before the clean-up: if the other product were not a client of the shared component,
  // the test could pass without showing anything.
  ASSERT_TRUE(HasValue(MachineUserData + L"\\Components\\" + shared, PackGuid(foreign.productCode)));

  // The list has to be read before the registration is removed, because it is taken from that
  // registration. Here it has 3 entries, the product's own two and the shared one.
  const std::vector<std::wstring> components = GetProductComponents(ours.productCode);
  ASSERT_EQ(components.size(), 3u);
  // This function takes packed codes, while the look-ups in Msi.h take the braced form.
  RemoveInstallerRegistration(ourCode, PackGuid(ours.upgradeCode), components);

  // Our product is unknown to the installer...
  EXPECT_EQ(MsiQueryProductStateW(ours.productCode), INSTALLSTATE_UNKNOWN);
  std::wstring related;
  EXPECT_FALSE(GetRelatedProductCode(ours.upgradeCode, related));
  EXPECT_FALSE(KeyOpens(MachineUserData + L"\\Products\\" + ourCode));
  // The components used by this product alone lose their whole key. The shared one keeps its key
  // and loses just this product's value, as the next check shows.
  for (const wchar_t* component : ours.components)
    EXPECT_FALSE(KeyOpens(ComponentKey(MachineUserData, component)));
  EXPECT_FALSE(HasValue(MachineUserData + L"\\Components\\" + shared, ourCode));

  // ...while the other product keeps everything, the shared component included.
  ExpectIntact(foreign);
  // ExpectIntact covers the package's own components, so the shared one is checked here by itself.
  EXPECT_TRUE(ComponentKnown(foreign, Packages::SharedComponent));
  EXPECT_TRUE(TestSupport::Exists(Packages::SharedFile));
  // As the shared component's only client left, its uninstall takes the shared file along.
  EXPECT_EQ(TestSupport::UninstallPackage(foreign.productCode), 0u);
  EXPECT_FALSE(TestSupport::Exists(foreign.keyFile));
  EXPECT_FALSE(TestSupport::Exists(Packages::SharedFile));
}

// Two products under one upgrade code: the clean-up of one takes only its own entry from the
// upgrade-code keys, so the other is still found by the code; the last one takes the keys.
TEST(MsiRegistration, AnotherProductUnderTheUpgradeCodeStaysRelatedToIt) {
  ScopedPackage firstInstalled(Packages::BranticX64);
  ScopedPackage twinInstalled(Packages::BranticX64Twin);
  ASSERT_TRUE(firstInstalled.Installed() && twinInstalled.Installed());
  const FixturePackage& first = Packages::BranticX64;
  const FixturePackage& twin = Packages::BranticX64Twin;
  const std::wstring upgrade = PackGuid(first.upgradeCode);
  // The relation of upgrade code to products is stored in two places, the machine's installer data
  // and the classes branch. Both have to be cleaned in the same way, so the checks below run over
  // the two keys.
  const std::wstring upgradeKeys[] = {MachineUpgradeCodes + upgrade, ClassesInstaller + L"UpgradeCodes\\" + upgrade};
  for (const std::wstring& key : upgradeKeys)
    ASSERT_TRUE(HasValue(key, PackGuid(twin.productCode)));

  // The component list is an argument of the call, so it is complete before the removal starts to
  // delete what it was read from.
  RemoveInstallerRegistration(PackGuid(first.productCode), upgrade, GetProductComponents(first.productCode));

  EXPECT_EQ(MsiQueryProductStateW(first.productCode), INSTALLSTATE_UNKNOWN);
  for (const std::wstring& key : upgradeKeys) {
    EXPECT_FALSE(HasValue(key, PackGuid(first.productCode)));
    EXPECT_TRUE(HasValue(key, PackGuid(twin.productCode)));
  }
  ExpectIntact(twin);

  // Now the twin is the last product under the code. Its removal leaves the two keys without a
  // value, and they are deleted with it.
  RemoveInstallerRegistration(PackGuid(twin.productCode), upgrade, GetProductComponents(twin.productCode));
  for (const std::wstring& key : upgradeKeys)
    EXPECT_FALSE(KeyOpens(key)) << "emptied, the key goes";
  std::wstring related;
  EXPECT_FALSE(GetRelatedProductCode(first.upgradeCode, related));
}

TEST(MsiRegistration, EmptyComponentListLeavesTheMachineUpgradeCodeSoMsiexecFindsNoProduct) {
  const FixturePackage& package = Packages::StartupX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  const std::wstring product = PackGuid(package.productCode);
  const std::wstring upgrade = PackGuid(package.upgradeCode);

  // The component list is what the user SID is looked up by. With an empty list there is nothing
  // to look up, so the keys in the classes branch go, while the machine's upgrade code and the
  // product's data under S-1-5-18 stay.
  RemoveInstallerRegistration(product, upgrade, {});

  EXPECT_FALSE(KeyOpens(ClassesInstaller + L"Products\\" + product));
  EXPECT_FALSE(KeyOpens(ClassesInstaller + L"Features\\" + product));
  EXPECT_FALSE(KeyOpens(ClassesInstaller + L"UpgradeCodes\\" + upgrade));
  EXPECT_TRUE(KeyOpens(MachineUpgradeCodes + upgrade));
  EXPECT_TRUE(KeyOpens(MachineUserData + L"\\Products\\" + product));
  // The related product is still found, but msiexec no longer knows it.
  std::wstring related;
  EXPECT_TRUE(GetRelatedProductCode(package.upgradeCode, related));
  // What remains is a half-removed state: the upgrade code still leads to the product code, but
  // the uninstall of that code ends with 1605.
  EXPECT_EQ(UninstallRelatedProduct(package.upgradeCode), static_cast<unsigned>(ERROR_UNKNOWN_PRODUCT));
}

TEST(MsiRegistration, MalformedCodesDeleteNothing) {
  const FixturePackage& package = Packages::ForeignX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  // PackGuid gives an empty text for an empty or malformed code: joined to a key path, it would
  // name the key of every product.
  const std::wstring packed = PackGuid(package.productCode);
  // The last two are near misses. A valid code with "\.." added would lead back to the parent key,
  // and 31 characters plus a separator have the right length of 32, so a check of the length alone
  // would let it through.
  for (const std::wstring& bad : {std::wstring(), PackGuid(L"{}"), std::wstring(L"not a code"), packed + L"\\..",
                                  packed.substr(0, 31) + L"\\"}) {
    RemoveInstallerRegistration(bad, bad, {bad});
    // Once more with component codes that are valid and installed: a bad product code must stop
    // the removal even when the components could be found.
    RemoveInstallerRegistration(bad, bad, PackedComponents(package));
  }
  ExpectIntact(package);
}

TEST(MsiRegistration, TakesTheFirstSidThatHoldsAComponentAndKeepsItForLaterCalls) {
  const FixturePackage& package = Packages::StartupX64;
  ScopedPackage installed(package);
  ASSERT_TRUE(installed.Installed());
  const std::wstring product = PackGuid(package.productCode);
  const std::wstring ownComponent = PackGuid(package.components[0]);

  // A user's data that sorts after S-1-5-18 and holds the same component and product, and a
  // component that only the user has.
  const std::wstring userSid = L"S-1-5-21-" + std::to_wstring(GetCurrentProcessId()) + L"-7-7-1000";
  const std::wstring userData = UserDataRoot + L"\\" + userSid;
  const std::wstring userOnlyComponent = PackGuid(L"{3E1B5C77-0A2D-4F6B-9C48-D15E27A9B0F3}");
  const std::wstring unknownComponent = PackGuid(L"{9D0C4E21-6B7A-4E38-A5F1-08C3D2B64E97}");
  // In place before the first value is written below the key.
  TestSupport::RegistryKeyGuard fakeUser(HKEY_LOCAL_MACHINE, userData);
  for (const std::wstring& key : {userData + L"\\Components\\" + ownComponent,
                                  userData + L"\\Components\\" + userOnlyComponent, userData + L"\\Products\\" + product})
    ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE, key, product, L"C:\\elsewhere", KEY_WOW64_64KEY));

  // No SID holds the first component: the look-up is tried again with the next.
  RemoveInstallerRegistration(product, PackGuid(package.upgradeCode), {unknownComponent, ownComponent});

  EXPECT_FALSE(KeyOpens(MachineUserData + L"\\Products\\" + product));
  EXPECT_FALSE(KeyOpens(MachineUserData + L"\\Components\\" + ownComponent));
  // The user's branch has the same component and product, yet keeps both: the search ended at the
  // first SID that held the component, and the removal worked in that branch alone.
  EXPECT_TRUE(HasValue(userData + L"\\Components\\" + ownComponent, product));
  EXPECT_TRUE(KeyOpens(userData + L"\\Products\\" + product));

  // A later call stays with S-1-5-18, even for a component that only the user holds.
  RemoveInstallerRegistration(product, PackGuid(package.upgradeCode), {userOnlyComponent});
  // If the SID were looked up afresh, this component would lead to the user's branch and its value
  // would be deleted. The SID found by the first call thus carries over to later ones, a state to
  // keep in mind when calls are added or reordered.
  EXPECT_TRUE(HasValue(userData + L"\\Components\\" + userOnlyComponent, product));
  EXPECT_TRUE(KeyOpens(userData + L"\\Products\\" + product));
}

} // namespace
