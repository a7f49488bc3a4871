// UTF-8 <-> UTF-16 for the engine's own use: invalid input is replaced (U+FFFD), never
// refused, so that a page with bad bytes still loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace UiEngine {

// Appends the UTF-16 form of utf8 to out.
void AppendUtf8AsUtf16(std::string_view utf8, std::wstring& out);
std::wstring Utf8ToUtf16(std::string_view utf8);

// Appends valid UTF-8 (each invalid sequence becomes U+FFFD).
void AppendSanitizedUtf8(std::string_view utf8, std::string& out);

void AppendCodePointUtf8(std::uint32_t cp, std::string& out);
void AppendCodePointUtf16(std::uint32_t cp, std::wstring& out);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::wstring_view utf16);

}  // namespace UiEngine
