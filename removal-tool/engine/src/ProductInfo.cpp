/*
 * Describes each product from a JSON table embedded in the executable, and combines it with
 * Windows Installer and registry data to tell whether the product is installed, where, and in
 * which version. GetProductInfo keeps one ProductInfoImpl for each lower-case key in a
 * process-wide cache, and GetProductInfoByKind reaches it by number through KindKeys. Text from
 * the table is read on first use and then kept, whereas IsInstalled queries the system on each
 * call. Version depends on the product code that IsInstalled leaves behind. InstallPath of other
 * kinds goes back through the cache to the kind 17 product, whose names and folder they share.
 */
#include "RemovalTool/ProductInfo.h"
#include "detail/Profile.h"

#include "RemovalTool/Log.h"
#include "RemovalTool/Msi.h"
#include "RemovalTool/Paths.h"
#include "RemovalTool/Registry.h"
#include "WinCommon/Convert.h"

#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

namespace RemovalTool {

const std::wstring ServicesKeyPath = L"SYSTEM\\CurrentControlSet\\Services";
// Used as a folder name below Program Files, both for the default install path and for the family
// folders that IsProtectedFolder keeps. A change here moves both.
const std::wstring ProductFamilyName = L"Tessary";

namespace {

// LoadProductTable looks this id up under the resource type "settings"; the embedded resource must
// carry both.
constexpr int ProductTableResourceId = 115;

struct KindKey {
  int kind;
  const wchar_t* key;
};

// Read in both directions, by ProductKindToKey and by ProductInfoImpl::Kind. The keys must be
// lower case, because Kind compares them with a lowered key. Zero stands for an unknown key, so no
// entry may use it.
const KindKey KindKeys[] = {
    {1, L"halverond-message"}, {2, L"orvel"},  {3, L"brantic"}, {4, L"pendlewise"}, {5, L"erase"},
    {6, L"edit"},              {7, L"quoshen"}, {8, L"varrowen"}, {9, L"opencv"},    {14, L"velnor"},
    {15, L"draxum"},           {16, L"sindrel"}, {17, L"startup"},
};

// Changes only A to Z, so the result does not depend on the locale and cache keys stay stable.
std::wstring ToLowerAscii(const std::wstring& text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

std::wstring Wide(const std::string& utf8) { return WinCommon::Utf8ToUtf16(utf8).ToWString(); }

const std::wregex FourPartVersionRegex(L"(\\d+).(\\d+).(\\d+).(\\d+)");
const std::wregex ThreePartVersionRegex(L"(\\d+).(\\d+).(\\d+)");

} // namespace
} // namespace RemovalTool

namespace {

using RemovalTool::Wide;

// The product table's bytes from this executable's own resources; empty when missing.
std::string LoadProductTable() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(RemovalTool::ProductTableResourceId), L"settings");
  if (resource == nullptr)
    return std::string();
  const DWORD size = SizeofResource(module, resource);
  if (size == 0)
    return std::string();
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr)
    return std::string();
  const void* data = LockResource(loaded);
  if (data == nullptr)
    return std::string();
  // Resource data has no terminator, so the size is passed along. The copy makes the result
  // independent of the resource memory.
  return std::string(static_cast<const char*>(data), size);
}

// Holds one product's entry of the table. While module_ is not an object, Cached() returns empty
// strings without a lookup. Optional members are tested before Field() reads them, since Field()
// throws on an absent one; StringOnly() gives an empty string instead.
class ProductInfoImpl : public RemovalTool::IProductInfo {
public:
  ProductInfoImpl(const std::wstring& key, void* source);

