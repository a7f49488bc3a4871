/*
 * Serves page bytes straight from a module's resources. Load normalises the path and builds an
 * item that finds, loads, locks and measures the resource; a failure there is logged and becomes
 * an empty item. Items point into the module's image, so the module must stay loaded while they
 * are in use.
 */
#include "GuiFramework/DllStorage.h"

#include <Log/Statement.h>
#include <WinCommon/Convert.h>

#include <boost/format.hpp>

#include <cwctype>
#include <stdexcept>

namespace GuiFramework {

namespace {

const wchar_t kResourceType[] = L"UI-DATA";

// Patterns take the name as %1% and the type as %2%, both in UTF-8 because the exception carries
// narrow text.
[[noreturn]] void ThrowResourceError(const char* pattern, const std::wstring& name) {
  const WinCommon::Utf16ToUtf8 utf8Name(name);
  const WinCommon::Utf16ToUtf8 utf8Type(kResourceType);
  throw std::runtime_error((boost::format(pattern) % utf8Name.ToString() % utf8Type.ToString()).str());
}

} // namespace

DllStorageItem::DllStorageItem(HMODULE module, const std::wstring& name) {
  LOG_TRACE(L"GuiFramework", L"load file: " << name);
  HRSRC resource = FindResourceW(module, name.c_str(), kResourceType);
  if (!resource)
    ThrowResourceError("The resource %1% %2% was not found", name);
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded)
    ThrowResourceError("Fail to load resource %1% %2% was not found", name);
  const void* bytes = LockResource(loaded);
  if (!bytes)
    ThrowResourceError("Fail to lock resource %1% %2% was not found", name);
  const DWORD bytesSize = SizeofResource(module, resource);
  // Size 0 counts as a failure, so an item built by this constructor has at least one byte.
  if (bytesSize == 0)
    ThrowResourceError("%1% %2% is bad", name);
  data = static_cast<const BYTE*>(bytes);
  size = bytesSize;
}

DllStorage::DllStorage(HMODULE module) : module(module) {}

// For example, "\Pages\Main.htm" becomes "pages/main.htm", while "//a" becomes "/a".
std::wstring DllStorage::NormalizeName(const std::wstring& path) {
  std::wstring name;
  name.reserve(path.size());
  std::size_t i = 0;
  if (!path.empty() && (path[0] == L'/' || path[0] == L'\\'))
    i = 1;
  for (; i < path.size(); ++i)
    name += path[i] == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(path[i]));
  return name;
}

std::shared_ptr<IStorageItem> DllStorage::Load(const std::wstring& path) {
  LOG_TRACE(L"GuiFramework", L"load file: " << path);
  const std::wstring name = NormalizeName(path);
  try {
    return std::shared_ptr<IStorageItem>(new DllStorageItem(module, name));
  } catch (const std::exception& e) {
    LOG_ERROR(L"GuiFramework", e.what());
  }
  return std::shared_ptr<IStorageItem>(new DllStorageItem());
}

} // namespace GuiFramework
