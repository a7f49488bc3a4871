// Puts the product generation on a machine the way it would be after some use, for the demo
// and the end-to-end tests, and checks afterwards what a removal took and what it left.
//
//   demo-planter.exe plant [--failures] [--twin] [--seconds S]
//       installs the generation's packages and another maker's product, the message
//       application, files, shortcuts, registry keys and values of the generation with the
//       neighbours' traces beside them, and starts the product's program and service (ending
//       by themselves after S seconds; default: never). --failures adds entries that refuse
//       deletion: a read-only file and a running program in a folder that is removed whole.
//       --twin adds a second product under one module's upgrade code: an uninstall that fails
//       on request (1603) then fails again for it after the clean-up, and the removal stops.
//   demo-planter.exe check-planted    exit 0 when every trace is there
//   demo-planter.exe check-removed    exit 0 when every trace is gone and every neighbour's stays
//   demo-planter.exe check-failures   exit 0 when the entries that refuse deletion are still there
// Nothing here removes what it planted: the prefix is thrown away instead.
#include "RemovalTool/ProductInfo.h"
#include "TestSupport/MessageUninstallerProtocol.h"
#include "TestSupport/Packages.h"
#include "TestSupport/Processes.h"
#include "TestSupport/Registry.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Traces.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

namespace Packages = TestSupport::Packages;
using TestSupport::KnownFolder;

// Serves as folder name, shortcut name and service key name alike, so the planted paths and the
// checked ones are built from the same text.
const std::wstring Generation = L"Tessary Kaleon 12";
const std::wstring Services = L"SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring TypedPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths";

// A registry key with the view it is opened in. A view of 0 names neither WOW64 view; the 32-bit
// and 64-bit flags pick one of the two separate copies of HKEY_LOCAL_MACHINE\Software.
struct Key {
  HKEY root;
  std::wstring path;
  REGSAM view;
};

// Every place the commands touch. Plant and each check build their own Machine, and the paths come
// out equal only when they run as the same user with the same temp folder. Members are initialised
// in the order they are declared, so local has to stay above userManagement, which is built from
// it.
struct Machine {
  std::wstring local = KnownFolder(CSIDL_LOCAL_APPDATA);
  std::wstring roaming = KnownFolder(CSIDL_APPDATA);
  std::wstring common = KnownFolder(CSIDL_COMMON_APPDATA);
  std::wstring programs = KnownFolder(CSIDL_COMMON_PROGRAMS);
  std::wstring commonDesktop = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  std::wstring userDesktop = KnownFolder(CSIDL_DESKTOPDIRECTORY);
  std::wstring temp = TestSupport::TempPath();
  std::wstring install = Packages::StartupX64.installFolder; // with its trailing backslash
  std::wstring messageFolder = KnownFolder(CSIDL_PROGRAM_FILESX86) + L"\\Halverond Message";
  std::wstring userManagement = local + L"\\Tessary\\UserManagement";