  std::wstring OldAppName() override {
    return Cached(oldAppName_, [this] { return module_.contains("oldAppName") ? Field("oldAppName") : std::wstring(); });
  }
  std::wstring AppName() override { return Cached(appName_, [this] { return Field("appName"); }); }
  std::wstring AppExeName() override { return Cached(appExeName_, [this] { return StringOnly("appExeName"); }); }
  std::string ModuleKeyUtf8() override { return keyUtf8_; }
  std::wstring ModuleKey() override { return key_; }
  int Type() override;
  std::wstring CmdUninstall() override { return Cached(cmdUninstall_, [this] { return Field("cmdUninstall"); }); }
  std::wstring UpgradeCodeX86() override {
    return Cached(upgradeCodeX86_,
                  [this] { return module_.contains("upgradeCodeX86") ? Field("upgradeCodeX86") : std::wstring(); });
  }
  std::wstring UpgradeCodeX64() override {
    return Cached(upgradeCodeX64_,
                  [this] { return module_.contains("upgradeCodeX64") ? Field("upgradeCodeX64") : std::wstring(); });
  }
  // Empty until IsInstalled() has found a product through one of the upgrade codes.
  std::wstring ProductCode() override { return productCode_; }
  bool OnlyX86() override;
  bool IsInstalled() override;
  int Kind() override;
  std::wstring InstallPath() override;
  std::wstring AppInstallationKey() override {
    return Cached(appInstallationKey_, [this] { return RegMember("AppInstallation"); });
  }
  std::wstring AppUninstallKey() override {
    return Cached(appUninstallKey_, [this] { return RegMember("AppUninstall"); });
  }
  std::wstring AppRootKey() override { return Cached(appRootKey_, [this] { return RegMember("AppRoot"); }); }
  std::wstring InstallerName() override {
    return Cached(installerName_, [this] { return StringOnly("installerName"); });
  }
  RemovalTool::ProductVersion Version() override;

private:
  // A cached value is read from the table only while it is empty.
  template <class Read>
  std::wstring Cached(std::wstring& cache, Read read) {
    // An empty result cannot be told from a value not yet read, so it is looked up again on the
    // next call.
    if (cache.empty() && module_.is_object())
      cache = read();
    return cache;
  }
  // Non-const access on purpose: an absent member reads as null and fails as such.
  std::wstring Field(const char* name) { return Wide(module_[name].get<std::string>()); }
  std::wstring StringOnly(const char* name) {
    auto it = module_.find(name);
    return it != module_.end() && it->is_string() ? Wide(it->get<std::string>()) : std::wstring();
  }
  // An absent "reg" object, or an absent or null member, gives an empty string. A member of
  // another type than string throws.
  std::wstring RegMember(const char* name) {
    auto reg = module_.find("reg");
    if (reg == module_.end() || !reg->is_object())
      return std::wstring();
    auto member = reg->find(name);
    if (member == reg->end() || member->is_null())
      return std::wstring();
    return Wide(member->get<std::string>());
  }

  std::string keyUtf8_;
  std::wstring key_;
  std::wstring oldAppName_;
  std::wstring appName_;
  std::wstring appExeName_;
  // Kept once it is set, even if the product is installed or removed afterwards.
  std::wstring installPath_;
  std::wstring upgradeCodeX86_;
  std::wstring upgradeCodeX64_;
  std::wstring productCode_;
  std::wstring cmdUninstall_;
  std::wstring appInstallationKey_;
  std::wstring appUninstallKey_;
  std::wstring appRootKey_;
  std::wstring installerName_;
  nlohmann::json module_;
  void* source_;
};

ProductInfoImpl::ProductInfoImpl(const std::wstring& key, void* source) : source_(source) {
  key_ = RemovalTool::ToLowerAscii(key);
  const std::string table = source == nullptr ? LoadProductTable() : std::string();
  if (table.empty()) {
    RT_LOG_ERROR(L"Error. Installer cannot load prod_info.json.");
    return;
  }
  try {
    // Exceptions are on and comments are not accepted, so a comment in the table fails the parse
    // and ends in the handler below.
    nlohmann::json root = nlohmann::json::parse(table, nullptr, true, false);
    keyUtf8_ = WinCommon::Utf16ToUtf8(key_).ToString();
    // A null top level reads as an empty object; any other non-object throws here.
    module_ = root[keyUtf8_];
  } catch (const std::exception&) {
    RT_LOG_ERROR(L"Error. File prod_info.json content doesn't correspond to json format.");
  }
}

// Gives 2 for "exe", 1 for "msi" and 0 for anything else, including a missing or differently cased
// value.
int ProductInfoImpl::Type() {
  if (!module_.is_object())
    return 0;
  auto type = module_.find("type");
  if (type == module_.end() || !type->is_string())
    return 0;
  const std::string& text = type->get_ref<const std::string&>();
  if (text == "exe")
    return 2;
  if (text == "msi")
    return 1;
  return 0;
}

