#include "RemovalTool/Registry.h"

#include "WinCommon/Handles.h"

#include <exception>
#include <functional>
#include <vector>

namespace RemovalTool {

REGSAM Registry::ViewFlag(RegistryView view) {
  switch (view) {
  case RegistryView::Bits64:
    return KEY_WOW64_64KEY;
  case RegistryView::Bits32:
    return KEY_WOW64_32KEY;
  case RegistryView::Default:
    break;
  }
  return 0;
}

REGSAM Registry::ReadMask(RegistryView view) { return KEY_READ | ViewFlag(view); }

RegistryView Registry::WidestView() { return IsWow64() ? RegistryView::Bits64 : RegistryView::Bits32; }

namespace {

using WinCommon::RegistryKey;

constexpr DWORD NameBufferLength = 260;

enum class StringRead { Failed, NoData, Read };

StringRead ReadStringValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text,
                           REGSAM mask) {
  const RegistryKey key(root, keyPath, mask);
  if (!key)
    return StringRead::Failed;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return StringRead::Failed;
  if (size == 0)
    return StringRead::NoData;
  // One spare unit so that data without a terminator still ends in a zero.
  std::vector<wchar_t> buffer(size / 2 + 1, L'\0');
  DWORD read = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &read) != ERROR_SUCCESS ||
      read == 0)
    return StringRead::Failed;
  const size_t units = read / sizeof(wchar_t);
  size_t length = 0;
  while (length < units && length < buffer.size() && buffer[length] != L'\0')
    ++length;
  text.assign(buffer.data(), length);
  return StringRead::Read;
}

// Deletes one key in a view (flag 0: the process's default view).
LSTATUS DeleteOneKey(HKEY root, const std::wstring& path, REGSAM viewFlag) {
  if (viewFlag == 0)
    return RegDeleteKeyW(root, path.c_str());
  return RegDeleteKeyExW(root, path.c_str(), viewFlag, 0);
}

bool Deletable(const std::wstring& path) { return !path.empty() && path.back() != L'\\'; }

