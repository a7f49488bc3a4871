#pragma once
#include <string>

namespace TestSupport {

// C:\fixtures\<name>: where the build's fixture files are staged inside the test prefix.
std::wstring FixturePath(const std::wstring& name);

// Runs a command line, waits for it and returns its exit code (GetExitCodeProcess);
// fails the current test and returns 0xFFFFFFFF when it cannot be started.
unsigned long RunProcess(const std::wstring& commandLine);

// A new empty folder under the user's temporary folder, removed with its content when
// the object ends.
class TempFolder {
public:
  explicit TempFolder(const std::wstring& hint = L"test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& Path() const { return path_; }
  // Path() + "\" + relative
  std::wstring operator/(const std::wstring& relative) const;

private:
  std::wstring path_;
};

// Writes a file (creating missing parent folders) with the given bytes.
void WriteFile(const std::wstring& path, const std::string& content);
bool Exists(const std::wstring& path);

} // namespace TestSupport
