/*
 * Creates, fills, locks and deletes registry keys for tests. Each function that takes a path also
 * takes a registry view, so a test can reach the 32-bit and the 64-bit side separately.
 * RegistryKeyGuard clears its path in both views at the start and at the end, through a recursive
 * deletion that also gets past keys locked by DenyAll.
 */
#include "TestSupport/Registry.h"

#include <sddl.h>

#include <atomic>
#include <vector>

namespace TestSupport {

namespace {

bool SetSecurity(HKEY root, const std::wstring& path, REGSAM view, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  HKEY key = nullptr;
  bool done = false;
  // Asks only for the right to change the access list. Windows grants that to a key's owner even
  // when the list denies everything, which lets AllowAll undo DenyAll.
  if (RegOpenKeyExW(root, path.c_str(), 0, WRITE_DAC | view, &key) == ERROR_SUCCESS) {
    done = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  LocalFree(descriptor);
  return done;
}

} // namespace

// The process id keeps test processes running side by side apart, the counter separates calls
// within one. The hint Run in process 4711 gives Software\TessaryTest-Run-4711-0, then one ending
// in -1.
std::wstring UniqueKeyPath(const std::wstring& hint) {
  static std::atomic<unsigned> counter{0};
  return L"Software\\TessaryTest-" + hint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++);
}

bool CreateKey(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Creates the key and its missing parents first. The bytes are stored as they come, so a string
// type must bring its own terminator.
bool SetValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const std::string& bytes,
              REGSAM view) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
               REGSAM view) {
  // The size includes the terminator: "ab" is stored as 6 bytes.
  const std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
  return SetValue(root, path, name, REG_SZ, bytes, view);
}

bool SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value, REGSAM view) {
  return SetValue(root, path, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value), view);
}

std::vector<std::wstring> SubKeyNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    // A key name has at most 255 characters, plus the terminator. The call overwrites the length
    // with that of the name, so it is set anew each time.
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  return names;
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key);
  if (status == ERROR_SUCCESS)
    RegCloseKey(key);
  // A key that denies access does exist, and a test that used DenyAll needs to see it.
  return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

// Denies everyone full access; the P keeps permissions of the parent key from being inherited.
bool DenyAll(HKEY root, const std::wstring& path, REGSAM view) {
  return SetSecurity(root, path, view, L"D:P(D;;KA;;;WD)");
}

bool AllowAll(HKEY root, const std::wstring& path, REGSAM view) {
  return SetSecurity(root, path, view, L"D:(A;;KA;;;WD)");
}

void ForceDeleteTree(HKEY root, const std::wstring& path, REGSAM view) {
  // An empty path means the root key itself, and everything below it would be deleted.
  if (path.empty())
    return;
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key);
  if (status == ERROR_ACCESS_DENIED) {
    AllowAll(root, path, view);
    status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key);
  }
  if (status == ERROR_SUCCESS) {
    // All names are read before the first deletion, which would otherwise shift the indexes.
    // Subkeys go first because RegDeleteKeyExW refuses a key that still has some.
    const std::vector<std::wstring> names = SubKeyNames(key);
    RegCloseKey(key);
    for (const std::wstring& name : names)
      ForceDeleteTree(root, path + L"\\" + name, view);
  }
  RegDeleteKeyExW(root, path.c_str(), view, 0);
}

RegistryKeyGuard::RegistryKeyGuard(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) { Clear(); }

RegistryKeyGuard::~RegistryKeyGuard() { Clear(); }

// Under a redirected path the two views hold different keys. Where they share one, the second call
// finds nothing and does no harm.
void RegistryKeyGuard::Clear() {
  ForceDeleteTree(root_, path_, KEY_WOW64_64KEY);
  ForceDeleteTree(root_, path_, KEY_WOW64_32KEY);
}

} // namespace TestSupport
