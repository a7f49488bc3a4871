#include "RemovalTool/ProductFinder.h"

#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"
#include "WinCommon/Convert.h"
#include "WinCommon/Handles.h"

#include <map>
#include <tuple>

namespace RemovalTool {

namespace {

bool KeyOpens(HKEY root, const std::wstring& keyPath, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, access, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

struct RootView {
  HKEY root;
  RegistryView view;
};

// HKLM then HKCU in the 64-bit view (only under WOW64), then both in the 32-bit view.
std::vector<RootView> BothViews() {
  std::vector<RootView> walk;
  if (IsWow64()) {
    walk.push_back({HKEY_LOCAL_MACHINE, 1});
    walk.push_back({HKEY_CURRENT_USER, 1});
  }
  walk.push_back({HKEY_LOCAL_MACHINE, 2});
  walk.push_back({HKEY_CURRENT_USER, 2});
  return walk;
}

// Every value of a key with its data, in one enumeration.
std::map<std::wstring, std::string> ValuesWithData(HKEY root, const std::wstring& keyPath, RegistryView view) {
  const WinCommon::RegistryKey key(root, keyPath, Registry::ReadMask(view));
  if (!key)
    return {};
  return Registry::GetValuesOf(key.Get());
}

// The data as a registry string read gives it: UTF-16 up to the first zero unit.
std::wstring AsString(const std::string& bytes) {
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == L'\0')
      break;
    text += unit;
  }
  return text;
}

} // namespace

std::wstring GetRootKeyName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE)
    return L"HKEY_LOCAL_MACHINE\\";
  if (root == HKEY_CURRENT_USER)
    return L"HKEY_CURRENT_USER\\";
  return L"HKEY_USERS\\";
}

std::vector<std::wstring> GetRegistryValueNames(HKEY root, const std::wstring& keyPath, RegistryView view) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, Registry::ReadMask(view), &key) != ERROR_SUCCESS)
    return names;
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    // Only the names are wanted: asking for no data means no value is ever cut off for
    // data larger than a buffer.
    const LONG result = RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS)
      break;
    if (result == ERROR_SUCCESS)
      names.emplace_back(name.data(), length);
    else if (result != ERROR_MORE_DATA)
      break;
  }
  RegCloseKey(key);
  return names;
}

void ProductFinder::SearchRegistry() {
  try {
    progress_(L"Searching in registry...");
    const std::vector<RootView> walk = BothViews();

    // Value names of each scan key per root and view, read once for both steps below.
    std::map<std::tuple<std::wstring, HKEY, RegistryView>, std::vector<std::wstring>> names;
    auto namesOf = [&](HKEY root, const std::wstring& keyPath, RegistryView view) -> const std::vector<std::wstring>& {
      auto key = std::make_tuple(keyPath, root, view);
      auto found = names.find(key);
      if (found == names.end())
        found = names.emplace(key, GetRegistryValueNames(root, keyPath, view)).first;
      return found->second;
    };

    for (const std::wstring& scanKey : scanKeys_) {
      for (const RootView& rv : walk)
        SearchRegistryValues(rv.root, scanKey, namesOf(rv.root, scanKey, rv.view), rv.view);
    }
    for (const std::wstring& entry : foundRegistryValues_) {
      std::wstring keyPath, valueName;
      if (!SplitFoundValue(entry, keyPath, valueName))
        continue;
      for (const RootView& rv : walk) {
        // Shown where it names the product, as it is deleted there only.
        if (ValueNamesProduct(rv.root, keyPath, valueName, rv.view))
          MatchRegistryValue(rv.root, entry, valueName, namesOf(rv.root, keyPath, rv.view));
      }
    }

    if (versioner_) {
      for (const std::wstring& service : versioner_->ServiceNames()) {
        const std::wstring keyPath = ServicesKeyPath + L"\\" + service;
        if (KeyOpens(HKEY_LOCAL_MACHINE, keyPath, KEY_READ))
          foundRegistryKeys_.insert(L"HKEY_LOCAL_MACHINE\\" + keyPath);
      }
      for (const std::wstring& keyPath : versioner_->RegistryKeys()) {
        SearchRegistryKey(HKEY_CURRENT_USER, keyPath);
        SearchRegistryKey(HKEY_LOCAL_MACHINE, keyPath);
        SearchRegistryKey(HKEY_USERS, keyPath);
      }
    }

    for (int kind : foundKinds_) {
      auto module = GetProductInfoByKind(kind, source_);
      if (!module)
        continue;
      for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        SearchRegistryKey(root, module->AppRootKey());
        SearchRegistryKey(root, module->AppInstallationKey());
        SearchRegistryKey(root, module->AppUninstallKey());
      }
    }
  } catch (...) {
    // The registry phase ends with what it found so far.
  }
}

