// The removal's uninstalls on a real machine, and the removal when things go wrong: entries
// that refuse deletion, uninstalls that end with a failure code. The msiexec runs the removal
// starts are counted where it matters how often the installer really ran.
#include "RemovalRecorder.h"

#include "RemovalTool/Msi.h"
#include "TestSupport/Packages.h"
#include "TestSupport/Processes.h"
#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Traces.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using RemovalTests::Recorder;
using RemovalTool::Msi::PackGuid;
using TestSupport::ChildProcess;
using TestSupport::Exists;
using TestSupport::KnownFolder;
using TestSupport::Planted;
using TestSupport::PlantedValue;
using TestSupport::ScopedPackage;
using TestSupport::ScopedUninstallOutcome;
namespace Packages = TestSupport::Packages;

const std::wstring InstallerUpgradeCodes = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\";
const std::wstring MachineUserData = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18";

const std::wstring Local = KnownFolder(CSIDL_LOCAL_APPDATA);
// A settings folder of the generation (removed whole) and plain files of its file list.
const std::wstring SettingsFolder = Local + L"\\Tessary\\UserManagement";
const std::wstring MessageUpdater = Local + L"\\Halverond\\Temp\\Halverond_Message_2.exe";
const std::wstring SettingsFile = Local + L"\\Halverond_Software\\UserManagement";

bool Pending(const std::wstring& path) {
  const std::vector<std::wstring> pending = TestSupport::PendingDeletions();
  return std::find(pending.begin(), pending.end(), path) != pending.end();
}

bool Registered(const TestSupport::FixturePackage& package) {
  return TestSupport::KeyExists(HKEY_LOCAL_MACHINE,
                                L"Software\\Classes\\Installer\\Products\\" + PackGuid(package.productCode),
                                KEY_WOW64_64KEY);
}

bool HasComponentValue(const std::wstring& component, const TestSupport::FixturePackage& package) {
  return TestSupport::ValueExists(HKEY_LOCAL_MACHINE, MachineUserData + L"\\Components\\" + PackGuid(component),
                                  PackGuid(package.productCode), KEY_WOW64_64KEY);
}

