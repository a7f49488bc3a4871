/*
 * Plants a make-believe installed application for a test: a folder with the uninstaller fixture
 * and the listed files, and an HKCU uninstall key that points at it. The constructor gives up at
 * the first step it finds failed and fails the test; the destructor runs even then and clears what
 * is there. The fixture reports through a record file in the folder, parsed here into a map, and
 * is steered by values that MessageUninstallerSteering keeps in HKCU\Environment while it lives.
 */
#include "TestSupport/MessageApp.h"

#include "WinCommon/Convert.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace TestSupport {
namespace {

const wchar_t* const EnvironmentKey = L"Environment";

bool WriteString(HKEY key, const std::wstring& name, const std::wstring& text) {
  // REG_SZ data should include its terminator, hence the + 1: "abc" is written as 8 bytes.
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Windows refuses to delete a read-only file, so this has to run before remove_all.
void ClearAttributes(const std::filesystem::path& path) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace

MessageApp::MessageApp(const std::wstring& folder, const std::wstring& uninstallKey, MessageAppOptions options)
    : folder_(folder), key_(uninstallKey), options_(std::move(options)) {
  uninstaller_ = folder_ + L"\\" + options_.uninstallerName;
  std::error_code ec;
  // True only when the folder was not there before; the destructor relies on this to choose
  // between removing the whole folder and removing only its own files.
  madeFolder_ = std::filesystem::create_directories(folder_, ec);
  if (ec) {
    ADD_FAILURE() << "cannot create the message application's folder, error " << ec.value();
    return;
  }
  if (!CopyFileW((L"C:\\fixtures\\" + std::wstring(MessageUninstaller::FileName)).c_str(), uninstaller_.c_str(),
                 FALSE)) {
    ADD_FAILURE() << "cannot copy the message uninstaller fixture, error " << GetLastError();
    return;
  }
  // An entry may name a subfolder, which is created first. Errors are not checked here;
  // AllFilesPresent() at the end notices a missing file.
  for (const std::wstring& file : options_.files) {
    const std::filesystem::path path(folder_ + L"\\" + file);
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << "message application file\r\n";
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot create the message application's uninstall key";
    return;
  }
  // The registered command has /UNINST alone, while the fixture expects ExpectedSwitches, so the
  // code that runs the removal must add /FULLSILENT.
  const bool written = WriteString(key, L"UninstallString", L"\"" + uninstaller_ + L"\" /UNINST") &&
                       WriteString(key, L"DisplayVersion", options_.displayVersion);
  RegCloseKey(key);
  if (!written) {
    ADD_FAILURE() << "cannot write the message application's uninstall values";
    return;
  }
  installed_ = AllFilesPresent();
  if (!installed_)
    ADD_FAILURE() << "cannot write the message application's files";
}

MessageApp::~MessageApp() {
  RegDeleteKeyExW(HKEY_CURRENT_USER, key_.c_str(), KEY_WOW64_32KEY, 0);
  std::error_code ec;
  if (madeFolder_) {
    ClearAttributes(folder_);
    std::filesystem::remove_all(folder_, ec);
    return;
  }
  // The folder existed beforehand and may hold other content, so only names this object knows are
  // removed, including the record the uninstaller writes.
  std::vector<std::wstring> mine = options_.files;
  mine.push_back(options_.uninstallerName);
  mine.push_back(MessageUninstaller::RecordFileName);
  for (const std::wstring& file : mine) {
    // For sub\deep\a.txt the climb tries sub\deep, then sub, and stops at folder_, whose path is
    // not longer than itself. RemoveDirectoryW refuses a folder that still has content.
    std::filesystem::path path(folder_ + L"\\" + file);
    std::filesystem::remove(path, ec);
    // Subfolders of the application's files, as far as they are empty now.
    for (path = path.parent_path(); path.wstring().size() > folder_.size(); path = path.parent_path())
      RemoveDirectoryW(path.c_str());
  }
}

bool MessageApp::SetUninstallString(const std::wstring& text) const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  const bool written = WriteString(key, L"UninstallString", text);
  RegCloseKey(key);
  return written;
}

bool MessageApp::KeyExists() const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool MessageApp::AllFilesPresent() const {
  for (const std::wstring& file : options_.files)
    if (GetFileAttributesW((folder_ + L"\\" + file).c_str()) == INVALID_FILE_ATTRIBUTES)
      return false;
  return true;
}

// Not the opposite of AllFilesPresent(): after a partial removal both are false, and with no files
// listed both are true. The uninstaller itself is not counted unless listed.
bool MessageApp::NoFilePresent() const {
  for (const std::wstring& file : options_.files)
    if (GetFileAttributesW((folder_ + L"\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES)
      return false;
  return true;
}

std::map<std::wstring, std::wstring> MessageApp::Record() const { return ReadMessageUninstallerRecord(folder_); }

void MessageApp::RemoveRecord() const { DeleteFileW(RecordPath().c_str()); }

// Without a readable record the map is empty, so a lookup for a name must allow for its absence.
std::map<std::wstring, std::wstring> ReadMessageUninstallerRecord(const std::wstring& folder) {
  std::map<std::wstring, std::wstring> record;
  std::ifstream in(std::filesystem::path(folder + L"\\" + MessageUninstaller::RecordFileName), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Only the first equals sign separates, so CommandLine=x /A=1 gives the value "x /A=1".
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    record[WinCommon::Utf8ToUtf16(line.substr(0, equals)).ToWString()] =
        WinCommon::Utf8ToUtf16(line.substr(equals + 1)).ToWString();
  }
  return record;
}

MessageUninstallerSteering::~MessageUninstallerSteering() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, EnvironmentKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  for (const std::wstring& name : names_)
    RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
}

// Only the registry changes, not this process's own environment. Returning the object lets calls
// be chained.
MessageUninstallerSteering& MessageUninstallerSteering::Set(const std::wstring& name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, EnvironmentKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open HKCU\\Environment";
    return *this;
  }
  if (!WriteString(key, name, value))
    ADD_FAILURE() << "cannot write a steering value to HKCU\\Environment";
  RegCloseKey(key);
  // Remembered even after a failed write or for a repeated name; deleting an absent value at the
  // end does no harm.
  names_.push_back(name);
  return *this;
}

} // namespace TestSupport
