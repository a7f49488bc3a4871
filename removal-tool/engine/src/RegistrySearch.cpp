#include "RemovalTool/ProductFinder.h"
#include "detail/Profile.h"

#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Versioner.h"
#include "WinCommon/Convert.h"
#include "WinCommon/Handles.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace RemovalTool {

namespace {

struct RootView {
  HKEY root;
  RegistryView view;
};

// HKLM then HKCU in the 64-bit view (only under WOW64), then both in the 32-bit view.
std::vector<RootView> BothViews() {
  std::vector<RootView> walk;
  if (IsWow64()) {
    walk.push_back({HKEY_LOCAL_MACHINE, RegistryView::Bits64});
    walk.push_back({HKEY_CURRENT_USER, RegistryView::Bits64});
  }
  walk.push_back({HKEY_LOCAL_MACHINE, RegistryView::Bits32});
  walk.push_back({HKEY_CURRENT_USER, RegistryView::Bits32});
  return walk;
}

// A value's data as it is now; false when the key or the value is missing.
bool ReadLiveValue(HKEY root, RegistryView view, const std::wstring& keyPath, const std::wstring& valueName,
                   std::string& bytes) {
  const WinCommon::RegistryKey key(root, keyPath, Registry::ReadMask(view));
  DWORD size = 0;
  if (!key || RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return false;
  bytes.assign(size, '\0');
  if (size != 0 && RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(&bytes[0]), &size) != ERROR_SUCCESS)
    bytes.clear();
  bytes.resize(std::min<size_t>(bytes.size(), size));
  return true;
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
  const Detail::ProfileScope profile("registry: value names");
  std::vector<std::wstring> names;
  const WinCommon::RegistryKey key(root, keyPath, Registry::ReadMask(view));
  if (!key)
    return names;
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    // Only the names are wanted: asking for no data means no value is ever cut off for
    // data larger than a buffer.
    const LONG result = RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_SUCCESS)
      names.emplace_back(name.data(), length);
    else if (result != ERROR_MORE_DATA)
      break;
  }
  return names;
}

void ProductFinder::SearchRegistry() {
  const Detail::ProfileScope profile("search: registry");
  try {
    progress_(L"Searching in registry...");
    const std::vector<RootView> walk = BothViews();

    // The values of each scan key that name the product, per root and view: the scan reads
    // each key once, and the found values are shown from what it read.
    std::map<std::tuple<std::wstring, HKEY, RegistryView>, ScanValues> matched;
    for (const std::wstring& scanKey : scanKeys_) {
      for (const RootView& rv : walk)
        matched[std::make_tuple(scanKey, rv.root, rv.view)] = SearchRegistryValues(rv.root, scanKey, rv.view);
    }
    // Shown where it names the product, as it is deleted there only.
    const ValueReader fromScan = [&matched](HKEY root, RegistryView view, const std::wstring& keyPath,
                                            const std::wstring& valueName, std::string& bytes) {
      const auto values = matched.find(std::make_tuple(keyPath, root, view));
      if (values == matched.end())
        return false;
      const auto value = values->second.find(valueName);
      if (value == values->second.end())
        return false;
      bytes = value->second;
      return true;
    };
    {
      const Detail::ProfileScope foundValues("registry: found values");
      ForEachProductValue(fromScan, [&](HKEY root, RegistryView, const std::wstring& entry, const std::wstring&,
                                        const std::wstring&) { foundRegistryKeys_.insert(GetRootKeyName(root) + entry); });
    }

    if (versioner_) {
      for (const std::wstring& service : versioner_->ServiceNames()) {
        const std::wstring keyPath = ServicesKeyPath + L"\\" + service;
        if (Registry::KeyOpens(HKEY_LOCAL_MACHINE, keyPath, KEY_READ))
          foundRegistryKeys_.insert(L"HKEY_LOCAL_MACHINE\\" + keyPath);
      }
      const Detail::ProfileScope keys("registry: the generation's keys");
      for (const std::wstring& keyPath : versioner_->RegistryKeys()) {
        SearchRegistryKey(HKEY_CURRENT_USER, keyPath);
        SearchRegistryKey(HKEY_LOCAL_MACHINE, keyPath);
        SearchRegistryKey(HKEY_USERS, keyPath);
      }
    }

    const Detail::ProfileScope moduleKeys("registry: the modules' keys");
    ForEachModule(foundKinds_, source_, [this](const std::shared_ptr<IProductInfo>& module) {
      for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        SearchRegistryKey(root, module->AppRootKey());
        SearchRegistryKey(root, module->AppInstallationKey());
        SearchRegistryKey(root, module->AppUninstallKey());
      }
    });
  } catch (...) {
    // The registry phase ends with what it found so far.
  }
}