TEST(RemovalFailures, EntriesThatStayAreReportedAndOnlyAccessDeniedOnesScheduled) {
  TestSupport::PendingDeletionsGuard pendingGuard;
  Planted settings(SettingsFolder);
  Planted readOnly(settings / L"readonly.txt", "ro");
  ASSERT_TRUE(SetFileAttributesW(readOnly.Path().c_str(), FILE_ATTRIBUTE_READONLY));
  Planted locked(settings / L"locked.txt", "locked");
  Planted plain(settings / L"plain.txt", "plain");
  Planted deeper(settings / L"sub\\deeper.txt", "deeper");
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", settings / L"running.exe"));
  Planted updaterFolder(Local + L"\\Halverond\\Temp");
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", MessageUpdater));
  Planted settingsFile(SettingsFile, "a plain file of the list");

  ChildProcess running = TestSupport::StartProcess(settings / L"running.exe", L"--seconds 120");
  ChildProcess updater = TestSupport::StartProcess(MessageUpdater, L"--seconds 120");
  ASSERT_TRUE(running.Started() && updater.Started());
  // Open for reading and writing by others, but not for deletion.
  TestSupport::OpenFile heldFile(locked.Path(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  TestSupport::OpenFile heldListFile(settingsFile.Path(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(heldFile.IsOpen() && heldListFile.IsOpen());

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  const RemovalTests::Found found = RemovalTests::Results(*finder);
  ASSERT_TRUE(RemovalTests::Contains(found.paths, MessageUpdater));
  ASSERT_TRUE(RemovalTests::Contains(found.paths, SettingsFile));
  finder->Remove();

  ASSERT_EQ(1u, recorder.finished.size());
  const FailureMap expected{
      {SettingsFolder, ERROR_DIR_NOT_EMPTY},
      {settings / L"locked.txt", ERROR_SHARING_VIOLATION},
      {settings / L"readonly.txt", ERROR_ACCESS_DENIED},
      {settings / L"running.exe", ERROR_ACCESS_DENIED},
      {MessageUpdater, ERROR_ACCESS_DENIED},
      {SettingsFile, ERROR_SHARING_VIOLATION},
  };
  EXPECT_EQ(expected, recorder.finished[0]);

  EXPECT_FALSE(Exists(plain.Path()));
  EXPECT_FALSE(Exists(deeper.Path()));
  EXPECT_FALSE(Exists(settings / L"sub"));
  for (const auto& failure : expected)
    EXPECT_TRUE(Exists(failure.first)) << failure.first;

  for (const std::wstring& scheduled : {settings / L"readonly.txt", settings / L"running.exe", MessageUpdater})
    EXPECT_TRUE(Pending(scheduled)) << "access denied: scheduled for the next start";
  for (const std::wstring& reported : {SettingsFolder, settings / L"locked.txt", SettingsFile})
    EXPECT_FALSE(Pending(reported)) << "reported only";

  // Programs that are neither a service of the generation nor a module's program keep running.
  EXPECT_TRUE(running.IsRunning());
  EXPECT_TRUE(updater.IsRunning());
}

// The main product together with another maker's product that shares one of its components.
class RemovalOutcome : public ::testing::Test {
protected:
  TestSupport::RegistryKeyGuard settingsKey{HKEY_LOCAL_MACHINE, L"Software\\Halverond"};
  Planted trace{SettingsFolder + L"\\users.xml", "<users/>"};
};

// The retry after 1603 runs msiexec for the upgrade code's related product again; once the
// failed product's registration is cleaned, no product is related to it any more, so the
// retry starts nothing and the removal goes on.
TEST_F(RemovalOutcome, A1603WithNoOtherRelatedProductIsCleanedUpWithoutASecondRun) {
  ScopedPackage foreign(Packages::ForeignX64);
  // The failed uninstall leaves the installer's copy of the package; it goes after the package.
  std::optional<TestSupport::InstallerCacheGuard> cache;
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(foreign.Installed() && startup.Installed());
  cache.emplace(Packages::StartupX64.productCode);
  const std::wstring installFolder = Packages::StartupX64.installFolder;
  Planted serviceProgram(installFolder + L"TessaryService.exe", "");
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", serviceProgram.Path()));

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();

  ScopedUninstallOutcome fails(1603, &Packages::StartupX64);
  // A service that comes back while the first uninstall runs is ended again before the retry.
  ChildProcess restarted;
  recorder.onText = [&](const std::wstring& text) {
    if (text == L"Uninstalling: startup")
      restarted = TestSupport::StartProcess(serviceProgram.Path(), L"--seconds 120");
  };
  TestSupport::ChildRuns msiexec(L"msiexec.exe");
  finder->Remove();
  EXPECT_EQ(1u, msiexec.Stop()) << "the retry found no related product; exit codes: " << msiexec.ExitCodes();

  const std::vector<std::wstring> texts{L"Stopping services...",
                                        L"Uninstalling: startup",
                                        L"Stopping services...",
                                        L"Removing component's references for startup",
                                        L"Removing Shortcuts...",
                                        L"Removing Files...",
                                        L"Removing registry keys..."};
  EXPECT_EQ(texts, std::vector<std::wstring>(recorder.texts.begin() + 2, recorder.texts.end()));
  ASSERT_EQ(1u, recorder.finished.size());
  EXPECT_TRUE(recorder.finished[0].empty());
  ASSERT_TRUE(restarted.Started());
  EXPECT_TRUE(restarted.WaitForExit(0)) << "the retry ends the service processes first";

  // The failed uninstall left the product's files; its registration is gone, and the files
  // went with the install folder.
  EXPECT_FALSE(TestSupport::IsProductInstalled(Packages::StartupX64.productCode));
  EXPECT_FALSE(Registered(Packages::StartupX64));
  EXPECT_FALSE(TestSupport::KeyExists(HKEY_LOCAL_MACHINE, InstallerUpgradeCodes + PackGuid(Packages::StartupX64.upgradeCode),
                                      KEY_WOW64_64KEY));
  EXPECT_FALSE(TestSupport::KeyExists(HKEY_LOCAL_MACHINE, MachineUserData + L"\\Products\\" +
                                                              PackGuid(Packages::StartupX64.productCode),
                                      KEY_WOW64_64KEY));
  for (const wchar_t* component : Packages::StartupX64.components)
    EXPECT_FALSE(HasComponentValue(component, Packages::StartupX64));
  EXPECT_FALSE(Exists(Packages::StartupX64.keyFile));
  EXPECT_FALSE(Exists(SettingsFolder));

  // The shared component is still the other product's.
  EXPECT_FALSE(HasComponentValue(Packages::SharedComponent, Packages::StartupX64));
  EXPECT_TRUE(HasComponentValue(Packages::SharedComponent, Packages::ForeignX64));
  EXPECT_TRUE(TestSupport::IsProductInstalled(Packages::ForeignX64.productCode));
  EXPECT_TRUE(Exists(Packages::SharedFile));
  EXPECT_TRUE(Exists(Packages::ForeignX64.keyFile));
}

// Two products of the module under one upgrade code: after the first one's 1603 and its
// clean-up, the retry runs msiexec for the other, which is still related to the code.
TEST_F(RemovalOutcome, A1603TwiceStopsTheRemovalAfterTheRetryRanForTheOtherRelatedProduct) {
  ScopedPackage first(Packages::BranticX64);
  ScopedPackage twin(Packages::BranticX64Twin);
  ASSERT_TRUE(first.Installed() && twin.Installed());
  std::wstring related;
  ASSERT_TRUE(RemovalTool::Msi::GetRelatedProductCode(Packages::BranticX64.upgradeCode, related));
  const auto& uninstalledFirst = related == Packages::BranticX64.productCode ? Packages::BranticX64 : Packages::BranticX64Twin;
  const auto& other = &uninstalledFirst == &Packages::BranticX64 ? Packages::BranticX64Twin : Packages::BranticX64;

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  ScopedUninstallOutcome fails(1603);
  TestSupport::ChildRuns msiexec(L"msiexec.exe");
  unsigned code = 0;
  try {
    finder->Remove();
    ADD_FAILURE() << "the removal went on";
  } catch (unsigned thrown) {
    code = thrown;
  }
  EXPECT_EQ(2u, msiexec.Stop()) << "exit codes: " << msiexec.ExitCodes();
  EXPECT_EQ(1603u, code);
  EXPECT_EQ((std::vector<std::wstring>{L"Stopping services...", L"Uninstalling: brantic", L"Stopping services...",
                                       L"Removing component's references for brantic"}),
            std::vector<std::wstring>(recorder.texts.begin() + 2, recorder.texts.end()));
  EXPECT_TRUE(recorder.finished.empty());
  // The first product's registration was cleaned once; the other failed and is whole.
  EXPECT_FALSE(Registered(uninstalledFirst));
  EXPECT_TRUE(Exists(uninstalledFirst.keyFile)) << "its failed uninstall removed nothing";
  EXPECT_TRUE(TestSupport::IsProductInstalled(other.productCode));
  EXPECT_TRUE(Registered(other));
}

// The first product's source is gone (1612); the retry uninstalls the other related product
// (0) and the removal goes on, with the first one's registration cleaned twice.
TEST_F(RemovalOutcome, A1612ThenARetryEndingWith0GoesOn) {
  TestSupport::TempFolder sources(L"sources");
  std::vector<std::unique_ptr<ScopedPackage>> installed;
  for (const auto* package : {&Packages::BranticX64, &Packages::BranticX64Twin}) {
    const std::wstring copy = sources / package->file;
    ASSERT_TRUE(CopyFileW(TestSupport::FixturePath(package->file).c_str(), copy.c_str(), FALSE));
    installed.push_back(std::make_unique<ScopedPackage>(*package, TestSupport::MsiProperties{}, copy));
    ASSERT_TRUE(installed.back()->Installed());
  }
  std::wstring related;
  ASSERT_TRUE(RemovalTool::Msi::GetRelatedProductCode(Packages::BranticX64.upgradeCode, related));
  const auto& unavailable = related == Packages::BranticX64.productCode ? Packages::BranticX64 : Packages::BranticX64Twin;
  const auto& other = &unavailable == &Packages::BranticX64 ? Packages::BranticX64Twin : Packages::BranticX64;
  ASSERT_TRUE(DeleteFileW((sources / unavailable.file).c_str()));
  ASSERT_TRUE(TestSupport::DeleteCachedPackage(unavailable));

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  TestSupport::ChildRuns msiexec(L"msiexec.exe");
  finder->Remove();
  EXPECT_EQ(2u, msiexec.Stop()) << "1612, then the other product's uninstall; exit codes: " << msiexec.ExitCodes();

  EXPECT_EQ((std::vector<std::wstring>{L"Stopping services...", L"Uninstalling: brantic", L"Stopping services...",
                                       L"Removing component's references for brantic", L"Removing Shortcuts...",
                                       L"Removing Files...", L"Removing registry keys..."}),
            std::vector<std::wstring>(recorder.texts.begin() + 2, recorder.texts.end()));
  ASSERT_EQ(1u, recorder.finished.size());
  for (const auto* package : {&unavailable, &other}) {
    EXPECT_FALSE(TestSupport::IsProductInstalled(package->productCode)) << package->id;
    EXPECT_FALSE(Registered(*package)) << package->id;
  }
  EXPECT_FALSE(Exists(other.keyFile));
}

// A module whose x64 and x86 packages are both installed: each is uninstalled and each
// registration cleaned, the x64 one first.
TEST_F(RemovalOutcome, AModuleInstalledInBothBitnessesLosesBothPackages) {
  ScopedPackage x64(Packages::OrvelX64);
  ScopedPackage x86(Packages::OrvelX86);
  ASSERT_TRUE(x64.Installed() && x86.Installed());

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  TestSupport::ChildRuns msiexec(L"msiexec.exe");
  finder->Remove();
  EXPECT_EQ(2u, msiexec.Stop()) << "exit codes: " << msiexec.ExitCodes();

  ASSERT_EQ(1u, recorder.finished.size());
  for (const auto* package : {&Packages::OrvelX64, &Packages::OrvelX86}) {
    EXPECT_FALSE(TestSupport::IsProductInstalled(package->productCode)) << package->id;
    EXPECT_FALSE(Registered(*package)) << package->id;
    EXPECT_FALSE(Exists(package->keyFile)) << package->id;
    EXPECT_FALSE(TestSupport::KeyExists(HKEY_LOCAL_MACHINE, InstallerUpgradeCodes + PackGuid(package->upgradeCode),
                                        KEY_WOW64_64KEY))
        << package->id;
    for (const wchar_t* component : package->components)
      EXPECT_FALSE(HasComponentValue(component, *package)) << package->id;
  }
}

TEST_F(RemovalOutcome, AnUninstallEndingWith3010CountsAsDone) {
  ScopedPackage brantic(Packages::BranticX64);
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(brantic.Installed() && startup.Installed());

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  ScopedUninstallOutcome restart(3010, &Packages::BranticX64);
  finder->Remove();

  const std::vector<std::wstring> texts{L"Stopping services...",  L"Uninstalling: brantic", L"Uninstalling: startup",
                                        L"Removing Shortcuts...", L"Removing Files...",     L"Removing registry keys..."};
  EXPECT_EQ(texts, std::vector<std::wstring>(recorder.texts.begin() + 2, recorder.texts.end()));
  ASSERT_EQ(1u, recorder.finished.size());
  for (const auto* package : {&Packages::BranticX64, &Packages::StartupX64}) {
    EXPECT_FALSE(TestSupport::IsProductInstalled(package->productCode));
    EXPECT_FALSE(Registered(*package));
    EXPECT_FALSE(Exists(package->keyFile));
  }
  EXPECT_FALSE(Exists(SettingsFolder));
}

TEST_F(RemovalOutcome, AnyOtherExitCodeEndsTheRemovalWhereItHappened) {
  ScopedPackage startup(Packages::StartupX64);
  ASSERT_TRUE(startup.Installed());
  // The installer still relates a product to the module's upgrade code, but the product itself
  // is gone: its uninstall ends with "unknown product".
  const std::wstring staleProduct = L"{5E0B6C2A-7D41-4F3B-9A8C-2B6D1E0F4A37}";
  PlantedValue stale(HKEY_LOCAL_MACHINE, InstallerUpgradeCodes + PackGuid(Packages::BranticX64.upgradeCode),
                     PackGuid(staleProduct), REG_SZ, TestSupport::StringData(L""), KEY_WOW64_64KEY);
  TestSupport::RegistryKeyGuard userKey(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 12");
  ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, userKey.Path()));

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  FoundProductList products;
  finder->GetFoundProducts(products);
  ASSERT_EQ(2u, products.size());
  EXPECT_EQ(L"brantic", products[0][0]);
  EXPECT_EQ(staleProduct, products[0][1]);

  unsigned code = 0;
  try {
    finder->Remove();
    ADD_FAILURE() << "the removal went on";
  } catch (unsigned thrown) {
    code = thrown;
  }
  EXPECT_EQ(static_cast<unsigned>(ERROR_UNKNOWN_PRODUCT), code);
  EXPECT_EQ((std::vector<std::wstring>{L"Stopping services...", L"Uninstalling: brantic"}),
            std::vector<std::wstring>(recorder.texts.begin() + 2, recorder.texts.end()));
  EXPECT_TRUE(recorder.finished.empty());
  // Nothing after the failure: the main product is still installed, the traces are there.
  EXPECT_TRUE(TestSupport::IsProductInstalled(Packages::StartupX64.productCode));
  EXPECT_TRUE(Exists(Packages::StartupX64.keyFile));
  EXPECT_TRUE(Exists(trace.Path()));
  EXPECT_TRUE(TestSupport::KeyExists(HKEY_CURRENT_USER, userKey.Path()));
  EXPECT_TRUE(stale.Present());
}

} // namespace
