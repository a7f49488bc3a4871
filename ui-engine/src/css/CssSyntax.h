// The sheet parser's readers of CSS text: blanks, ASCII case, strings, and the search, skip
// and split at the top level (outside strings and brackets) that rules, declarations and
// shorthands are read with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace UiEngine::css {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline std::string LowerStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Skips a string starting at s[i] (a quote); returns the index after it.
inline std::size_t SkipString(std::string_view s, std::size_t i) {
  char q = s[i++];
  while (i < s.size() && s[i] != q) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    if (s[i] == '\n') return i;  // an unclosed string ends at the line
    ++i;
  }
  return i < s.size() ? i + 1 : i;
}

// Calls at(i, c) for each character from s[i] on that is outside strings, until at returns
// true; the index it stopped at, or the end of the text.
template <class At>
inline std::size_t WalkOutsideStrings(std::string_view s, std::size_t i, At&& at) {
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      i = SkipString(s, i);
      continue;
    }
    if (at(i, c)) return i;
    ++i;
  }
  return s.size();
}

// Index of the first of `stops` at nesting depth 0 (outside strings, (), []), or npos.
inline std::size_t FindTopLevel(std::string_view s, std::size_t i, std::string_view stops) {
  int depth = 0;
  std::size_t at = WalkOutsideStrings(s, i, [&](std::size_t, char c) {
    if (depth == 0 && stops.find(c) != std::string_view::npos) return true;
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    return false;
  });
  return at < s.size() ? at : std::string_view::npos;
}

// Index after the '}' matching the '{' at s[open] (end of text when unmatched).
inline std::size_t SkipBlock(std::string_view s, std::size_t open) {
  int depth = 0;
  std::size_t at = WalkOutsideStrings(s, open, [&](std::size_t, char c) {
    if (c == '{') ++depth;
    return c == '}' && --depth == 0;
  });
  return at < s.size() ? at + 1 : s.size();
}

// Splits at blanks (or `sep`) outside strings and parentheses.
inline std::vector<std::string_view> SplitTop(std::string_view s, char sep = ' ') {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  int depth = 0;
  auto flush = [&](std::size_t end) {
    std::string_view t = Trim(s.substr(start, end - start));
    if (!t.empty()) out.push_back(t);
  };
  WalkOutsideStrings(s, 0, [&](std::size_t i, char c) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (depth == 0 && (sep == ' ' ? IsSpace(c) : c == sep)) {
      flush(i);
      start = i + 1;
    }
    return false;
  });
  flush(s.size());
  return out;
}

inline std::string Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace UiEngine::css
