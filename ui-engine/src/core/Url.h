// URLs of a page's resources: resolved against the page's or style sheet's URL with dot
// segments removed, so that one resource has one URL however the page spells it.
#pragma once

#include <string>
#include <string_view>

namespace UiEngine {

// `ref` resolved against the absolute URL `base`: backslashes read as slashes, the
// fragment dropped, "." and ".." segments removed ("app://base/a/../b.css" ->
// "app://base/b.css"; ".." never climbs above the root). Empty for an empty ref.
std::wstring ResolveUrl(std::wstring_view base, std::wstring_view ref);

// Case-insensitive prefix test for ASCII letters.
bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix);

}  // namespace UiEngine