  // Plant writes these files, CheckPlanted wants them all present and CheckRemoved wants them all
  // gone, so a path added here is covered by all three. The last entry has no separator after
  // install because that path already ends in one.
  std::vector<std::wstring> TraceFiles() const {
    return {
        common + L"\\" + Generation + L"\\Installation\\setup.log",
        common + L"\\Halverond\\" + Generation + L"\\Cache\\index.dat",
        roaming + L"\\Halverond\\Tessary Kaleon\\user.config",
        userManagement + L"\\users.xml",
        roaming + L"\\" + Generation + L"\\recent.xml",
        roaming + L"\\Halverond Message\\inbox.dat",
        temp + L"\\" + Generation + L"\\download.part",
        temp + L"\\Halverond\\" + Generation + L"\\unpack\\data.cab",
        programs + L"\\Tessary\\Kaleon 12\\Kaleon 12.lnk",
        programs + L"\\Tessary\\Kaleon 12\\Uninstall Kaleon 12.lnk",
        commonDesktop + L"\\" + Generation + L".lnk",
        commonDesktop + L"\\Halverond Message.lnk",
        install + L"Logs\\kaleon.log",
    };
  }
  // Files a removal must leave alone, chosen to lie close to the traces: version 11 beside version
  // 12, notes.txt in the folder right above UserManagement, and a shortcut with the generation's
  // own name on the user's desktop, where the trace is the one on the common desktop.
  std::vector<std::wstring> DecoyFiles() const {
    return {
        common + L"\\Halverond\\Tessary Kaleon 11\\keep.dat",
        roaming + L"\\Halverond\\Tessary Kaleon 11\\user.config",
        local + L"\\Tessary\\notes.txt",
        temp + L"\\Tessary Kaleon 11\\download.part",
        L"C:\\Program Files\\Tessary\\Velnor 13\\velnor.dat",
        programs + L"\\Tessary\\Kaleon 11\\Kaleon 11.lnk",
        userDesktop + L"\\" + Generation + L".lnk",
    };
  }
  // License is listed twice because the 32-bit and 64-bit views hold two distinct keys under the
  // same path; a removal that cleans one view only is caught by the other entry.
  std::vector<Key> TraceKeys() const {
    return {
        {HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 12\\Recent", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Tessary Kaleon 12\\Cache", KEY_WOW64_64KEY},
        {HKEY_USERS, L".DEFAULT\\Software\\Tessary Kaleon 12\\Settings", 0},
        {HKEY_CURRENT_USER, L"Software\\Halverond\\Tessary Kaleon 12\\Window", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\License", KEY_WOW64_32KEY},
        {HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\License", KEY_WOW64_64KEY},
        {HKEY_CURRENT_USER, L"Software\\Halverond\\Halverond Message\\Accounts", 0},
        {HKEY_LOCAL_MACHINE, Services + Generation + L"\\Parameters", 0},
    };
  }
  // Neighbours of the trace keys: another version or product under the same parents, such as the
  // version 11 service beside the version 12 one.
  std::vector<Key> DecoyKeys() const {
    return {
        {HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 11", 0},
        {HKEY_CURRENT_USER, L"Software\\Halverond\\Tessary Velnor 13", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 11\\Installation", KEY_WOW64_32KEY},
        {HKEY_LOCAL_MACHINE, Services + L"Tessary Kaleon 11", 0},
    };
  }
  // Entries that refuse deletion with access denied (scheduled for the next start).
  std::wstring ReadOnlyFile() const { return userManagement + L"\\readonly.txt"; }
  std::wstring RunningProgram() const { return userManagement + L"\\running.exe"; }
};

// Shared by all commands. Checks go on after a failure, so one run reports everything that is
// wrong, and a command returns 0 only if this is still zero at its end.
int failures = 0;

void Fail(const std::wstring& what) {
  std::fwprintf(stderr, L"demo-planter: %ls\n", what.c_str());
  ++failures;
}

// The condition is an ordinary argument, evaluated before the call, so a step with side effects
// such as a copy or a process start may be written inside it.
void Check(bool condition, const std::wstring& what) {
  if (!condition)
    Fail(what);
}

// Starts a program without waiting for it; true means only that the process was created. The path
// is quoted because it may hold spaces: with the arguments "--seconds 30" the command line is the
// quoted path, a space and --seconds 30.
bool StartDetached(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  // CreateProcessW may write into its command line, so it gets a modifiable copy, with the
  // terminating null added by hand.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &si, &pi))
    return false;
  // Closing the handles does not end the process; it runs on after the planter has exited.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// The message application is no installer package: it is put together from its uninstaller, two
// data files and an uninstall key, so that it is removed by running its own UninstallString.
void InstallMessageApp(const Machine& m) {
  namespace MU = TestSupport::MessageUninstaller;
  const std::wstring uninstaller = m.messageFolder + L"\\" + MU::FileName;
  Check(TestSupport::CopyFixture(MU::FileName, uninstaller), L"cannot copy the message uninstaller");
  TestSupport::WriteFile(m.messageFolder + L"\\message-app.dat", "messages");
  TestSupport::WriteFile(m.messageFolder + L"\\lang\\en.txt", "en");
  // The key path is taken from the product information instead of being spelled out a second time
  // here.
  const std::wstring key = RemovalTool::GetProductInfo(L"halverond-message", nullptr)->AppUninstallKey();
  // The uninstaller's path is quoted since its folder name holds a space; /UNINST follows outside
  // the quotes. DisplayVersion is written only if UninstallString was.
  Check(TestSupport::SetString(HKEY_CURRENT_USER, key, L"UninstallString", L"\"" + uninstaller + L"\" /UNINST",
                               KEY_WOW64_32KEY) &&
            TestSupport::SetString(HKEY_CURRENT_USER, key, L"DisplayVersion", L"4.2.1.7", KEY_WOW64_32KEY),
        L"cannot write the message application's uninstall key");
}

// Packages come first, then files and registry entries, and the programs last, because they are
// started from the install folder. A failed step is counted and the rest still runs; the result is
// then 1.
int Plant(bool withFailures, bool withTwin, const std::wstring& seconds) {
  const Machine m;
  if (withTwin) {
    const unsigned long code = TestSupport::InstallPackage(Packages::BranticX64Twin);
    Check(code == 0, L"installing the twin package ended with " + std::to_wstring(code));
  }
  // ForeignX64 is the other maker's product: it is installed along with the rest, but CheckRemoved
  // wants it still there.
  for (const TestSupport::FixturePackage* package :
       {&Packages::OrvelX86, &Packages::BranticX64, &Packages::ForeignX64, &Packages::StartupX64}) {
    const unsigned long code = TestSupport::InstallPackage(*package);
    Check(code == 0, std::wstring(L"installing ") + package->file + L" ended with " + std::to_wstring(code));
  }
  InstallMessageApp(m);
  for (const std::wstring& path : m.TraceFiles())
    TestSupport::WriteFile(path, "generation 12");
  for (const std::wstring& path : m.DecoyFiles())
    TestSupport::WriteFile(path, "not the generation's");
  // Writing a file and deleting it again leaves an empty Draxum 12 folder in the programs menu.
  TestSupport::WriteFile(m.programs + L"\\Tessary\\Draxum 12\\.keep", "");
  DeleteFileW((m.programs + L"\\Tessary\\Draxum 12\\.keep").c_str());
  for (const Key& key : m.TraceKeys())
    Check(TestSupport::SetString(key.root, key.path, L"Data", L"generation 12", key.view), L"cannot write " + key.path);
  for (const Key& key : m.DecoyKeys())
    Check(TestSupport::SetString(key.root, key.path, L"Data", L"not the generation's", key.view),
          L"cannot write " + key.path);
  // This value sits on the service key itself, while TraceKeys names only its Parameters subkey.
  // It is a registry entry alone; the executable is started further down as an ordinary process.
  Check(TestSupport::SetString(HKEY_LOCAL_MACHINE, Services + Generation, L"ImagePath",
                               m.install + L"TessaryService.exe"),
        L"cannot write the service key");
  // url1 points into the generation's folder and url2 to an unrelated one. Both are values of one
  // key, so a removal has to pick out the value and keep the key.
  Check(TestSupport::SetString(HKEY_CURRENT_USER, TypedPaths, L"url1", m.common + L"\\Halverond\\" + Generation),
        L"cannot write a typed path");
  Check(TestSupport::SetString(HKEY_CURRENT_USER, TypedPaths, L"url2", L"C:\\Program Files\\Oskenwald\\Viewer"),
        L"cannot write a typed path");

  Check(TestSupport::CopyFixture(L"sleeper.exe", m.install + L"TessaryService.exe"), L"cannot copy the service");
  // With seconds "30" the programs get "--seconds 30"; when empty they get no argument and do not
  // end by themselves.
  const std::wstring timed = seconds.empty() ? L"" : L"--seconds " + seconds;
  Check(StartDetached(m.install + L"Tessary.exe", timed), L"cannot start the product's program");
  Check(StartDetached(m.install + L"TessaryService.exe", timed), L"cannot start the product's service");

  if (withFailures) {
    // The content is written before the attribute is set, since a read-only file refuses writing.
    TestSupport::WriteFile(m.ReadOnlyFile(), "read-only");
    Check(SetFileAttributesW(m.ReadOnlyFile().c_str(), FILE_ATTRIBUTE_READONLY) != 0, L"cannot make a file read-only");
    // Windows does not delete the image file of a running process, so this copy has to be running
    // when the removal comes to it.
    Check(TestSupport::CopyFixture(L"sleeper.exe", m.RunningProgram()), L"cannot copy the running program");
    Check(StartDetached(m.RunningProgram(), timed), L"cannot start the running program");
  }
  // Let the started programs' modules become readable before a search looks at them.
  Sleep(500);
  return failures == 0 ? 0 : 1;
}

// Reads the same lists as Plant, so it confirms the starting point before a removal is judged by
// CheckRemoved.
int CheckPlanted() {
  const Machine m;
  for (const std::wstring& path : m.TraceFiles())
    Check(TestSupport::Exists(path), L"trace missing: " + path);
  for (const Key& key : m.TraceKeys())
    Check(TestSupport::KeyExists(key.root, key.path, key.view), L"trace key missing: " + key.path);
  for (const TestSupport::FixturePackage* package : {&Packages::OrvelX86, &Packages::BranticX64, &Packages::StartupX64})
    Check(TestSupport::IsProductInstalled(package->productCode), std::wstring(L"not installed: ") + package->file);
  return failures == 0 ? 0 : 1;
}

// Judges a removal from both sides: first that nothing of the generation is left, then that
// nothing of the neighbours was taken. Either kind of finding makes the result 1.
int CheckRemoved() {
  const Machine m;
  for (const std::wstring& path : m.TraceFiles())
    Check(!TestSupport::Exists(path), L"trace left: " + path);
  // Checks the whole folder, where the trace list names just one log file inside it.
  Check(!TestSupport::Exists(m.install), L"install folder left: " + m.install);
  Check(!TestSupport::Exists(m.messageFolder), L"message application left: " + m.messageFolder);
  for (const Key& key : m.TraceKeys())
    Check(!TestSupport::KeyExists(key.root, key.path, key.view), L"trace key left: " + key.path);
  // Parameters being gone does not show that its parent is gone, so the service key is checked on
  // its own.
  Check(!TestSupport::KeyExists(HKEY_LOCAL_MACHINE, Services + Generation), L"service key left");
  Check(!TestSupport::ValueExists(HKEY_CURRENT_USER, TypedPaths, L"url1"), L"typed path left");
  for (const TestSupport::FixturePackage* package : {&Packages::OrvelX86, &Packages::BranticX64, &Packages::StartupX64})
    Check(!TestSupport::IsProductInstalled(package->productCode), std::wstring(L"still installed: ") + package->file);

  // From here on the checks are reversed: these entries must have survived.
  for (const std::wstring& path : m.DecoyFiles())
    Check(TestSupport::Exists(path), L"neighbour's file removed: " + path);
  for (const Key& key : m.DecoyKeys())
    Check(TestSupport::KeyExists(key.root, key.path, key.view), L"neighbour's key removed: " + key.path);
  Check(TestSupport::ValueExists(HKEY_CURRENT_USER, TypedPaths, L"url2"), L"neighbour's typed path removed");
  Check(TestSupport::IsProductInstalled(Packages::ForeignX64.productCode), L"the other maker's product was removed");
  Check(TestSupport::Exists(Packages::SharedFile), L"the shared component's file was removed");
  return failures == 0 ? 0 : 1;
}

// Here presence is success. It only makes sense after plant --failures; without that option the
// two files were never made and the result is 1.
int CheckFailures() {
  const Machine m;
  Check(TestSupport::Exists(m.ReadOnlyFile()), L"read-only file gone: " + m.ReadOnlyFile());
  Check(TestSupport::Exists(m.RunningProgram()), L"running program gone: " + m.RunningProgram());
  return failures == 0 ? 0 : 1;
}

} // namespace

// Ends with 0 on success, 1 when a step or check failed and 2 when the command line cannot be
// used.
int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  bool withFailures = false;
  bool withTwin = false;
  std::wstring seconds;
  // Options are read before the command is looked at, so the check commands accept them without
  // effect. The test i + 1 < argc keeps --seconds from reading past the end: for "plant --seconds"
  // argc is 3 and i is 2, so it falls through to the unknown option case and returns 2.
  for (int i = 2; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--failures")
      withFailures = true;
    else if (option == L"--twin")
      withTwin = true;
    else if (option == L"--seconds" && i + 1 < argc)
      seconds = argv[++i];
    else
      return 2;
  }
  if (command == L"plant")
    return Plant(withFailures, withTwin, seconds);
  if (command == L"check-planted")
    return CheckPlanted();
  if (command == L"check-removed")
    return CheckRemoved();
  if (command == L"check-failures")
    return CheckFailures();
  // Reached by an unknown command and also by a start without arguments, where command is empty.
  std::fwprintf(stderr, L"usage: demo-planter plant [--failures] [--twin] [--seconds S] | check-planted | check-removed | "
                        L"check-failures\n");
  return 2;
}
