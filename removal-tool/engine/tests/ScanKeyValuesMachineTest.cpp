// Values of the scan keys that name the product, and values of the same names that do not.
#include "RemovalTool/ProductFinder.h"
#include "TestSupport/Registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

// Plants registry values in both hives under three scan keys, runs a product finder over the
// machine and checks which values it lists and then deletes. Values whose data or name carries the
// product name must be found and removed, while values of the same name with unrelated data must
// survive. The planted values clean up after themselves, so each has to stay in scope until the
// last check.
const std::wstring TypedPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths";
const std::wstring Shc = L"Software\\Microsoft\\Windows\\CurrentVersion\\UFH\\SHC";
const std::wstring Store = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store";

// A value written for a test and deleted (wherever it still is) at the end.
class PlantedValue {
public:
  PlantedValue(HKEY root, std::wstring key, std::wstring name, DWORD type, const std::string& bytes)
      : root_(root), key_(std::move(key)), name_(std::move(name)) {
    EXPECT_TRUE(TestSupport::SetValue(root_, key_, name_, type, bytes));
  }
  // The open or the delete may fail because the finder has already removed the value, so neither
  // result is checked. Only the value goes; the key stays.
  ~PlantedValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, name_.c_str());
      RegCloseKey(key);
    }
  }
  // Also returns false when the key itself cannot be opened for reading.
  bool Exists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    const bool found = RegQueryValueExW(key, name_.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }

private:
  HKEY root_;
  std::wstring key_, name_;
};

// Counts the terminating null, as registry strings are stored with it: the 21 characters of
// "Tessary Kaleon 12.lnk" give (21 + 1) * 2 = 44 bytes. The explicit length keeps the zero bytes
// inside the string.
std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

TEST(ScanKeyValues, OnlyValuesThatNameTheProductAreShownAndDeleted) {
  const std::wstring url = L"url" + std::to_wstring(GetCurrentProcessId());
  const std::wstring shcName = L"shc-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring storeName = L"C:\\Downloads\\Tessary Kaleon 12\\TessaryKaleon12Installer.exe";

  PlantedValue productUrl(HKEY_CURRENT_USER, TypedPaths, url, REG_SZ,
                          Utf16Bytes(L"C:\\Users\\Public\\Pictures\\Tessary Kaleon 12 Exports"));
  // Shares key path and value name with productUrl and differs in hive and data, so matching by
  // name alone would fail the test.
  PlantedValue otherUrl(HKEY_LOCAL_MACHINE, TypedPaths, url, REG_SZ, Utf16Bytes(L"D:\\Unrelated\\Folder"));
  // Two bytes precede the text, so a match must not depend on the data starting with the name.
  PlantedValue productShc(HKEY_LOCAL_MACHINE, Shc, shcName, REG_BINARY,
                          std::string("\x01\x02", 2) + Utf16Bytes(L"Tessary Kaleon 12.lnk"));
  PlantedValue otherShc(HKEY_CURRENT_USER, Shc, shcName, REG_BINARY, Utf16Bytes(L"Other Program.lnk"));
  // These four bytes hold no product name, so only the value name can produce the match.
  PlantedValue store(HKEY_CURRENT_USER, Store, storeName, REG_BINARY, std::string("\x53\x41\x43\x50", 4));

  std::vector<std::wstring> texts;
  FailureMap finished;
  // Both callbacks capture locals by reference, so texts and finished are declared before the
  // finder and outlive this pointer.
  auto finder = std::make_shared<RemovalTool::ProductFinder>(
      nullptr, [&](const std::wstring& text) { texts.push_back(text); },
      [&](bool, FailureMap& failures) { finished = failures; });
  finder->Search();
  std::set<std::wstring> keys;
  finder->GetFoundRegistryKeys(keys);

  // Found entries are spelled as hive name, key path and value name joined by backslashes.
  EXPECT_EQ(1u, keys.count(L"HKEY_CURRENT_USER\\" + TypedPaths + L"\\" + url));
  EXPECT_EQ(0u, keys.count(L"HKEY_LOCAL_MACHINE\\" + TypedPaths + L"\\" + url));
  EXPECT_EQ(1u, keys.count(L"HKEY_LOCAL_MACHINE\\" + Shc + L"\\" + shcName));
  EXPECT_EQ(0u, keys.count(L"HKEY_CURRENT_USER\\" + Shc + L"\\" + shcName));
  // A value name that is itself a path stays whole.
  EXPECT_EQ(1u, keys.count(L"HKEY_CURRENT_USER\\" + Store + L"\\" + storeName));

  finder->Remove();
  EXPECT_FALSE(productUrl.Exists());
  EXPECT_TRUE(otherUrl.Exists()) << "another program's value of the same name stays";
  EXPECT_FALSE(productShc.Exists());
  EXPECT_TRUE(otherShc.Exists());
  EXPECT_FALSE(store.Exists());
}

} // namespace
