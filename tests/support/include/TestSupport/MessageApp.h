#pragma once
// The message application "installed" for a test, with its own uninstaller (the fixture
// C:\fixtures\message-uninstaller.exe, see MessageUninstallerProtocol.h).
#include "TestSupport/MessageUninstallerProtocol.h"

#include <map>
#include <string>
#include <vector>

namespace TestSupport {

struct MessageAppOptions {
  // File name of the uninstaller copy in the folder.
  std::wstring uninstallerName = MessageUninstaller::FileName;
  std::wstring displayVersion = L"4.2.1.7";
  // Files of the application (relative to the folder) that its uninstaller removes.
  std::vector<std::wstring> files = {L"message-app.dat", L"lang\\en.txt"};
};

// Copies the uninstaller into the folder (made with its parents when missing), adds the
// application's files and writes the uninstall entry HKCU\<uninstallKey> in the 32-bit view
// with "UninstallString" = "\"<uninstaller>\" /UNINST" and "DisplayVersion".
// uninstallKey is the module's "AppUninstall" key (the fixture removes exactly that key of the
// product table). When the object ends the key, the files and the record are removed, and the
// folder too when this object made it. Construction failures fail the current test; check
// Installed().
class MessageApp {
public:
  MessageApp(const std::wstring& folder, const std::wstring& uninstallKey, MessageAppOptions options = {});
  ~MessageApp();
  MessageApp(const MessageApp&) = delete;
  MessageApp& operator=(const MessageApp&) = delete;

  bool Installed() const { return installed_; }
  const std::wstring& Folder() const { return folder_; }
  const std::wstring& UninstallerPath() const { return uninstaller_; }
  const std::wstring& UninstallKey() const { return key_; }
  // Folder() + "\" + relative
  std::wstring operator/(const std::wstring& relative) const { return folder_ + L"\\" + relative; }

  // Replaces "UninstallString" (written as given).
  bool SetUninstallString(const std::wstring& text) const;
  bool KeyExists() const;
  // Whether every one of the application's files (options.files) is still there / all are gone.
  bool AllFilesPresent() const;
  bool NoFilePresent() const;

  std::wstring RecordPath() const { return folder_ + L"\\" + MessageUninstaller::RecordFileName; }
  // The uninstaller's record from its last run in this folder; empty when it has not run.
  std::map<std::wstring, std::wstring> Record() const;
  void RemoveRecord() const;

private:
  std::wstring folder_;
  std::wstring key_;
  MessageAppOptions options_;
  std::wstring uninstaller_;
  bool madeFolder_ = false;
  bool installed_ = false;
};

// The uninstaller's record in a folder (for copies the test placed itself).
std::map<std::wstring, std::wstring> ReadMessageUninstallerRecord(const std::wstring& folder);

// Steering values for the uninstaller fixture in HKCU\Environment, where the user's
// environment block picks them up; removed again when the object ends. HKCU\Environment is
// shared by every test of the prefix: use it only from *MachineTest programs.
class MessageUninstallerSteering {
public:
  MessageUninstallerSteering() = default;
  ~MessageUninstallerSteering();
  MessageUninstallerSteering(const MessageUninstallerSteering&) = delete;
  MessageUninstallerSteering& operator=(const MessageUninstallerSteering&) = delete;

  // E.g. Set(MessageUninstaller::KeepKeyVariable, L"1"). Fails the current test on error.
  MessageUninstallerSteering& Set(const std::wstring& name, const std::wstring& value);

private:
  std::vector<std::wstring> names_;
};

} // namespace TestSupport
