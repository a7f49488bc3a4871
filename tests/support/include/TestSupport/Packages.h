#pragma once
// Installing the fixture packages (TestSupport/FixturePackages.h) into the test prefix.
// Tests that install packages belong in files named *MachineTest.cpp, which never run at
// the same time as one another.
#include "TestSupport/FixturePackages.h"

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Public properties for msiexec, e.g. {{L"INSTALLDIR", L"C:\\elsewhere\\"}}.
using MsiProperties = std::vector<std::pair<std::wstring, std::wstring>>;

// Runs "<system folder>\msiexec.exe" /i <msi> /quiet /norestart NAME="value"... and returns
// its exit code. A name without a backslash is a file in C:\fixtures.
unsigned long InstallPackage(const std::wstring& msi, const MsiProperties& properties = {});
unsigned long InstallPackage(const FixturePackage& package, const MsiProperties& properties = {});
// msiexec /x <product code> /quiet /norestart NAME="value"...; its exit code (1605 for an
// unknown product). Wine's uninstall forgets an INSTALLDIR given at install time and looks
// for the files in the default folder: give it again here.
unsigned long UninstallPackage(const std::wstring& productCode, const MsiProperties& properties = {});

// The installer knows the product as installed on the machine (MsiQueryProductStateW).
bool IsProductInstalled(const std::wstring& productCode);

// Deletes the installer's registration of the package by hand: its product, feature and
// upgrade-code entries, its UserData product key, its value in every component key (a key
// left empty goes too) and its uninstall entry. For a package whose uninstall cannot run.
void RemoveRegistration(const FixturePackage& package);

// Deletes the installer's cached copy of an installed package (its "LocalPackage"). For a
// package installed from a copy that is gone too, the uninstall then ends with 1612; with
// the source still there, msiexec caches it again and the uninstall succeeds.
bool DeleteCachedPackage(const FixturePackage& package);

// Installs a package for the length of a test, from C:\fixtures or from the given copy of
// its .msi; the install must end with 0, or the test fails. At the end it puts the machine back, whatever the test did meanwhile:
// - still registered: uninstalled with the install's properties (when that fails, the
//   registration is deleted by hand);
// - files or uninstall entry left without a registration (the code under test deleted the
//   registration): installed again with the same properties and uninstalled;
// - empty parent folders of the install folder that the uninstall leaves are removed.
// Uninstall outcomes requested with ScopedUninstallOutcome do not apply to this clean-up.
class ScopedPackage {
public:
  explicit ScopedPackage(const FixturePackage& package, MsiProperties properties = {},
                         const std::wstring& source = std::wstring());
  ~ScopedPackage();
  ScopedPackage(const ScopedPackage&) = delete;
  ScopedPackage& operator=(const ScopedPackage&) = delete;

  bool Installed() const { return installExitCode_ == 0; }
  unsigned long InstallExitCode() const { return installExitCode_; }
  const FixturePackage& Package() const { return package_; }

private:
  FixturePackage package_;
  MsiProperties properties_;
  unsigned long installExitCode_;
};

// While it lives, the uninstall of fixture packages by any msiexec that this process
// starts (the test itself or the code under test, through the inherited environment) ends
// with exitCode: 1603 (an error action; nothing is removed) or 3010 (the uninstall completes
// and asks for a restart). With a package, only that package's uninstall is affected.
class ScopedUninstallOutcome {
public:
  explicit ScopedUninstallOutcome(unsigned long exitCode, const FixturePackage* only = nullptr);
  ~ScopedUninstallOutcome();
  ScopedUninstallOutcome(const ScopedUninstallOutcome&) = delete;
  ScopedUninstallOutcome& operator=(const ScopedUninstallOutcome&) = delete;

private:
  std::wstring variable_;
  bool hadValue_ = false;
  std::wstring previous_;
};

} // namespace TestSupport
