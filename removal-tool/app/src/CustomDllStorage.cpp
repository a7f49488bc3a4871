/*
 * Rewrites each path the engine asks for into one lower-case form with forward slashes before the
 * base storage looks it up, so that different spellings of a path lead to the same lookup.
 */
#include "CustomDllStorage.h"

#include "Log/Statement.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>

#include <locale>

namespace RemovalTool {

std::wstring CustomDllStorage::NormalizePath(const std::wstring& path) {
  std::wstring cleaned = path;
  // Doubled backslashes go first: the single replacement alone would turn each pair into two
  // slashes.
  boost::replace_all(cleaned, L"\\\\", L"/");
  boost::replace_all(cleaned, L"\\", L"/");
  const std::locale locale;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  for (wchar_t& c : cleaned)
    c = ctype.tolower(c);
  const std::wstring::size_type first = cleaned.find_first_not_of(L'/');
  cleaned.erase(0, first == std::wstring::npos ? cleaned.size() : first);
  if (cleaned.find(L"localization/") == std::wstring::npos) {
    boost::erase_all(cleaned, L"app://base/.");
    boost::erase_all(cleaned, L"app://base/");
  }
  return cleaned;
}

std::shared_ptr<GuiFramework::IStorageItem> CustomDllStorage::Load(const std::wstring& path) {
  if (path.empty())
    return nullptr;
  LOG_TRACE(L"GuiFramework", L"load file: " << path);
  return DllStorage::Load(NormalizePath(path));
}

} // namespace RemovalTool