bool ProductInfoImpl::OnlyX86() {
  if (!module_.is_object())
    return false;
  // There is no default: an entry without this member throws here.
  return module_["onlyX86"].get<bool>();
}

int ProductInfoImpl::Kind() {
  for (const auto& entry : RemovalTool::KindKeys) {
    if (key_ == entry.key)
      return entry.kind;
  }
  return 0;
}

bool ProductInfoImpl::IsInstalled() {
  const std::wstring x86 = UpgradeCodeX86();
  const std::wstring x64 = UpgradeCodeX64();
  // The 64-bit code is tried first. If it finds nothing and a 32-bit code exists, the answer for
  // that one is final.
  if (!x64.empty() && RemovalTool::Msi::GetRelatedProductCode(x64, productCode_))
    return true;
  if (!x86.empty())
    return RemovalTool::Msi::GetRelatedProductCode(x86, productCode_);
  // An entry with an upgrade code never gets past this point, so the registry check below serves
  // only entries with neither code.
  if (!x64.empty())
    return false;
  if (Kind() != 1)
    return false;
  // No presence check: a missing member fails as null, like the other unconditional reads.
  const std::wstring uninstallKey = Wide(module_["reg"]["AppUninstall"].get<std::string>());
  return RemovalTool::Registry::KeyOpens(HKEY_CURRENT_USER, uninstallKey, KEY_READ | KEY_WOW64_32KEY);
}

// Gives a folder even for a product that is not installed. The calls back into kind 17 cannot
// loop, because that kind uses its own old name and never takes the startupPath() branches.
std::wstring ProductInfoImpl::InstallPath() {
  const RemovalTool::Detail::ProfileScope profile("module: install path");
  if (!installPath_.empty())
    return installPath_;
  try {
    const int kind = Kind();
    const std::wstring oldName =
        kind == 17 ? OldAppName() : RemovalTool::GetProductInfo(RemovalTool::ProductKindToKey(17), source_)->OldAppName();
    std::wstring pf = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    // In a 32-bit process the system folder comes back as "Program Files (x86)". Products that are
    // not limited to x86 are looked for in "Program Files" instead.
    if (!OnlyX86())
      RemovalTool::ReplaceProgramFilesX86(pf);
    const std::wstring familyDefault = pf + L"\\" + RemovalTool::ProductFamilyName + L"\\" + oldName;
    auto startupPath = [this] {
      return RemovalTool::GetProductInfo(RemovalTool::ProductKindToKey(17), source_)->InstallPath();
    };

    std::wstring path;
    if (IsInstalled()) {
      // These kinds have a folder of their own, recorded in the registry, with the family default
      // as fallback. Kinds 14 and 15 live in the folder of kind 17, and an installed product of
      // any other kind, such as 1, is placed directly below Program Files under its application
      // name.
      if ((kind >= 2 && kind <= 9) || kind == 16 || kind == 17) {
        path = familyDefault;
        const std::wstring installationKey = AppInstallationKey();
        std::wstring folder;
        if (!installationKey.empty() &&
            RemovalTool::Registry::ReadString(HKEY_LOCAL_MACHINE, installationKey, L"INSTALL_FOLDER", folder) &&
            !folder.empty()) {
          std::error_code ec;
          // The registered folder wins only if it exists; a stale entry or a failed check leaves
          // the default.
          if (std::filesystem::exists(std::filesystem::path(folder), ec))
            path = folder;
        }
      } else if (kind == 14 || kind == 15) {
        path = startupPath();
      } else {
        path = pf + L"\\" + AppName();
      }
    } else {
      path = pf + L"\\" + AppName();
      path = kind == 17 ? familyDefault : startupPath();
    }
    // Reached only when nothing threw, so a failed attempt is not kept and the next call tries
    // again.
    installPath_ = path;
  } catch (const std::runtime_error& e) {
    RT_LOG_ERROR(e.what());
  }
  return installPath_;
}

