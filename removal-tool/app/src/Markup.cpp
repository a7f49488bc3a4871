/*
 * Builds the HTML fragments for the result list and the error popup as plain strings, without
 * touching the page. Product texts, paths and registry keys pass through EscapeHtml on their way
 * into a row, so characters such as "<" in them show as text.
 */
#include "Markup.h"

#include "MsiErrorText.h"

#include <boost/format.hpp>

std::wstring EscapeHtml(const std::wstring& text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  // A single pass, so the ampersands it writes are not escaped again: a<b&c becomes a&lt;b&amp;c.
  // Apostrophes stay as they are, so the result does not suit an attribute in single quotes.
  for (wchar_t c : text) {
    switch (c) {
    case L'&': escaped += L"&amp;"; break;
    case L'<': escaped += L"&lt;"; break;
    case L'>': escaped += L"&gt;"; break;
    case L'"': escaped += L"&quot;"; break;
    default: escaped += c; break;
    }
  }
  return escaped;
}

// The row is read by position: name, product code, version.
std::wstring FoundProductRow(const std::vector<std::wstring>& row) {
  // The finder always gives three texts; a shorter row shows what it has.
  const auto at = [&row](std::size_t i) { return i < row.size() ? EscapeHtml(row[i]) : std::wstring(); };
  return L"<p><span>" + at(0) + L" found:" + L"</span>" + L"<span>" + L"product code:" + L"</span>" + at(1) + L" " +
         L"<span>" + L"version" + L"</span> " + at(2) + L"</p>";
}

namespace {

std::wstring PathRow(const std::wstring& path) {
  return (boost::wformat(L"<p class=\"path\">%1%</p>") % EscapeHtml(path)).str();
}

} // namespace

// Gives an empty string when nothing was found, which the controller tests before appending.
// Headings appear only above non-empty sets, whose entries come out sorted and without duplicates.
std::wstring SearchResultMarkup(const FoundProductList& products, const std::set<std::wstring>& paths,
                                const std::set<std::wstring>& keys) {
  std::wstring markup;
  for (const auto& row : products)
    markup += FoundProductRow(row);
  if (!paths.empty()) {
    markup += L"<p>" + std::wstring(L"Files and folders found:") + L"</p>";
    for (const auto& path : paths)
      markup += PathRow(path);
  }
  if (!keys.empty()) {
    markup += L"<p>" + std::wstring(L"Registry keys found:") + L"</p>";
    for (const auto& key : keys)
      markup += PathRow(key);
  }
  return markup;
}

std::wstring NotDeletedRow(const std::wstring& path, unsigned long code) {
  static const std::wstring pattern = std::wstring(L"<p><span class=\"path\">%1%.</span> <span class=\"error-code\">") +
                                      L"Error code:" + L" %2%.</span></p>";
  // The path is an argument and not part of the pattern, so a percent sign in it is not read as a
  // placeholder.
  return (boost::wformat(pattern) % EscapeHtml(path) % code).str();
}

std::wstring NotDeletedMarkup(const FailureMap& failures) {
  // The heading is written even for an empty map; the controller calls this only when there are
  // failures.
  std::wstring markup = L"<p>" + std::wstring(L"Files which have not been deleted:") + L"</p>";
  for (const auto& failure : failures)
    markup += NotDeletedRow(failure.first, failure.second);
  return markup;
}

std::wstring ErrorMessageText(unsigned long code) {
  // An empty installer text selects the general wording: code 1603 then gives "Installation
  // error.<br>Code: 1603"; otherwise the installer's text takes the place of the first sentence.
  const std::wstring installerText = GetMsiErrorText(code);
  std::wstring message = installerText.empty() ? L"Installation error.<br>Code:" : installerText + L"<br>" + L"Code:";
  message += L" ";
  message += std::to_wstring(code);
  return message;
}
