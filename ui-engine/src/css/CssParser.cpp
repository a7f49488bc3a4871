/*
 * Reads CSS text into a StyleSheet, or a bare declaration list into declarations, dropping what it
 * can't read and going on behind it. The text is first made valid UTF-8 and freed of comments, so
 * the later steps meet neither bad bytes nor comments. ParseStyleSheet then walks the top level,
 * cuts out each block and hands it to the reader for its kind. Declarations pass through
 * NormalizeValue, which makes URLs absolute, before AddDeclaration stores them. The URLs of
 * accepted values gather in the sheet's image list through Context.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "core/Url.h"
#include "core/Utf.h"
#include "css/CssSyntax.h"
#include "css/Shorthands.h"
#include "css/StyleSheet.h"

namespace UiEngine::css {
namespace {

std::string StripComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      std::size_t e = SkipString(s, i);
      out.append(s.data() + i, e - i);
      i = e;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
      out.push_back(' ');
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Holds pointers and owns nothing: the URL and the list must outlive the parse that uses them.
struct Context {
  const std::wstring* url;
  std::vector<std::wstring>* images;  // null: do not collect
};

// Collapses blanks and rewrites url(x) as url("absolute"); false for an unbalanced value.
bool NormalizeValue(std::string_view v, const Context& ctx, std::string& out, std::vector<std::wstring>* urls) {
  // `out` is filled along the way, so after a false return it holds a partial value that the
  // caller must not use.
  out.clear();
  std::size_t i = 0;
  int depth = 0;
  bool space = false;
  while (i < v.size()) {
    char c = v[i];
    if (IsSpace(c)) {
      space = true;
      ++i;
      continue;
    }
    // A blank is written just before the next character, and not at the start, so runs shrink to
    // one and blanks at either end vanish.
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    if (c == '"' || c == '\'') {
      std::size_t e = SkipString(v, i);
      // `e == i + 1` catches a lone quote at the end of the value, where v[e - 1] is the opening
      // quote itself and would pass for the closing one.
      if (e > v.size() || v[e - 1] != c || e == i + 1) return false;
      out.append(v.data() + i, e - i);
      i = e;
      continue;
    }
    if ((c == 'u' || c == 'U') && v.size() - i >= 4 && EqualsNoCase(v.substr(i, 4), "url(")) {
      std::size_t j = i + 4;
      while (j < v.size() && IsSpace(v[j])) ++j;
      std::size_t argStart = j, argEnd;
      if (j < v.size() && (v[j] == '"' || v[j] == '\'')) {
        j = SkipString(v, j);
        argEnd = j;
        while (j < v.size() && IsSpace(v[j])) ++j;
      } else {
        while (j < v.size() && v[j] != ')') ++j;
        argEnd = j;
      }
      // Also rejects anything but blanks between a quoted argument and its ')'.
      if (j >= v.size() || v[j] != ')') return false;
      std::string ref = Unquote(v.substr(argStart, argEnd - argStart));
      std::wstring abs = ResolveUrl(*ctx.url, Utf8ToUtf16(ref));
      out += "url(\"";
      std::string absUtf8 = Utf16ToUtf8(abs);
      // The URL goes back between double quotes, so a quote or backslash in it has to be escaped
      // or the string would end early or change.
      for (char ch : absUtf8) {
        if (ch == '"' || ch == '\\') out.push_back('\\');
        out.push_back(ch);
      }
      out += "\")";
      // An empty reference stays in the value as url("") but gives nothing to load.
      if (urls && !abs.empty()) urls->push_back(abs);
      i = j + 1;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    if (c == '{' || c == '}') return false;
    out.push_back(c);
    ++i;
  }
  return depth == 0;
}

// What a nested block in a declaration list is: skipped with the text that leads to it (a
// rule's body), or part of the declaration it stands in (@font-face).
enum class NestedBlocks { Skip, InValue };

// Calls f(name, value) for each "name: value" of a declaration list, the name lowercased and
// both trimmed; a declaration without a colon is passed over.
template <class F>
void ForEachDeclaration(std::string_view block, NestedBlocks nested, F&& f) {
  std::string_view stops = nested == NestedBlocks::Skip ? ";{" : ";";
  std::size_t i = 0;
  while (i < block.size()) {
    // A ';' inside brackets or a string does not end the declaration, so url(data:a;b) stays in
    // one piece.
    std::size_t end = FindTopLevel(block, i, stops);
    if (end != std::string_view::npos && block[end] == '{') {
      // The text before the brace is dropped with the block: in "a{b:c} color:red" reading resumes
      // at " color:red".
      i = SkipBlock(block, end);
      continue;
    }
    if (end == std::string_view::npos) end = block.size();
    std::string_view decl = block.substr(i, end - i);
    i = end + 1;
    std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    f(LowerStr(Trim(decl.substr(0, colon))), Trim(decl.substr(colon + 1)));
  }
}

void ParseDeclarations(std::string_view block, const Context& ctx, std::vector<Declaration>& out) {
  std::string value;
  ForEachDeclaration(block, NestedBlocks::Skip, [&](const std::string& name, std::string_view raw) {
    bool important = false;
    // "red ! Important" gives "red" with the flag set, while any other word after the last '!'
    // stays in the value.
    if (std::size_t bang = raw.rfind('!'); bang != std::string_view::npos) {
      if (EqualsNoCase(Trim(raw.substr(bang + 1)), "important")) {
        important = true;
        raw = Trim(raw.substr(0, bang));
      }
    }
    if (name.empty() || raw.empty()) return;
    std::vector<std::wstring> urls;
    if (!NormalizeValue(raw, ctx, value, &urls)) return;
    // Leaving here when AddDeclaration returns false keeps the URLs of a refused value out of the
    // image list.
    if (!AddDeclaration(name, value, important, out)) return;
    if (ctx.images)
      for (auto& u : urls) ctx.images->push_back(std::move(u));
  });
}

void ParseFontFace(std::string_view block, const std::wstring& url, StyleSheet& sheet) {
  FontFaceRule face;
  ForEachDeclaration(block, NestedBlocks::InValue, [&](const std::string& name, std::string_view v) {
    if (name == "font-family") {
      face.family = Utf8ToUtf16(Unquote(v));
    } else if (name == "font-weight") {
      face.weight = LowerStr(v);
    } else if (name == "font-style") {
      face.style = LowerStr(v);
    } else if (name == "src") {
      std::string normalized;
      Context ctx{&url, nullptr};
      std::vector<std::wstring> urls;
      // Keeps just the url() entries, in written order. A later src replaces an earlier one,
      // unless its value fails to normalize.
      if (NormalizeValue(v, ctx, normalized, &urls)) face.sources = std::move(urls);
    }
  });
  // A face without a family or without a URL is dropped.
  if (!face.family.empty() && !face.sources.empty()) sheet.fontFaces.push_back(std::move(face));
}

// `prelude` is the text between "@import" and its ';'. Whatever follows the URL in it is ignored.
void ParseImport(std::string_view prelude, const std::wstring& url, StyleSheet& sheet) {
  prelude = Trim(prelude);
  std::string target;
  if (prelude.size() > 4 && EqualsNoCase(prelude.substr(0, 4), "url(")) {
    std::size_t close = prelude.find(')');
    if (close == std::string_view::npos) return;
    target = Unquote(prelude.substr(4, close - 4));
  } else if (!prelude.empty() && (prelude.front() == '"' || prelude.front() == '\'')) {
    std::size_t e = SkipString(prelude, 0);
    target = Unquote(prelude.substr(0, e));
  } else {
    return;
  }
  std::wstring abs = ResolveUrl(url, Utf8ToUtf16(target));
  if (!abs.empty()) sheet.imports.push_back(std::move(abs));
}

}  // namespace

std::shared_ptr<StyleSheet> ParseStyleSheet(std::string_view textIn, const std::wstring& url, Origin origin) {
  auto sheet = std::make_shared<StyleSheet>();
  sheet->url = url;
  sheet->origin = origin;
  std::string clean;
  AppendSanitizedUtf8(textIn, clean);
  std::string text = StripComments(clean);
  // `s` and the pieces cut from it are views of `text`, which must stay unchanged for the whole
  // loop.
  std::string_view s = text;
  Context ctx{&url, &sheet->images};
  std::size_t i = 0;
  bool rulesSeen = false;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    char c = s[i];
    // Stray closers between rules are stepped over one at a time, so they don't become part of the
    // next selector.
    if (c == '}' || c == ';') {
      ++i;
      continue;
    }
    // Just the marker is skipped; the text between "<!--" and "-->" is parsed as CSS.
    if (c == '<' && s.compare(i, 4, "<!--") == 0) {
      i += 4;
      continue;
    }
    if (c == '-' && s.compare(i, 3, "-->") == 0) {
      i += 3;
      continue;
    }
    if (c == '@') {
      std::size_t j = i + 1;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-')) ++j;
      std::string name = LowerStr(s.substr(i + 1, j - i - 1));
      std::size_t stop = FindTopLevel(s, j, ";{");
      if (stop == std::string_view::npos) break;
      if (s[stop] == ';') {
        // @import is only valid before the rules.
        if (name == "import" && !rulesSeen) ParseImport(s.substr(j, stop - j), url, *sheet);
        i = stop + 1;
        continue;
      }
      std::size_t after = SkipBlock(s, stop);
      if (name == "font-face") {
        std::size_t bodyEnd = after > stop + 1 && s[after - 1] == '}' ? after - 1 : after;
        ParseFontFace(s.substr(stop + 1, bodyEnd - stop - 1), url, *sheet);
      }
      // @media and every other block at-rule: skipped whole.
      i = after;
      continue;
    }
    std::size_t open = FindTopLevel(s, i, "{");
    if (open == std::string_view::npos) break;  // a prelude without a block: dropped
    std::size_t after = SkipBlock(s, open);
    // SkipBlock returns the index behind the '}', or the end of the text for an unclosed block,
    // which has no brace to cut off. For "p{color:red}" open is 1, after 12 and bodyEnd 11,
    // leaving "color:red".
    std::size_t bodyEnd = after > open + 1 && s[after - 1] == '}' ? after - 1 : after;
    // Set before the selectors are read, so a rule dropped for a bad selector still ends the place
    // for imports.
    rulesSeen = true;
    std::optional<SelectorList> selectors = ParseSelectorList(Trim(s.substr(i, open - i)));
    if (selectors) {
      StyleRule rule;
      rule.selectors = std::move(*selectors);
      ParseDeclarations(s.substr(open + 1, bodyEnd - open - 1), ctx, rule.declarations);
      if (!rule.declarations.empty()) sheet->rules.push_back(std::move(rule));
    }
    i = after;
  }
  // Each image once, in order of first use.
  std::vector<std::wstring> unique;
  std::unordered_set<std::wstring_view> seen;  // views of sheet->images, which stays as it is meanwhile
  seen.reserve(sheet->images.size());
  for (const std::wstring& u : sheet->images)
    if (seen.insert(u).second) unique.push_back(u);
  // This destroys the strings that `seen` views, so `seen` must not be searched afterwards.
  sheet->images = std::move(unique);
  return sheet;
}

// Runs the same cleaning and declaration steps as a sheet's rules. URLs in the values become
// absolute against `baseUrl`, but with a null image list they are not collected.
std::vector<Declaration> ParseDeclarationList(std::string_view text, const std::wstring& baseUrl) {
  std::vector<Declaration> out;
  std::string clean;
  AppendSanitizedUtf8(text, clean);
  std::string stripped = StripComments(clean);
  Context ctx{&baseUrl, nullptr};
  ParseDeclarations(stripped, ctx, out);
  return out;
}

}  // namespace UiEngine::css
