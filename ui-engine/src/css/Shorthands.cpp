// Shorthands expanded into their longhands (margin, border, background, font, flex...).
#include "css/Shorthands.h"

#include "css/CssSyntax.h"

namespace UiEngine::css {
namespace {

// Looks only at the start: an optional sign, then digits and dots with at least one digit. What
// follows is not checked, so "10px" and "-.5em" pass while "." and "+px" do not.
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
// Also demands that nothing follows the number: "1.5" passes, "1.5px" and "50%" do not. Flex uses
// this to tell factors from a basis, Font to recognise numeric weights.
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

// Appends the longhands of one declaration to the caller's vector, all with the same important
// flag. A method may already have appended some when it returns false; AddDeclaration then cuts
// them off, so callers must not use the output of a failed call.
class Expander {
 public:
  Expander(std::vector<Declaration>& out, bool important) : out_(out), important_(important) {}

  void Set(Property p, std::string v) { out_.push_back(Declaration{p, std::move(v), important_}); }

  // margin/padding/inset/border-*-width...: one to four values, top right bottom left.
  bool Box(const std::vector<std::string_view>& t, Property top, Property right, Property bottom, Property left) {
    if (t.empty() || t.size() > 4) return false;
    // A missing right or bottom copies the top, a missing left copies the right: "1px 2px 3px"
    // becomes 1px, 2px, 3px, 2px. The values themselves are not checked.
    std::string_view a = t[0], b = t.size() > 1 ? t[1] : a, c = t.size() > 2 ? t[2] : a,
                     d = t.size() > 3 ? t[3] : b;
    Set(top, std::string(a));
    Set(right, std::string(b));
    Set(bottom, std::string(c));
    Set(left, std::string(d));
    return true;
  }

