#pragma once
// Registry reads and key-tree deletions in a chosen registry view. Failures are results.
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace RemovalTool {

// 0 the process's default view, 1 the 64-bit view, 2 the 32-bit view.
using RegistryView = int;

// True for a 32-bit process on 64-bit Windows; asked once per process.
bool IsWow64();

namespace Registry {

// KEY_READ with the view's flag (none for the default view).
REGSAM ReadMask(RegistryView view);

void ReadStringInView(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text,
                      RegistryView view);
bool ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text);
bool ReadBinary(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::string& bytes,
                RegistryView view);
// Null (not empty) when the key does not open or has no readable subkey.
std::shared_ptr<std::set<std::wstring>> GetSubKeyNames(HKEY root, const std::wstring& keyPath);
std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesInView(const std::wstring& keyPath, RegistryView view);
// The same list for a key that is open already.
std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesOf(HKEY key);
// Every value of an open key with its data, in enumeration order of the names.
std::map<std::wstring, std::string> GetValuesOf(HKEY key);
// view64: true the 64-bit view, false the 32-bit view.
void DeleteKeyTree(HKEY root, const std::wstring& keyPath, bool view64);
void DeleteKeyTreeDefaultView(HKEY root, const std::wstring& keyPath);

} // namespace Registry
} // namespace RemovalTool
