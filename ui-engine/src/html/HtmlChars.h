// The bytes of HTML text as the tokenizer reads them: ASCII classes, the search for one
// byte, the scan of a text run, and character references decoded into UTF-16.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace UiEngine::html {

inline bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first c in [p, end), or end. A plain loop: the C library's memchr is a call into
// another module, which costs more than the few bytes it usually looks at here.
inline const char* FindByte(const char* p, const char* end, char c) {
  while (p < end && *p != c) ++p;
  return p;
}

// What a text run has to look at, per byte: '<' ends it, '&' may start a reference and a
// byte beyond ASCII must be decoded.
enum : unsigned char { kTextLt = 1, kTextAmp = 2, kTextHigh = 4 };

struct TextClasses {
  unsigned char of[256] = {};
  constexpr TextClasses() {
    of[static_cast<unsigned char>('<')] = kTextLt;
    of[static_cast<unsigned char>('&')] = kTextAmp;
    for (int c = 0x80; c < 0x100; ++c) of[c] = kTextHigh;
  }
};
constexpr TextClasses kTextClasses;

// True when one of the four bytes at p is '<', '&' or beyond ASCII (now and then also for
// other bytes: the caller then looks at each).
inline bool MaybeSpecial4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  const std::uint32_t lt = v ^ 0x3C3C3C3Cu, amp = v ^ 0x26262626u;
  return (((lt - 0x01010101u) & ~lt) | ((amp - 0x01010101u) & ~amp) | v) & 0x80808080u;
}

// The end of the text run at p (the next '<', or end); `seen` collects kTextAmp and kTextHigh.
inline const char* ScanText(const char* p, const char* end, unsigned& seen) {
  for (;;) {
    while (end - p >= 4 && !MaybeSpecial4(p)) p += 4;
    const char* stop = end - p >= 4 ? p + 4 : end;
    for (; p < stop; ++p) {
      unsigned c = kTextClasses.of[static_cast<unsigned char>(*p)];
      if (c == kTextLt) return p;
      seen |= c;
    }
    if (p == end) return p;
  }
}

// s with its character references decoded, appended to out (an '&' that starts none stays).
void AppendDecodedUtf16(std::string_view s, std::wstring& out);

}  // namespace UiEngine::html