// Deletes the subkeys of an open key, one after another. A subkey that survives its own
// deletion (one the process may not delete) stays at its index; the walk then goes on with
// the next index so that it cannot spin on that key. Returns true when the walk reached the
// end with no subkey left behind; false when it ended early or left a subkey in place (the
// key itself then cannot go either and is not tried).
template <typename DeleteChild>
bool DeleteSubKeys(HKEY key, const std::wstring& path, DeleteChild deleteChild) {
  DWORD index = 0;
  bool leftOne = false;
  for (;;) {
    wchar_t name[NameBufferLength] = {};
    DWORD length = NameBufferLength;
    const LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS)
      return !leftOne;
    if (status != ERROR_SUCCESS)
      return false;
    try {
      const std::wstring child(name, length);
      deleteChild(path + L"\\" + child);
      wchar_t again[NameBufferLength] = {};
      DWORD againLength = NameBufferLength;
      if (RegEnumKeyExW(key, index, again, &againLength, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
          child.compare(0, std::wstring::npos, again, againLength) == 0) {
        leftOne = true;
        ++index;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
}

// Deletes a key tree in a view. A key whose last deletion is refused in the 64-bit or 32-bit
// view is tried once more in the process's default view; refused there too, the default
// view's walk runs once more (rerun) and no further, so the calls cannot nest without end.
void DeleteTree(HKEY root, const std::wstring& path, RegistryView view, bool rerun) {
  if (!Deletable(path))
    return;
  const REGSAM viewFlag = Registry::ViewFlag(view);
  if (DeleteOneKey(root, path, viewFlag) == ERROR_SUCCESS)
    return;
  RegistryKey key(root, path, view == RegistryView::Default ? KEY_READ : KEY_ALL_ACCESS | viewFlag);
  if (!key)
    return;
  {
    wchar_t name[NameBufferLength] = {};
    DWORD length = NameBufferLength;
    if (RegEnumKeyExW(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return;
  }
  if (!DeleteSubKeys(key.Get(), path, [root, view](const std::wstring& child) { DeleteTree(root, child, view, true); }))
    return;
  key.Reset();
  if (DeleteOneKey(root, path, viewFlag) != ERROR_ACCESS_DENIED)
    return;
  if (view != RegistryView::Default)
    DeleteTree(root, path, RegistryView::Default, true);
  else if (rerun)
    DeleteTree(root, path, RegistryView::Default, false);
}

} // namespace

bool IsWow64() {
  static bool computed = false;
  static bool value = false;
  if (!computed) {
    BOOL wow64 = FALSE;
    value = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    computed = true;
  }
  return value;
}

namespace Registry {

void ReadStringInView(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text,
                      RegistryView view) {
  ReadStringValue(root, keyPath, valueName, text, Registry::ReadMask(view));
}

bool ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::wstring& text) {
  return ReadStringValue(root, keyPath, valueName, text, KEY_READ) != StringRead::Failed;
}

bool ReadBinary(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, std::string& bytes,
                RegistryView view) {
  const RegistryKey key(root, keyPath, Registry::ReadMask(view));
  if (!key)
    return false;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return false;
  std::vector<BYTE> buffer(size);
  DWORD read = size;
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, buffer.data(), &read) != ERROR_SUCCESS)
    return false;
  bytes.assign(reinterpret_cast<const char*>(buffer.data()), read);
  return true;
}

std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesOf(HKEY key) {
  std::shared_ptr<std::set<std::wstring>> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[NameBufferLength] = {};
    const LSTATUS status = RegEnumKeyW(key, index, name, NameBufferLength);
    if (status == ERROR_SUCCESS) {
      if (!names)
        names = std::make_shared<std::set<std::wstring>>();
      names->insert(name);
    } else if (status != ERROR_MORE_DATA) {
      // ERROR_NO_MORE_ITEMS, or an error that every further index would repeat (a key
      // deleted meanwhile): only a name too long for the buffer is skipped.
      break;
    }
  }
  return names;
}

void ForEachValueOf(HKEY key, const std::function<void(const std::wstring&, const std::string&)>& visit) {
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(65536);
  std::wstring nameText;
  std::string bytes;
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    LONG result = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, nullptr, data.data(), &dataLength);
    if (result == ERROR_MORE_DATA) {
      // Larger data than the buffer: read that value on its own.
      nameLength = static_cast<DWORD>(name.size());
      DWORD needed = 0;
      result = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, &needed);
      if (result == ERROR_SUCCESS) {
        data.resize(needed);
        dataLength = needed;
        result = RegQueryValueExW(key, std::wstring(name.data(), nameLength).c_str(), nullptr, nullptr, data.data(),
                                  &dataLength);
      }
      // Gone or grown meanwhile: that value only is passed over.
      if (result != ERROR_SUCCESS)
        continue;
    } else if (result != ERROR_SUCCESS) {
      // No more items, or an error that every further index would repeat (a key deleted
      // meanwhile answers "key deleted" at every index).
      break;
    }
    nameText.assign(name.data(), nameLength);
    bytes.assign(reinterpret_cast<const char*>(data.data()), dataLength);
    visit(nameText, bytes);
  }
}

std::map<std::wstring, std::string> GetValuesOf(HKEY key) {
  std::map<std::wstring, std::string> values;
  ForEachValueOf(key, [&values](const std::wstring& name, const std::string& bytes) { values.emplace(name, bytes); });
  return values;
}

namespace {

std::shared_ptr<std::set<std::wstring>> SubKeyNames(HKEY root, const std::wstring& keyPath, REGSAM mask) {
  const RegistryKey key(root, keyPath, mask);
  if (!key)
    return nullptr;
  return GetSubKeyNamesOf(key.Get());
}

} // namespace

std::shared_ptr<std::set<std::wstring>> GetSubKeyNames(HKEY root, const std::wstring& keyPath) {
  return SubKeyNames(root, keyPath, KEY_READ);
}

std::shared_ptr<std::set<std::wstring>> GetSubKeyNamesInView(const std::wstring& keyPath, RegistryView view) {
  return SubKeyNames(HKEY_LOCAL_MACHINE, keyPath, Registry::ReadMask(view));
}

bool KeyOpens(HKEY root, const std::wstring& keyPath, REGSAM access) {
  return RegistryKey(root, keyPath, access).Valid();
}

void DeleteKeyTree(HKEY root, const std::wstring& keyPath, RegistryView view) { DeleteTree(root, keyPath, view, true); }

void DeleteKeyTreeDefaultView(HKEY root, const std::wstring& keyPath) {
  DeleteTree(root, keyPath, RegistryView::Default, true);
}

void DeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, RegistryView view) {
  const RegistryKey key(root, keyPath, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | ViewFlag(view));
  if (key)
    RegDeleteValueW(key.Get(), valueName.c_str());
}

} // namespace Registry
} // namespace RemovalTool