// Tries Windows Installer first, then the uninstall key under HKEY_LOCAL_MACHINE, then the one
// under HKEY_CURRENT_USER. An all-zero version means not found and leads on to the next source; it
// is also the result when no source answers or the product is not installed.
RemovalTool::ProductVersion ProductInfoImpl::Version() {
  RemovalTool::ProductVersion version;
  if (!IsInstalled())
    return version;
  auto isZero = [](const RemovalTool::ProductVersion& v) {
    return v.Major == 0 && v.Minor == 0 && v.Build == 0 && v.Revision == 0;
  };
  if (!productCode_.empty()) {
    DWORD length = 0;
    if (MsiGetProductInfoW(productCode_.c_str(), L"VersionString", nullptr, &length) == ERROR_SUCCESS) {
      // The size query reports the length without the terminator.
      std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
      // The capacity passed in counts the terminator, the length passed back does not. For
      // "12.0.3" the first call gives 6, the buffer and capacity are 7, and the second call sets
      // capacity to 6, which cuts the terminator off.
      DWORD capacity = length + 1;
      if (MsiGetProductInfoW(productCode_.c_str(), L"VersionString", &buffer[0], &capacity) == ERROR_SUCCESS)
        version = RemovalTool::ProductVersion(buffer.substr(0, capacity));
    }
  }
  const std::wstring uninstallKey = AppUninstallKey();
  if (isZero(version) && !uninstallKey.empty()) {
    std::wstring text;
    RemovalTool::Registry::ReadString(HKEY_LOCAL_MACHINE, uninstallKey, L"DisplayVersion", text);
    version = RemovalTool::ProductVersion(text);
    if (isZero(version)) {
      // Keeps the text from HKEY_LOCAL_MACHINE from being taken for the user's value if the second
      // read finds nothing.
      text.clear();
      RemovalTool::Registry::ReadString(HKEY_CURRENT_USER, uninstallKey, L"DisplayVersion", text);
      version = RemovalTool::ProductVersion(text);
    }
  }
  return version;
}

// Entries stay until the process ends. The source is not part of the key, so the first request for
// a key decides which source its object uses.
std::map<std::wstring, std::shared_ptr<ProductInfoImpl>> ProductInfoCache;
std::recursive_mutex ProductInfoCacheMutex;

} // namespace

namespace RemovalTool {

// Text that matches neither pattern as a whole, such as "12.1" or an empty string, leaves the
// numbers at their defaults. "12.1.3" sets Major, Minor and Build and leaves Revision alone. No
// exception gets out.
ProductVersion::ProductVersion(const std::wstring& text) {
  try {
    std::wistringstream in(text);
    wchar_t separator = 0;
    if (std::regex_match(text, FourPartVersionRegex))
      in >> Major >> separator >> Minor >> separator >> Build >> separator >> Revision;
    else if (std::regex_match(text, ThreePartVersionRegex))
      in >> Major >> separator >> Minor >> separator >> Build;
  } catch (...) {
  }
}

void ReplaceProgramFilesX86(std::wstring& path) {
  static const std::wstring from = L"Program Files (x86)";
  static const std::wstring to = L"Program Files";
  // Replaces each occurrence, turning "C:\Program Files (x86)\A" into "C:\Program Files\A". The
  // search resumes after the inserted text, and the comparison is case-sensitive.
  for (size_t pos = 0; (pos = path.find(from, pos)) != std::wstring::npos; pos += to.size())
    path.replace(pos, from.size(), to);
}

std::wstring ProductKindToKey(int kind) {
  for (const auto& entry : KindKeys) {
    if (entry.kind == kind)
      return entry.key;
  }
  return std::wstring();
}

std::shared_ptr<IProductInfo> GetProductInfo(const std::wstring& key, void* source) {
  // Held over both the lookup and the insertion, so two threads asking for the same new key get
  // the same object.
  std::lock_guard<std::recursive_mutex> lock(ProductInfoCacheMutex);
  const std::wstring lower = ToLowerAscii(key);
  auto found = ProductInfoCache.find(lower);
  if (found != ProductInfoCache.end())
    return found->second;
  auto info = std::make_shared<ProductInfoImpl>(lower, source);
  ProductInfoCache.emplace(lower, info);
  return info;
}

std::shared_ptr<IProductInfo> GetProductInfoByKind(int kind, void* source) {
  const std::wstring key = ProductKindToKey(kind);
  // A number without an entry in KindKeys gives a null pointer, which callers have to check for.
  if (key.empty())
    return nullptr;
  return GetProductInfo(key, source);
}

} // namespace RemovalTool