  // The words may come in any order. Parts not given are still written with their defaults, so
  // "border-top: solid" also resets the width to medium and the colour to currentcolor.
  bool BorderSide(const std::vector<std::string_view>& t, Property w, Property s, Property c) {
    std::string width = "medium", style = "none", color = "currentcolor";
    bool haveW = false, haveS = false, haveC = false;
    for (std::string_view x : t) {
      // Colour comes last because it has no test of its own: it takes the first word that neither
      // style nor width claims. In "red blue" the second word finds no free place and the
      // declaration fails.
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
    // An empty value is refused here rather than treated as a reset to the defaults below.
    if (layers.empty()) return false;
    // All five longhands are set at the end, so "background: red" also clears an image set by an
    // earlier declaration.
    std::string color = "transparent", image = "none", repeat = "repeat", position = "0% 0%", size = "auto";
    for (std::size_t L = 0; L < layers.size(); ++L) {
      // Every layer is parsed in full, though little is kept from the later ones, so an error in
      // any of them rejects the whole value.
      std::vector<std::string_view> t = SplitTop(layers[L]);
      std::vector<std::string_view> pos, sz, rep;
      bool inSize = false;
      std::string layerImage;
      std::string layerColor;
      for (std::size_t i = 0; i < t.size(); ++i) {
        std::string_view x = t[i];
        std::string l = LowerStr(x);
        // A slash standing alone, as in "0 0 / cover", sends the lengths and keywords after it to
        // the size instead of the position.
        if (x == "/") {
          inSize = true;
          continue;
        }
        // Handles a slash attached to a word: "center/cover" gives position center and size cover,
        // and either half may be empty, as in "/cover" or "center/". Images are excluded because a
        // slash inside url(...) belongs to the address.
        if (std::size_t slash = FindTopLevel(x, 0, "/"); slash != std::string_view::npos && x.size() > 1 &&
                                                         l.rfind("url(", 0) != 0 && l.find("gradient(") == std::string::npos) {
          std::string_view before = x.substr(0, slash), after = x.substr(slash + 1);
          if (!before.empty()) pos.push_back(before);
          inSize = true;
          if (!after.empty()) sz.push_back(after);
          continue;
        }
        // The lower-case copy serves only for comparing; the image is stored from x, since an
        // address may depend on case.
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
          // A word nothing else claimed is taken as the colour, which only the last layer may
          // have, and only once: "none, red" is accepted, "red, none" is not.
          if (L + 1 != layers.size() || !layerColor.empty()) return false;
          layerColor = std::string(x);
        }
      }
      // With a single layer, both this block and the colour line below apply to it.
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

  // Reads style and weight words in any order until one is not recognised; that word must be the
  // size, and a family must follow. Style, weight and line height fall back to normal when not
  // given, so the shorthand resets them.
  bool Font(std::string_view v) {
    std::vector<std::string_view> t = SplitTop(v);
    std::string style = "normal", weight = "normal";
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
      std::string l = LowerStr(t[i]);
      // "normal" may stand for any of the leading parts, and their defaults are already normal, so
      // it needs no storing.
      if (l == "normal") continue;
      if (l == "italic" || l == "oblique") {
        // A weight must be a bare number of three characters, such as 700. "16px" has a unit,
        // fails the test and ends the loop as the size.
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
    // The line height may be written "12px/1.5", "12px/ 1.5", "12px /1.5" or "12px / 1.5". The
    // first branch takes the two forms with the slash attached to the size, the second the other
    // two.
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
        // For "12px / 1.5 serif", i stands on "/"; the pre-increment moves it to "1.5" and the
        // next line to "serif". A slash with nothing after it gives an empty line height, which is
        // rejected below.
        lineHeight = t[i].size() > 1 ? std::string(t[i].substr(1)) : (i + 1 < t.size() ? std::string(t[++i]) : "");
        ++i;
      }
    }
    // i must still point at a word here, because the family is read from it.
    if (size.empty() || lineHeight.empty() || i >= t.size()) return false;
    Set(Property::FontStyle, style);
    Set(Property::FontWeight, weight);
    Set(Property::FontSize, size);
    Set(Property::LineHeight, lineHeight);
    // The family is the rest as written (commas and quotes kept).
    const char* familyStart = t[i].data();
    // The pointer arithmetic needs t[i] to be a view into the buffer of v, not into a copy. For
    // 12px "My Font", serif it yields "My Font", serif, with the quotes.
    Set(Property::FontFamily, std::string(Trim(std::string_view(familyStart, v.data() + v.size() - familyStart))));
    return true;
  }

  // One value: "2" becomes 2 1 0%, "100px" becomes 1 1 100px. Two values: "2 3" becomes 2 3 0%, "2
  // 100px" becomes 2 1 100px. With three the order is fixed as grow, shrink, basis, and the first
  // two must be bare numbers. No value at all ends in false.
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

  // Returns true so that Flex can hand the result straight back.
  bool Three(std::string g, std::string s, std::string b) {
    Set(Property::FlexGrow, std::move(g));
    Set(Property::FlexShrink, std::move(s));
    Set(Property::FlexBasis, std::move(b));
    return true;
  }

  // The two words may come in either order. With "row bogus" the direction is already appended
  // when the second word fails, and AddDeclaration removes it again.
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

}  // namespace

// Picks the expansion by name; names are compared exactly, so shorthands must arrive in lower
// case. Any other name is looked up as a longhand.
bool AddDeclaration(std::string_view name, const std::string& value, bool important, std::vector<Declaration>& out) {
  // The size on entry marks the point to return to on failure; declarations the caller already had
  // stay.
  std::size_t before = out.size();
  Expander x(out, important);
  std::vector<std::string_view> t = SplitTop(value);
  std::string lv = LowerStr(value);
  // Counts only when it is the whole value; "1px inherit" goes through normal parsing.
  bool keyword = lv == "inherit" || lv == "initial";
  using P = Property;
  // All returns nothing, so the comma expression supplies the true. The lambdas capture t by
  // reference, which lets border-radius replace the words before calling box.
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
    // Keeps only the radii before the slash: "10px / 5px" is read as "10px". Box then fills the
    // corners clockwise from top left, so a missing bottom left copies top right.
    std::string_view v = value;
    if (std::size_t slash = FindTopLevel(v, 0, "/"); slash != std::string_view::npos) v = v.substr(0, slash);
    t = SplitTop(v);
    ok = box(P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius, P::BorderBottomLeftRadius);
  } else if (name == "border") {
    // Each side parses the same words, so an invalid value already fails at the top side and the
    // && skips the rest.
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
    // Background and Font get the raw value instead of t: one splits at commas first, the other
    // keeps the family as written.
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
      // One value serves both axes. "inherit" and "initial" need no branch of their own, as a
      // single word is copied to both anyway; the same holds for gap.
      x.Set(P::OverflowX, LowerStr(t[0]));
      x.Set(P::OverflowY, LowerStr(t.size() > 1 ? t[1] : t[0]));
    }
  } else if (name == "gap") {
    if (t.empty() || t.size() > 2) {
      ok = false;
    } else {
      // The row gap comes first: "10px 20px" sets rows to 10px and columns to 20px.
      x.Set(P::RowGap, std::string(t[0]));
      x.Set(P::ColumnGap, std::string(t.size() > 1 ? t[1] : t[0]));
    }
  } else if (auto p = PropertyFromName(name)) {
    // A longhand's value is stored as written, with no check that it suits the property.
    x.Set(*p, value);
  } else {
    ok = false;
  }
  // Drops whatever a failed expansion appended, which keeps the promise that false leaves out
  // unchanged.
  if (!ok) out.resize(before);
  return ok;
}

}  // namespace UiEngine::css
