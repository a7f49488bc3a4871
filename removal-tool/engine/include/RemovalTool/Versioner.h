#pragma once
// The traces one product generation leaves beyond what the product table describes.
#include <map>
#include <set>
#include <string>

namespace RemovalTool {

struct IVersioner {
  virtual std::map<std::wstring, std::wstring> Services() = 0;
  virtual std::set<std::wstring> ServiceNames() = 0;
  virtual std::set<std::wstring> RegistryKeys() = 0;
  virtual std::set<std::wstring> Files(const std::set<int>& kinds) = 0;
  virtual std::set<std::wstring> Shortcuts(const std::set<int>& kinds) = 0;
  virtual std::set<std::wstring> Folders(const std::set<int>& kinds) = 0;
  // Folders that hold the generation's traces among its files and nothing else of it: the
  // removal takes them when it leaves them empty.
  virtual std::set<std::wstring> ParentFolders() = 0;

protected:
  ~IVersioner() = default;
};

class Versioner12 : public IVersioner {
public:
  Versioner12(const std::wstring& generationName, void* source);

  std::map<std::wstring, std::wstring> Services() override;
  std::set<std::wstring> ServiceNames() override;
  std::set<std::wstring> RegistryKeys() override;
  std::set<std::wstring> Files(const std::set<int>& kinds) override;
  std::set<std::wstring> Shortcuts(const std::set<int>& kinds) override;
  std::set<std::wstring> Folders(const std::set<int>& kinds) override;
  std::set<std::wstring> ParentFolders() override;

private:
  std::wstring generationName_;
  void* source_;
};

// "Halverond" / "Tessary"; empty for a non-null source.
std::wstring GetCompanyName(void* source);
std::wstring GetProductFamilyName(void* source);

// Suffixes of the folders that hold the .NET settings of the generation's programs.
extern const wchar_t* const SettingsHashes[6];

} // namespace RemovalTool
