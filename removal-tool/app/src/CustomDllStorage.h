#pragma once
// The application's page storage: the framework's resource storage behind a clean-up of
// the paths the engine asks for.
#include "GuiFramework/DllStorage.h"

namespace RemovalTool {

class CustomDllStorage : public GuiFramework::DllStorage {
public:
  explicit CustomDllStorage(HMODULE module) : DllStorage(module) {}

  // An empty pointer for an empty path.
  std::shared_ptr<GuiFramework::IStorageItem> Load(const std::wstring& path) override;

  // Separators to "/", lower case, no leading "/", the base URL taken out (except in
  // localization paths).
  static std::wstring NormalizePath(const std::wstring& path);
};

} // namespace RemovalTool
