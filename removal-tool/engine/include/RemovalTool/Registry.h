#pragma once
// Registry reads and key-tree deletions in a chosen registry view. Failures are results.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace RemovalTool {

// The view a key is opened in: the process's default one, the 64-bit or the 32-bit view.
enum class RegistryView { Default = 0, Bits64 = 1, Bits32 = 2 };

// True for a 32-bit process on 64-bit Windows; asked once per process.
bool IsWow64();

namespace Registry {

// The view's flag for an access mask: none, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
REGSAM ViewFlag(RegistryView view);
// KEY_READ with the view's flag.
REGSAM ReadMask(RegistryView view);
// Where the installer and the service keys live for this process: the 64-bit view under
// WOW64, else the 32-bit view (which 32-bit Windows takes for its only one).
RegistryView WidestView();

void ReadStringInView(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text,
                      RegistryView view);
bool ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text);
bool ReadBinary(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::string& bytes,
                RegistryView view);
// Whether the key opens with the access mask.
bool KeyOpens(HKEY root, const std::wstring& keyPath, REGSAM access);
// Null (not empty) when the key does not open or has no readable subkey.
std::shared_ptr<std::set<std::wstring>> GetSubKeyNames(HKEY root, const std::wstring& keyPath);
std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesInView(const std::wstring& keyPath, RegistryView view);
// The same list for a key that is open already.
std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesOf(HKEY key);
// Calls visit(name, data) for every value of an open key, in one enumeration.
void ForEachValueOf(HKEY key, const std::function<void(const std::wstring&, const std::string&)>& visit);
// Every value of an open key with its data.
std::map<std::wstring, std::string> GetValuesOf(HKEY key);
// Deletes the key with everything below it in the view; the default view is
// DeleteKeyTreeDefaultView.
void DeleteKeyTree(HKEY root, const std::wstring& keyPath, RegistryView view);
void DeleteKeyTreeDefaultView(HKEY root, const std::wstring& keyPath);
// Deletes one value where it is present and the key opens for writing.
void DeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, RegistryView view);

} // namespace Registry
} // namespace RemovalTool
