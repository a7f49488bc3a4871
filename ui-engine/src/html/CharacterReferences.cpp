// Character references: &name; for the few names pages use, &#N; and &#xN;.
#include <cctype>

#include "core/Utf.h"
#include "html/HtmlChars.h"
#include "html/HtmlParser.h"

namespace UiEngine::html {
namespace {

struct NamedReference {
  std::string_view name;
  std::uint32_t cp;
};
constexpr NamedReference kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
                                     {"nbsp", 0xA0}};

// A reference at s[i] == '&': its code point and length, or 0 when it is not one.
std::size_t MatchReference(std::string_view s, std::size_t i, std::uint32_t& cp) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    std::size_t start = j;
    std::uint64_t v = 0;
    while (j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) != 0 : IsAsciiDigit(s[j]))) {
      char c = s[j];
      unsigned d = IsAsciiDigit(c) ? unsigned(c - '0') : unsigned(Lower(c) - 'a' + 10);
      if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + d;
      ++j;
    }
    if (j == start) return 0;
    if (j < s.size() && s[j] == ';') ++j;
    cp = (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? 0xFFFD : static_cast<std::uint32_t>(v);
    return j - i;
  }
  std::size_t start = j;
  while (j < s.size() && j - start < 16 && (IsAsciiAlpha(s[j]) || IsAsciiDigit(s[j]))) ++j;
  if (j == start || j >= s.size() || s[j] != ';') return 0;
  std::string_view name = s.substr(start, j - start);
  for (const auto& r : kNamed)
    if (r.name == name) {
      cp = r.cp;
      return j + 1 - i;
    }
  return 0;
}

// s with its character references decoded, into out: the text between them through
// appendText, each reference's code point through appendCodePoint; an '&' that starts no
// reference stays as it is.
template <class Out, class AppendText, class AppendCodePoint>
void DecodeReferences(std::string_view s, Out& out, AppendText appendText, AppendCodePoint appendCodePoint) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t end = static_cast<std::size_t>(FindByte(s.data() + i, s.data() + s.size(), '&') - s.data());
    appendText(s.substr(i, end - i), out);
    i = end;
    if (i >= s.size()) break;
    std::uint32_t cp;
    if (std::size_t n = MatchReference(s, i, cp)) {
      appendCodePoint(cp, out);
      i += n;
    } else {
      out.push_back('&');
      ++i;
    }
  }
}

}  // namespace

void AppendDecodedUtf16(std::string_view s, std::wstring& out) {
  DecodeReferences(
      s, out, [](std::string_view text, std::wstring& o) { AppendUtf8AsUtf16(text, o); },
      [](std::uint32_t cp, std::wstring& o) { AppendCodePointUtf16(cp, o); });
}

std::string DecodeReferencesUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  DecodeReferences(
      s, out, [](std::string_view text, std::string& o) { AppendSanitizedUtf8(text, o); },
      [](std::uint32_t cp, std::string& o) { AppendCodePointUtf8(cp, o); });
  return out;
}

}  // namespace UiEngine::html
