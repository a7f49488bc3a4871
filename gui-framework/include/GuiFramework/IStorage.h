#pragma once
// Page storage: the bytes of pages, style sheets, images and fonts by relative path.
#include <windows.h>

#include <memory>
#include <string>

namespace GuiFramework {

struct IStorageItem {
  virtual UINT32 Size() = 0;
  virtual const BYTE* Data() = 0;
  virtual ~IStorageItem() = default;
};

struct IStorage {
  virtual std::shared_ptr<IStorageItem> Load(const std::wstring& path) = 0;
  virtual ~IStorage() = default;
};

} // namespace GuiFramework