void ProductFinder::SearchRegistryKey(HKEY root, const std::wstring& keyPath) {
  if (keyPath.empty())
    return;
  const std::wstring text = GetRootKeyName(root) + keyPath;
  // Found already, with everything below it (the modules' keys lie in the generation's).
  if (foundRegistryKeys_.count(text) != 0)
    return;
  std::shared_ptr<std::set<std::wstring>> subKeys;
  WinCommon::RegistryKey key;
  {
    const Detail::ProfileScope profile("registry: key opens");
    key.Open(root, keyPath, KEY_READ);
  }
  if (key) {
    foundRegistryKeys_.insert(text);
    // Subkeys of the default view, read through the same handle.
    const Detail::ProfileScope profile("registry: subkey lists");
    subKeys = Registry::GetSubKeyNamesOf(key.Get());
    key.Reset();
  } else if (IsWow64() && Registry::KeyOpens(root, keyPath, KEY_READ | KEY_WOW64_64KEY)) {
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

ProductFinder::ScanValues ProductFinder::SearchRegistryValues(HKEY root, const std::wstring& scanKey,
                                                             RegistryView view) {
  ScanValues matched;
  if (startupAppName_.empty())
    return matched;
  const Rule rule = RuleOf(scanKey);
  if (rule == Rule::None)
    return matched;
  const Detail::ProfileScope profile("registry: scan-key values");
  const WinCommon::RegistryKey key(root, scanKey, Registry::ReadMask(view));
  if (!key)
    return matched;
  const std::string narrowName = rule == Rule::Binary ? WinCommon::Utf16ToUtf8(startupAppName_).ToString() : std::string();
  // Every value with its data in one enumeration: names alone would cost Wine a second read
  // of each value.
  Registry::ForEachValueOf(key.Get(), [&](const std::wstring& name, const std::string& bytes) {
    if (Matches(rule, name, bytes, startupAppName_, narrowName)) {
      foundRegistryValues_.insert(scanKey + L"\\" + name);
      matched.emplace(name, bytes);
    }
  });
  return matched;
}

bool ProductFinder::ValueNamesProduct(const std::wstring& scanKey, const std::wstring& valueName,
                                      const std::string& bytes) const {
  if (startupAppName_.empty())
    return false;
  const Rule rule = RuleOf(scanKey);
  const std::string narrowName = rule == Rule::Binary ? WinCommon::Utf16ToUtf8(startupAppName_).ToString() : std::string();
  return Matches(rule, valueName, bytes, startupAppName_, narrowName);
}

void ProductFinder::ForEachProductValue(const ValueReader& read, const ValueVisitor& visit) const {
  for (const std::wstring& entry : foundRegistryValues_) {
    std::wstring keyPath, valueName;
    if (!SplitFoundValue(entry, keyPath, valueName))
      continue;
    for (const RootView& rv : BothViews()) {
      std::string bytes;
      if (read(rv.root, rv.view, keyPath, valueName, bytes) && ValueNamesProduct(keyPath, valueName, bytes))
        visit(rv.root, rv.view, entry, keyPath, valueName);
    }
  }
}

void ProductFinder::ForEachProductValue(const ValueVisitor& visit) const { ForEachProductValue(ReadLiveValue, visit); }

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
