// Time of a search as the data it walks grows, beside a bare walk of the same registry keys
// and folders with the raw Windows calls. Run through scripts/bench, in a prefix of its own.
//
//   engine-search-bench.exe [--scales 1,10,100] [--runs N]
//
// Per scale s it plants s times the base amount of unrelated data: values and subkeys in the
// four scan keys (both roots), subkeys under the generation's registry keys, and files in the
// walked folders (the install folder and a settings folder). It prints, per scale, the
// median search time, the median bare-walk time and their ratio, then the top items of the
// profile of one more search (taken apart from the timed ones, which run without it).
#include "RemovalTool/ProductFinder.h"
#include "RemovalTool/ProductInfo.h"
#include "RemovalTool/Registry.h"
#include "RemovalTool/Versioner.h"
#include "TestSupport/Packages.h"
#include "TestSupport/Registry.h"

#include "../src/detail/Profile.h"

#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const unsigned BaseValues = 200;  // per scan key and root
const unsigned BaseKeys = 20;     // subkeys per scan key and per generation key
const unsigned BaseFiles = 200;   // per walked folder

const wchar_t* const ScanKeys[] = {
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\UFH\\SHC",
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders",
};

std::wstring ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

void SetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
  }
}

void CreateKey(HKEY root, const std::wstring& key) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == ERROR_SUCCESS)
    RegCloseKey(k);
}

// Adds data up to 'scale' times the base amount (what earlier scales planted stays).
void Plant(unsigned scale, unsigned planted, const std::vector<std::wstring>& folders) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const wchar_t* scanKey : ScanKeys) {
      for (unsigned i = planted * BaseValues; i < scale * BaseValues; ++i) {
        const std::wstring name = L"C:\\Unrelated\\Program " + std::to_wstring(i) + L"\\tool.exe";
        const std::wstring text = L"D:\\Documents\\Folder " + std::to_wstring(i);
        SetValue(root, scanKey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      }
      for (unsigned i = planted * BaseKeys; i < scale * BaseKeys; ++i)
        CreateKey(root, std::wstring(scanKey) + L"\\Unrelated " + std::to_wstring(i));
    }
  }
  // The generation's own keys, walked with all their subkeys.
  for (unsigned i = planted * BaseKeys; i < scale * BaseKeys; ++i) {
    CreateKey(HKEY_CURRENT_USER, L"Software\\Tessary Kaleon 12\\Settings\\Entry " + std::to_wstring(i));
    CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Halverond\\Tessary Kaleon 12\\Cache\\Entry " + std::to_wstring(i));
  }
  for (const std::wstring& folder : folders) {
    for (unsigned i = planted * BaseFiles; i < scale * BaseFiles; ++i) {
      const std::wstring sub = folder + L"\\data " + std::to_wstring(i / 50);
      CreateDirectoryW(sub.c_str(), nullptr);
      std::ofstream(std::filesystem::path(sub + L"\\file " + std::to_wstring(i) + L".bin")) << "x";
    }
  }
}

// The same work with the raw calls: the related product of every upgrade code, every value of
// the scan keys with its data, every subkey below the generation's keys, every entry below
// the walked folders.
void WalkKey(HKEY root, const std::wstring& path, REGSAM view, unsigned& count) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return;
  const std::vector<std::wstring> children = TestSupport::SubKeyNames(key);
  RegCloseKey(key);
  for (const std::wstring& child : children) {
    ++count;
    WalkKey(root, path + L"\\" + child, view, count);
  }
}

void WalkValues(HKEY root, const std::wstring& path, REGSAM view, unsigned& count) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return;
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    const LONG r = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, nullptr, data.data(), &dataLength);
    if (r == ERROR_NO_MORE_ITEMS)
      break;
    ++count;
  }
  RegCloseKey(key);
}

void WalkFolder(const std::wstring& folder, unsigned& count) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0)
      continue;
    ++count;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      WalkFolder(folder + L"\\" + data.cFileName, count);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// With a profile, the time of each of its parts under the same labels as the search's.
unsigned BareWalk(const std::vector<std::wstring>& folders, const std::set<std::wstring>& generationKeys,
                  const std::vector<std::wstring>& upgradeCodes,
                  std::map<std::string, RemovalTool::Detail::ProfileEntry>* profile = nullptr) {
  unsigned count = 0;
  auto part = [profile](const char* label, const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    if (profile) {
      auto& entry = (*profile)[label];
      entry.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      ++entry.calls;
    }
  };
  // The installer's related products, once per upgrade code.
  part("installer: related product", [&] {
    for (const std::wstring& code : upgradeCodes) {
      wchar_t product[39] = {};
      if (MsiEnumRelatedProductsW(code.c_str(), 0, 0, product) == ERROR_SUCCESS)
        ++count;
    }
  });
  part("registry: scan-key values", [&] {
    const std::vector<REGSAM> views = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    for (REGSAM view : views) {
      for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const wchar_t* scanKey : ScanKeys)
          WalkValues(root, scanKey, view, count);
      }
    }
  });
  part("registry: the generation's keys", [&] {
    for (const std::wstring& key : generationKeys) {
      for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
        WalkKey(root, key, 0, count);
    }
  });
  part("file system: walks of the found entries", [&] {
    for (const std::wstring& folder : folders)
      WalkFolder(folder, count);
  });
  return count;
}

