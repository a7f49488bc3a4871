#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "core/Url.h"
#include "core/Utf.h"
#include "css/StyleSheet.h"

namespace UiEngine::css {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Skips a string starting at s[i] (a quote); returns the index after it.
std::size_t SkipString(std::string_view s, std::size_t i) {
  char q = s[i++];
  while (i < s.size() && s[i] != q) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    if (s[i] == '\n') return i;  // an unclosed string ends at the line
    ++i;
  }
  return i < s.size() ? i + 1 : i;
}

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

// Calls at(i, c) for each character from s[i] on that is outside strings, until at returns
// true; the index it stopped at, or the end of the text.
template <class At>
std::size_t WalkOutsideStrings(std::string_view s, std::size_t i, At&& at) {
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
std::size_t FindTopLevel(std::string_view s, std::size_t i, std::string_view stops) {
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
std::size_t SkipBlock(std::string_view s, std::size_t open) {
  int depth = 0;
  std::size_t at = WalkOutsideStrings(s, open, [&](std::size_t, char c) {
    if (c == '{') ++depth;
    return c == '}' && --depth == 0;
  });
  return at < s.size() ? at + 1 : s.size();
}

// Splits at blanks (or `sep`) outside strings and parentheses.
std::vector<std::string_view> SplitTop(std::string_view s, char sep = ' ') {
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

std::string Unquote(std::string_view s) {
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

struct Context {
  const std::wstring* url;
  std::vector<std::wstring>* images;  // null: do not collect
};

// Collapses blanks and rewrites url(x) as url("absolute"); false for an unbalanced value.
bool NormalizeValue(std::string_view v, const Context& ctx, std::string& out, std::vector<std::wstring>* urls) {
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
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    if (c == '"' || c == '\'') {
      std::size_t e = SkipString(v, i);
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
      if (j >= v.size() || v[j] != ')') return false;
      std::string ref = Unquote(v.substr(argStart, argEnd - argStart));
      std::wstring abs = ResolveUrl(*ctx.url, Utf8ToUtf16(ref));
      out += "url(\"";
      std::string absUtf8 = Utf16ToUtf8(abs);
      for (char ch : absUtf8) {
        if (ch == '"' || ch == '\\') out.push_back('\\');
        out.push_back(ch);
      }
      out += "\")";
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

// ---- shorthands

bool IsNumberLike(std::string_view t) {
  if (t.empty()) return false;
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  bool digits = false;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) {
    digits = digits || t[i] != '.';
    ++i;
  }
  return digits;
}
bool IsLength(std::string_view t) {
  if (IsNumberLike(t)) return true;
  std::string l = LowerStr(t);
  return l.rfind("calc(", 0) == 0 || l == "auto";
}
bool IsPlainNumber(std::string_view t) {
  if (!IsNumberLike(t)) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
  return true;
}
bool IsBorderStyle(std::string_view t) {
  static const char* const styles[] = {"none",  "hidden", "dotted", "dashed", "solid",
                                       "double", "groove", "ridge",  "inset",  "outset"};
  for (const char* s : styles)
    if (EqualsNoCase(t, s)) return true;
  return false;
}
bool IsBorderWidth(std::string_view t) {
  return IsNumberLike(t) || EqualsNoCase(t, "thin") || EqualsNoCase(t, "medium") || EqualsNoCase(t, "thick") ||
         LowerStr(t).rfind("calc(", 0) == 0;
}

std::string Join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
  std::string r;
  for (std::size_t i = from; i < to && i < parts.size(); ++i) {
    if (!r.empty()) r.push_back(' ');
    r.append(parts[i]);
  }
  return r;
}

class Expander {
 public:
  Expander(std::vector<Declaration>& out, bool important) : out_(out), important_(important) {}

  void Set(Property p, std::string v) { out_.push_back(Declaration{p, std::move(v), important_}); }

  // margin/padding/inset/border-*-width...: one to four values, top right bottom left.
  bool Box(const std::vector<std::string_view>& t, Property top, Property right, Property bottom, Property left) {
    if (t.empty() || t.size() > 4) return false;
    std::string_view a = t[0], b = t.size() > 1 ? t[1] : a, c = t.size() > 2 ? t[2] : a,
                     d = t.size() > 3 ? t[3] : b;
    Set(top, std::string(a));
    Set(right, std::string(b));
    Set(bottom, std::string(c));
    Set(left, std::string(d));
    return true;
  }

  bool BorderSide(const std::vector<std::string_view>& t, Property w, Property s, Property c) {
    std::string width = "medium", style = "none", color = "currentcolor";
    bool haveW = false, haveS = false, haveC = false;
    for (std::string_view x : t) {
      if (!haveS && IsBorderStyle(x)) {
        style = LowerStr(x);
        haveS = true;
      } else if (!haveW && IsBorderWidth(x)) {
        width = std::string(x);
        haveW = true;
      } else if (!haveC) {
        color = std::string(x);
        haveC = true;
      } else {
        return false;
      }
    }
    if (t.empty()) return false;
    Set(w, width);
    Set(s, style);
    Set(c, color);
    return true;
  }

  bool Background(std::string_view v) {
    // Several layers: the last one carries the colour; the first one's image is shown.
    std::vector<std::string_view> layers = SplitTop(v, ',');
    if (layers.empty()) return false;
    std::string color = "transparent", image = "none", repeat = "repeat", position = "0% 0%", size = "auto";
    for (std::size_t L = 0; L < layers.size(); ++L) {
      std::vector<std::string_view> t = SplitTop(layers[L]);
      std::vector<std::string_view> pos, sz, rep;
      bool inSize = false;
      std::string layerImage;
      std::string layerColor;
      for (std::size_t i = 0; i < t.size(); ++i) {
        std::string_view x = t[i];
        std::string l = LowerStr(x);
        if (x == "/") {
          inSize = true;
          continue;
        }
        if (std::size_t slash = FindTopLevel(x, 0, "/"); slash != std::string_view::npos && x.size() > 1 &&
                                                         l.rfind("url(", 0) != 0 && l.find("gradient(") == std::string::npos) {
          std::string_view before = x.substr(0, slash), after = x.substr(slash + 1);
          if (!before.empty()) pos.push_back(before);
          inSize = true;
          if (!after.empty()) sz.push_back(after);
          continue;
        }
        if (l.rfind("url(", 0) == 0 || l.find("gradient(") != std::string::npos || l == "none") {
          layerImage = std::string(x);
        } else if (l == "repeat" || l == "no-repeat" || l == "repeat-x" || l == "repeat-y" || l == "space" ||
                   l == "round") {
          rep.push_back(x);
        } else if (l == "left" || l == "right" || l == "top" || l == "bottom" || l == "center" || IsNumberLike(x) ||
                   l == "auto" || l == "cover" || l == "contain") {
          (inSize ? sz : pos).push_back(x);
        } else if (l == "scroll" || l == "fixed" || l == "local" || l == "border-box" || l == "padding-box" ||
                   l == "content-box") {
          // attachment and boxes: not kept
        } else {
          if (L + 1 != layers.size() || !layerColor.empty()) return false;
          layerColor = std::string(x);
        }
      }
      if (L == 0) {
        if (!layerImage.empty()) image = layerImage;
        if (!rep.empty()) repeat = Join(rep, 0, rep.size());
        if (!pos.empty()) position = Join(pos, 0, pos.size());
        if (!sz.empty()) size = Join(sz, 0, sz.size());
      }
      if (L + 1 == layers.size() && !layerColor.empty()) color = layerColor;
    }
    Set(Property::BackgroundColor, color);
    Set(Property::BackgroundImage, image);
    Set(Property::BackgroundRepeat, repeat);
    Set(Property::BackgroundPosition, position);
    Set(Property::BackgroundSize, size);
    return true;
  }

  bool Font(std::string_view v) {
    std::vector<std::string_view> t = SplitTop(v);
    std::string style = "normal", weight = "normal";
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
      std::string l = LowerStr(t[i]);
      if (l == "normal") continue;
      if (l == "italic" || l == "oblique") {
        style = l;
      } else if (l == "bold" || l == "bolder" || l == "lighter" || (IsPlainNumber(l) && l.size() == 3)) {
        weight = l;
      } else if (l == "small-caps") {
        // variant: not kept
      } else {
        break;
      }
    }
    if (i >= t.size()) return false;
    std::string_view sizePart = t[i++];
    std::string size, lineHeight = "normal";
    std::size_t slash = sizePart.find('/');
    if (slash != std::string_view::npos) {
      size = std::string(sizePart.substr(0, slash));
      if (slash + 1 < sizePart.size())
        lineHeight = std::string(sizePart.substr(slash + 1));
      else if (i < t.size())
        lineHeight = std::string(t[i++]);
    } else {
      size = std::string(sizePart);
      if (i < t.size() && t[i].front() == '/') {
        lineHeight = t[i].size() > 1 ? std::string(t[i].substr(1)) : (i + 1 < t.size() ? std::string(t[++i]) : "");
        ++i;
      }
    }
    if (size.empty() || lineHeight.empty() || i >= t.size()) return false;
    Set(Property::FontStyle, style);
    Set(Property::FontWeight, weight);
    Set(Property::FontSize, size);
    Set(Property::LineHeight, lineHeight);
    // The family is the rest as written (commas and quotes kept).
    const char* familyStart = t[i].data();
    Set(Property::FontFamily, std::string(Trim(std::string_view(familyStart, v.data() + v.size() - familyStart))));
    return true;
  }

  bool Flex(const std::vector<std::string_view>& t) {
    if (t.size() == 1) {
      std::string l = LowerStr(t[0]);
      if (l == "none") return Three("0", "0", "auto");
      if (l == "auto") return Three("1", "1", "auto");
      if (IsPlainNumber(l)) return Three(l, "1", "0%");
      return Three("1", "1", std::string(t[0]));
    }
    if (t.size() == 2) {
      if (!IsPlainNumber(t[0])) return false;
      if (IsPlainNumber(t[1])) return Three(std::string(t[0]), std::string(t[1]), "0%");
      return Three(std::string(t[0]), "1", std::string(t[1]));
    }
    if (t.size() == 3 && IsPlainNumber(t[0]) && IsPlainNumber(t[1]))
      return Three(std::string(t[0]), std::string(t[1]), std::string(t[2]));
    return false;
  }

  bool Three(std::string g, std::string s, std::string b) {
    Set(Property::FlexGrow, std::move(g));
    Set(Property::FlexShrink, std::move(s));
    Set(Property::FlexBasis, std::move(b));
    return true;
  }

  bool FlexFlow(const std::vector<std::string_view>& t) {
    if (t.empty() || t.size() > 2) return false;
    for (std::string_view x : t) {
      std::string l = LowerStr(x);
      if (l == "row" || l == "row-reverse" || l == "column" || l == "column-reverse")
        Set(Property::FlexDirection, l);
      else if (l == "nowrap" || l == "wrap" || l == "wrap-reverse")
        Set(Property::FlexWrap, l);
      else
        return false;
    }
    return true;
  }

  bool Outline(const std::vector<std::string_view>& t) {
    return BorderSide(t, Property::OutlineWidth, Property::OutlineStyle, Property::OutlineColor);
  }

  // Every longhand of a shorthand gets the same keyword (inherit, initial).
  void All(std::initializer_list<Property> ps, const std::string& v) {
    for (Property p : ps) Set(p, v);
  }

 private:
  std::vector<Declaration>& out_;
  bool important_;
};

// Expands a declaration into longhands; false when unknown or invalid.
bool AddDeclaration(std::string_view name, const std::string& value, bool important, std::vector<Declaration>& out) {
  std::size_t before = out.size();
  Expander x(out, important);
  std::vector<std::string_view> t = SplitTop(value);
  std::string lv = LowerStr(value);
  bool keyword = lv == "inherit" || lv == "initial";
  using P = Property;
  auto box = [&](P a, P b, P c, P d) { return keyword ? (x.All({a, b, c, d}, lv), true) : x.Box(t, a, b, c, d); };
  auto side = [&](P w, P s, P c) { return keyword ? (x.All({w, s, c}, lv), true) : x.BorderSide(t, w, s, c); };
  bool ok = true;
  if (name == "margin") {
    ok = box(P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft);
  } else if (name == "padding") {
    ok = box(P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft);
  } else if (name == "inset") {
    ok = box(P::Top, P::Right, P::Bottom, P::Left);
  } else if (name == "border-width") {
    ok = box(P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth);
  } else if (name == "border-style") {
    ok = box(P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle);
  } else if (name == "border-color") {
    ok = box(P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor);
  } else if (name == "border-radius") {
    std::string_view v = value;
    if (std::size_t slash = FindTopLevel(v, 0, "/"); slash != std::string_view::npos) v = v.substr(0, slash);
    t = SplitTop(v);
    ok = box(P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius, P::BorderBottomLeftRadius);
  } else if (name == "border") {
    ok = side(P::BorderTopWidth, P::BorderTopStyle, P::BorderTopColor) &&
         side(P::BorderRightWidth, P::BorderRightStyle, P::BorderRightColor) &&
         side(P::BorderBottomWidth, P::BorderBottomStyle, P::BorderBottomColor) &&
         side(P::BorderLeftWidth, P::BorderLeftStyle, P::BorderLeftColor);
  } else if (name == "border-top") {
    ok = side(P::BorderTopWidth, P::BorderTopStyle, P::BorderTopColor);
  } else if (name == "border-right") {
    ok = side(P::BorderRightWidth, P::BorderRightStyle, P::BorderRightColor);
  } else if (name == "border-bottom") {
    ok = side(P::BorderBottomWidth, P::BorderBottomStyle, P::BorderBottomColor);
  } else if (name == "border-left") {
    ok = side(P::BorderLeftWidth, P::BorderLeftStyle, P::BorderLeftColor);
  } else if (name == "outline") {
    ok = keyword ? (x.All({P::OutlineWidth, P::OutlineStyle, P::OutlineColor}, lv), true) : x.Outline(t);
  } else if (name == "background") {
    ok = keyword ? (x.All({P::BackgroundColor, P::BackgroundImage, P::BackgroundRepeat, P::BackgroundPosition,
                           P::BackgroundSize},
                          lv),
                    true)
                 : x.Background(value);
  } else if (name == "font") {
    ok = keyword ? (x.All({P::FontStyle, P::FontWeight, P::FontSize, P::LineHeight, P::FontFamily}, lv), true)
                 : x.Font(value);
  } else if (name == "flex") {
    ok = keyword ? (x.All({P::FlexGrow, P::FlexShrink, P::FlexBasis}, lv), true) : x.Flex(t);
  } else if (name == "flex-flow") {
    ok = keyword ? (x.All({P::FlexDirection, P::FlexWrap}, lv), true) : x.FlexFlow(t);
  } else if (name == "overflow") {
    if (t.empty() || t.size() > 2) {
      ok = false;
    } else {
      x.Set(P::OverflowX, LowerStr(t[0]));
      x.Set(P::OverflowY, LowerStr(t.size() > 1 ? t[1] : t[0]));
    }
  } else if (name == "gap") {
    if (t.empty() || t.size() > 2) {
      ok = false;
    } else {
      x.Set(P::RowGap, std::string(t[0]));
      x.Set(P::ColumnGap, std::string(t.size() > 1 ? t[1] : t[0]));
    }
  } else if (auto p = PropertyFromName(name)) {
    x.Set(*p, value);
  } else {
    ok = false;
  }
  if (!ok) out.resize(before);
  return ok;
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
    std::size_t end = FindTopLevel(block, i, stops);
    if (end != std::string_view::npos && block[end] == '{') {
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
    if (std::size_t bang = raw.rfind('!'); bang != std::string_view::npos) {
      if (EqualsNoCase(Trim(raw.substr(bang + 1)), "important")) {
        important = true;
        raw = Trim(raw.substr(0, bang));
      }
    }
    if (name.empty() || raw.empty()) return;
    std::vector<std::wstring> urls;
    if (!NormalizeValue(raw, ctx, value, &urls)) return;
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
      if (NormalizeValue(v, ctx, normalized, &urls)) face.sources = std::move(urls);
    }
  });
  if (!face.family.empty() && !face.sources.empty()) sheet.fontFaces.push_back(std::move(face));
}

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
  std::string_view s = text;
  Context ctx{&url, &sheet->images};
  std::size_t i = 0;
  bool rulesSeen = false;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    char c = s[i];
    if (c == '}' || c == ';') {
      ++i;
      continue;
    }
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
    std::size_t bodyEnd = after > open + 1 && s[after - 1] == '}' ? after - 1 : after;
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
  sheet->images = std::move(unique);
  return sheet;
}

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
