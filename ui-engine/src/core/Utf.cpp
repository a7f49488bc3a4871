/*
 * Converts between UTF-8, UTF-16 and single code points, putting U+FFFD in place of what is
 * malformed. DecodeOne is the one reader of multi-byte UTF-8, and both the conversion to UTF-16
 * and the sanitizer step through their input with it, handling ASCII themselves first. In the
 * other direction Utf16ToUtf8 pairs surrogates and leaves the encoding, and the replacing of lone
 * ones, to AppendCodePointUtf8.
 */
#include "core/Utf.h"

namespace UiEngine {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one sequence at s[i]; advances i past it (one byte for an invalid one).
std::uint32_t DecodeOne(std::string_view s, std::size_t& i) {
  // Reads s[i] unchecked, so i must be below s.size(). E2 82 AC runs as 0x2, then 0x82, then
  // 0x20AC.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t need;
  std::uint32_t cp, min;
  if (b0 < 0xC2 || b0 > 0xF4) {  // continuation bytes, overlong leads, beyond U+10FFFF
    ++i;
    return kReplacement;
  }
  if ((b0 & 0xE0) == 0xC0) {
    // `min` is the smallest code point that needs this length; a smaller result is an overlong
    // form.
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
      // Valid continuation bytes go with their broken lead, and the byte that broke the sequence
      // is left for the next call: E2 82 41 gives one U+FFFD, then 'A'.
      i = j > i + 1 ? j : i + 1;
      return kReplacement;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  i = j;
  // i is already past the whole sequence here, so E0 80 80, an overlong zero, costs one U+FFFD and
  // not three.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

}  // namespace

void AppendCodePointUtf16(std::uint32_t cp, std::wstring& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else {
    cp -= 0x10000;
    // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten,
    // 0x200, give DE00.
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendCodePointUtf8(std::uint32_t cp, std::string& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf8AsUtf16(std::string_view s, std::wstring& out) {
  if (s.empty()) return;
  // Never more UTF-16 units than bytes: one resize, written through, then cut to size.
  const std::size_t at = out.size();
  out.resize(at + s.size());
  wchar_t* const first = &out[0];
  wchar_t* w = first + at;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      *w++ = static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    std::uint32_t cp = DecodeOne(s, i);
    if (cp < 0x10000) {
      *w++ = static_cast<wchar_t>(cp);
    } else {
      cp -= 0x10000;
      *w++ = static_cast<wchar_t>(0xD800 + (cp >> 10));
      *w++ = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  // Counted from `first`, not from `at`, so the text that was in `out` before the call is kept.
  out.resize(static_cast<std::size_t>(w - first));
}

std::wstring Utf8ToUtf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  AppendUtf8AsUtf16(utf8, out);
  return out;
}

// `s` must not view `out`, whose buffer may move while it grows. Valid sequences are copied byte
// for byte, not encoded again.
void AppendSanitizedUtf8(std::string_view s, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
    if (j > i) {
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    std::size_t start = i;
    std::uint32_t cp = DecodeOne(s, i);
    // DecodeOne returns U+FFFD for bad bytes and for a real U+FFFD alike; the three source bytes
    // tell them apart.
    if (cp == kReplacement && !(i - start == 3 && s.compare(start, 3, "\xEF\xBF\xBD") == 0))
      AppendCodePointUtf8(kReplacement, out);
    else
      out.append(s.data() + start, i - start);
  }
}

std::string Utf16ToUtf8(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(s[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
      std::uint32_t d = static_cast<std::uint16_t>(s[i + 1]);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra ++i then steps over the
        // low half.
        AppendCodePointUtf8(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00), out);
        ++i;
        continue;
      }
    }
    AppendCodePointUtf8(c, out);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

}  // namespace UiEngine