void ProductFinder::SearchRegistryKey(HKEY root, const std::wstring& keyPath) {
  if (keyPath.empty())
    return;
  const std::wstring text = GetRootKeyName(root) + keyPath;
  HKEY key = nullptr;
  std::shared_ptr<std::set<std::wstring>> subKeys;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    foundRegistryKeys_.insert(text);
    // Subkeys of the default view, read through the same handle.
    subKeys = Registry::GetSubKeyNamesOf(key);
    RegCloseKey(key);
  } else if (IsWow64() && KeyOpens(root, keyPath, KEY_READ | KEY_WOW64_64KEY)) {
    // A key that exists only in the 64-bit view is shown, its subkeys are not.
    foundRegistryKeys_.insert(text);
  }
  if (subKeys) {
    for (const std::wstring& name : *subKeys)
      SearchRegistryKey(root, keyPath + L"\\" + name);
  }
}

namespace {

enum class Rule { None, Name, Binary, String };

Rule RuleOf(const std::wstring& scanKey) {
  if (scanKey.find(L"AppCompatFlags\\Compatibility Assistant\\Store") != std::wstring::npos ||
      scanKey.find(L"CurrentVersion\\Installer\\Folders") != std::wstring::npos)
    return Rule::Name;
  if (scanKey.find(L"CurrentVersion\\UFH\\SHC") != std::wstring::npos)
    return Rule::Binary;
  if (scanKey.find(L"CurrentVersion\\Explorer\\TypedPaths") != std::wstring::npos)
    return Rule::String;
  return Rule::None;
}

// Whether a value of a scan key names the product: by its name, or by its data (raw bytes,
// empty when the value has none or cannot be read).
bool Matches(Rule rule, const std::wstring& name, const std::string& bytes, const std::wstring& appName,
             const std::string& narrowAppName) {
  switch (rule) {
  case Rule::Name:
    return name.find(appName) != std::wstring::npos;
  case Rule::Binary: {
    // UTF-16 text in the Latin letters turns into its single-byte form without its zero bytes.
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
      if (c != '\0')
        text += c;
    }
    return text.find(narrowAppName) != std::string::npos;
  }
  case Rule::String:
    return AsString(bytes).find(appName) != std::wstring::npos;
  case Rule::None:
    break;
  }
  return false;
}

} // namespace

void ProductFinder::SearchRegistryValues(HKEY root, const std::wstring& scanKey, const std::vector<std::wstring>& names,
                                         RegistryView view) {
  if (startupAppName_.empty())
    return;
  const Rule rule = RuleOf(scanKey);
  if (rule == Rule::None)
    return;
  const std::string narrowName = rule == Rule::Binary ? WinCommon::Utf16ToUtf8(startupAppName_).ToString() : std::string();
  // The data rules read every value's data: all of it in one enumeration, not one open per value.
  std::map<std::wstring, std::string> data;
  if (rule == Rule::Binary || rule == Rule::String)
    data = ValuesWithData(root, scanKey, view);
  for (const std::wstring& name : names) {
    const auto found = data.find(name);
    const std::string bytes = found != data.end() ? found->second : std::string();
    if (Matches(rule, name, bytes, startupAppName_, narrowName))
      foundRegistryValues_.insert(scanKey + L"\\" + name);
  }
}

bool ProductFinder::ValueNamesProduct(HKEY root, const std::wstring& scanKey, const std::wstring& valueName,
                                      RegistryView view) const {
  if (startupAppName_.empty())
    return false;
  const Rule rule = RuleOf(scanKey);
  std::string bytes;
  if (rule == Rule::Binary || rule == Rule::String)
    Registry::ReadBinary(root, scanKey, valueName, bytes, view);
  const std::string narrowName = rule == Rule::Binary ? WinCommon::Utf16ToUtf8(startupAppName_).ToString() : std::string();
  return Matches(rule, valueName, bytes, startupAppName_, narrowName);
}

void ProductFinder::MatchRegistryValue(HKEY root, const std::wstring& entry, const std::wstring& valueName,
                                       const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    if (name == valueName) {
      foundRegistryKeys_.insert(GetRootKeyName(root) + entry);
      return;
    }
  }
}

bool ProductFinder::SplitFoundValue(const std::wstring& entry, std::wstring& keyPath, std::wstring& valueName) const {
  // The entry is a scan key, "\" and the whole value name; a value name may itself be a path.
  for (const std::wstring& scanKey : scanKeys_) {
    if (entry.size() > scanKey.size() && entry.compare(0, scanKey.size(), scanKey) == 0 &&
        entry[scanKey.size()] == L'\\') {
      keyPath = scanKey;
      valueName = entry.substr(scanKey.size() + 1);
      return true;
    }
  }
  return false;
}

} // namespace RemovalTool