// The labels that took the most time in one profiled search, with their calls, and the time of
// the bare walk's parts under the same labels.
void PrintProfile(double searchMs, size_t top, const std::function<void(std::map<std::string, RemovalTool::Detail::ProfileEntry>&)>& bare) {
  RemovalTool::Detail::TakeProfile();
  RemovalTool::Detail::EnableProfile(true);
  RemovalTool::ProductFinder finder(nullptr, [](const std::wstring&) {}, [](bool, FailureMap&) {});
  finder.Search();
  RemovalTool::Detail::EnableProfile(false);
  const auto profile = RemovalTool::Detail::TakeProfile();
  std::vector<std::pair<std::string, RemovalTool::Detail::ProfileEntry>> items(profile.begin(), profile.end());
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a.second.milliseconds > b.second.milliseconds; });
  if (items.size() > top)
    items.resize(top);
  std::map<std::string, RemovalTool::Detail::ProfileEntry> bareParts;
  bare(bareParts);
  std::printf("         %-46s %13s %6s %14s %13s\n", "profile of one search", "time", "share", "calls", "bare walk");
  for (const auto& item : items) {
    const auto barePart = bareParts.find(item.first);
    char bareText[32] = "";
    if (barePart != bareParts.end())
      std::snprintf(bareText, sizeof bareText, "%10.1f ms", barePart->second.milliseconds);
    std::printf("         %-46s %10.1f ms %5.0f%% %8lu calls %13s\n", item.first.c_str(), item.second.milliseconds,
                100.0 * item.second.milliseconds / searchMs, item.second.calls, bareText);
  }
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

double TimeMs(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<unsigned> ParseScales(const wchar_t* text) {
  std::vector<unsigned> scales;
  for (const wchar_t* p = text; *p;) {
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(p, &end, 10);
    if (end == p)
      break;
    scales.push_back(static_cast<unsigned>(value));
    p = *end == L',' ? end + 1 : end;
  }
  return scales;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<unsigned> scales{1, 10, 100};
  unsigned runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--scales") == 0)
      scales = ParseScales(argv[i + 1]);
    else if (std::wcscmp(argv[i], L"--runs") == 0)
      runs = static_cast<unsigned>(std::wcstoul(argv[i + 1], nullptr, 10));
  }
  if (scales.empty() || runs == 0) {
    std::fprintf(stderr, "usage: engine-search-bench [--scales 1,10,100] [--runs N]\n");
    return 2;
  }

  const unsigned long installed = TestSupport::InstallPackage(TestSupport::Packages::StartupX64);
  if (installed != 0) {
    std::fprintf(stderr, "installing the main product failed: %lu\n", installed);
    return 1;
  }
  const std::wstring installFolder = TestSupport::Packages::StartupX64.installFolder;
  const std::wstring settings = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Tessary\\UserManagement";
  CreateDirectoryW((ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Tessary").c_str(), nullptr);
  CreateDirectoryW(settings.c_str(), nullptr);
  const std::vector<std::wstring> folders{std::filesystem::path(installFolder).parent_path().wstring(), settings};
  RemovalTool::Versioner12 versioner(L"Tessary Kaleon 12", nullptr);
  std::set<std::wstring> generationKeys = versioner.RegistryKeys();
  generationKeys.insert(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessary Kaleon 12");
  std::vector<std::wstring> upgradeCodes;
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17}) {
    if (auto module = RemovalTool::GetProductInfoByKind(kind, nullptr)) {
      for (const std::wstring& code : {module->UpgradeCodeX64(), module->UpgradeCodeX86()}) {
        if (!code.empty())
          upgradeCodes.push_back(code);
      }
    }
  }

  std::printf("%8s %12s %12s %8s %10s %10s\n", "scale", "search ms", "bare ms", "ratio", "paths", "keys");
  unsigned planted = 0;
  double firstSearch = 0, lastSearch = 0, firstBare = 0, lastBare = 0;
  unsigned firstScale = 0, lastScale = 0;
  for (unsigned scale : scales) {
    if (scale > planted) {
      Plant(scale, planted, folders);
      planted = scale;
      // Written out now: the server's periodic save of what was planted would stall the runs.
      RegFlushKey(HKEY_LOCAL_MACHINE);
      RegFlushKey(HKEY_CURRENT_USER);
    }
    std::vector<double> search, bare;
    size_t paths = 0, keys = 0;
    // Untimed first: the installer's and the registry's first calls after the planting wait for
    // services that went idle meanwhile, which neither walk is about.
    {
      RemovalTool::ProductFinder warmUp(nullptr, [](const std::wstring&) {}, [](bool, FailureMap&) {});
      warmUp.Search();
      BareWalk(folders, generationKeys, upgradeCodes);
    }
    for (unsigned run = 0; run < runs; ++run) {
      RemovalTool::ProductFinder finder(nullptr, [](const std::wstring&) {}, [](bool, FailureMap&) {});
      search.push_back(TimeMs([&] { finder.Search(); }));
      std::set<std::wstring> found;
      finder.GetFoundPaths(found);
      paths = found.size();
      finder.GetFoundRegistryKeys(found);
      keys = found.size();
      bare.push_back(TimeMs([&] { BareWalk(folders, generationKeys, upgradeCodes); }));
    }
    const double s = Median(search), b = Median(bare);
    if (firstSearch == 0) {
      firstSearch = s;
      firstBare = b;
      firstScale = scale;
    }
    lastSearch = s;
    lastBare = b;
    lastScale = scale;
    std::printf("%8u %12.1f %12.1f %8.2f %10zu %10zu\n", scale, s, b, s / b, paths, keys);
    PrintProfile(s, 10, [&](std::map<std::string, RemovalTool::Detail::ProfileEntry>& parts) {
      BareWalk(folders, generationKeys, upgradeCodes, &parts);
    });
  }
  if (lastScale > firstScale)
    std::printf("search time grew %.1f times, the bare walk's %.1f times, for %u times the data\n",
                lastSearch / firstSearch, lastBare / firstBare, lastScale / firstScale);
  return 0;
}
