#pragma once
// The markup the main window puts into its result list, built as one text.
#include "RemovalTool/ProductFinder.h"

#include <set>
#include <string>

// '&', '<', '>' and '"' as character references; everything else as it is.
std::wstring EscapeHtml(const std::wstring& text);

// One installed module: key, product code and version, each escaped.
std::wstring FoundProductRow(const std::vector<std::wstring>& row);
// The list after a search: the modules, then the paths and the keys under their headings
// (a heading only when its list has entries).
std::wstring SearchResultMarkup(const FoundProductList& products, const std::set<std::wstring>& paths,
                                const std::set<std::wstring>& keys);

std::wstring NotDeletedRow(const std::wstring& path, unsigned long code);
// The report after a removal with failures, in the map's order.
std::wstring NotDeletedMarkup(const FailureMap& failures);

// The error popup's message: the installer's text for the code (or "Installation error.")
// above "Code:" and the code.
std::wstring ErrorMessageText(unsigned long code);
