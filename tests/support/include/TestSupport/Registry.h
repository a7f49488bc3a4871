#pragma once
// Registry keys for tests. view is a KEY_WOW64_* flag (KEY_WOW64_64KEY, KEY_WOW64_32KEY) or
// 0 for the process's default view; HKCU, HKCR and the Services key are the same in both.
#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// "Software\TessaryTest-<hint>-<process id>-<n>": a key path no other test uses.
std::wstring UniqueKeyPath(const std::wstring& hint);

// Create the key and any missing parents.
bool CreateKey(HKEY root, const std::wstring& path, REGSAM view = 0);
// Writes the bytes exactly as given (REG_SZ data gets no terminator added by this call).
bool SetValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const std::string& bytes,
              REGSAM view = 0);
// A REG_SZ value with its terminating zero.
bool SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
               REGSAM view = 0);
bool SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value, REGSAM view = 0);

// Names of the subkeys of an open key, in enumeration order.
std::vector<std::wstring> SubKeyNames(HKEY key);

// True also for a key that exists but refuses to be opened.
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0);

// A protected DACL that denies everyone everything (D:P(D;;KA;;;WD)): such a key with a
// subkey can be neither opened nor deleted. AllowAll undoes it (everyone full access).
bool DenyAll(HKEY root, const std::wstring& path, REGSAM view = 0);
bool AllowAll(HKEY root, const std::wstring& path, REGSAM view = 0);

// Deletes a key with everything below it in one view, undoing deny-all DACLs on the way.
void ForceDeleteTree(HKEY root, const std::wstring& path, REGSAM view);

// Deletes a test key tree in both views when it goes out of scope (and when it is made, in
// case an earlier run left it behind).
class RegistryKeyGuard {
public:
  RegistryKeyGuard(HKEY root, std::wstring path);
  ~RegistryKeyGuard();
  RegistryKeyGuard(const RegistryKeyGuard&) = delete;
  RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;

  HKEY Root() const { return root_; }
  const std::wstring& Path() const { return path_; }
  // Path() + "\" + relative
  std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
  void Clear();
  HKEY root_;
  std::wstring path_;
};

} // namespace TestSupport
