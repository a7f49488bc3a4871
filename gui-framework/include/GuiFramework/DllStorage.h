#pragma once
// Page storage over the "UI-DATA" resources of one module.
#include "GuiFramework/IStorage.h"

namespace GuiFramework {

// One resource inside the loaded module image; the bytes are not owned.
class DllStorageItem : public IStorageItem {
public:
  // The empty item: no data, size 0.
  DllStorageItem() = default;
  // Looks the resource up; throws std::runtime_error when it cannot be served.
  DllStorageItem(HMODULE module, const std::wstring& name);

  UINT32 Size() override { return size; }
  const BYTE* Data() override { return data; }

private:
  const BYTE* data = nullptr;
  UINT32 size = 0;
};

class DllStorage : public IStorage {
public:
  explicit DllStorage(HMODULE module);

  // Never an empty pointer: an empty item when the resource cannot be served.
  std::shared_ptr<IStorageItem> Load(const std::wstring& path) override;

  // One leading separator dropped, backslashes to "/", letters lower-cased.
  static std::wstring NormalizeName(const std::wstring& path);

protected:
  HMODULE module;
};

} // namespace GuiFramework
