#include "style/ComputedStyle.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::style {

const ComputedStyle& InitialStyle() {
  static const ComputedStyle initial = [] {
    ComputedStyle s;
    s.font.families = {L"Segoe UI", L"Roboto", L"sans-serif"};
    s.font.sizePx = 16;
    return s;
  }();
  return initial;
}

namespace {

using P = Property;

// The keyword of a value text, lower-case.
std::string Key(const SpecifiedValue* v) { return v ? Lower(Trim(v->text)) : std::string(); }

template <class E, std::size_t N>
bool Keyword(const std::string& text, const std::pair<const char*, E> (&table)[N], E& out) {
  for (const auto& entry : table)
    if (text == entry.first) {
      out = entry.second;
      return true;
    }
  return false;
}

std::wstring Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return Widen(s);
}

float BorderWidthValue(const std::string& text, const UnitContext& u) {
  if (text == "thin") return std::max(1.0f, std::round(u.dipScale));
  if (text == "medium") return std::round(3 * u.dipScale);
  if (text == "thick") return std::round(5 * u.dipScale);
  auto l = ParseLength(text, u, false, false);
  if (!l) return 0;
  float w = std::max(0.0f, l->value);
  // Thin borders stay at least one device pixel, like every other engine draws them.
  if (w > 0 && w < 1) w = 1;
  return w;
}

BorderStyle BorderStyleValue(const std::string& text) {
  if (text == "solid" || text == "double" || text == "groove" || text == "ridge" || text == "inset" ||
      text == "outset")
    return BorderStyle::Solid;
  if (text == "dashed") return BorderStyle::Dashed;
  if (text == "dotted") return BorderStyle::Dotted;
  return BorderStyle::None;
}

int FontWeightValue(const std::string& text, int parentWeight) {
  if (text == "normal") return 400;
  if (text == "bold") return 700;
  if (text == "bolder") return parentWeight < 400 ? 400 : parentWeight < 600 ? 700 : 900;
  if (text == "lighter") return parentWeight < 600 ? 100 : parentWeight < 800 ? 400 : 700;
  if (auto n = ParseNumber(text)) return std::clamp(static_cast<int>(std::lround(*n)), 1, 1000);
  return parentWeight;
}

std::optional<float> FontSizeValue(const std::string& text, float parentSize, const UnitContext& u) {
  static const std::pair<const char*, float> keywords[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24}, {"xx-large", 32}};
  for (const auto& k : keywords)
    if (text == k.first) return k.second * u.dipScale;
  if (text == "larger") return parentSize * 1.2f;
  if (text == "smaller") return parentSize / 1.2f;
  UnitContext parentUnits = u;
  parentUnits.fontSize = parentSize;  // em in font-size means the parent's size
  auto l = ParseLength(text, parentUnits, true, false);
  if (!l) return std::nullopt;
  float v = l->IsPercent() ? parentSize * l->value / 100.0f : l->value;
  return std::max(0.0f, v);
}

std::vector<std::wstring> FontFamilies(const std::string& text) {
  std::vector<std::wstring> out;
  for (auto part : SplitCommas(text)) {
    std::wstring name = Unquote(part);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

Cursor CursorValue(const std::string& text) {
  static const std::pair<const char*, Cursor> table[] = {
      {"auto", Cursor::Auto},           {"default", Cursor::Default},   {"pointer", Cursor::Pointer},
      {"hand", Cursor::Pointer},        {"text", Cursor::Text},         {"move", Cursor::Move},
      {"not-allowed", Cursor::NotAllowed}, {"no-drop", Cursor::NotAllowed}, {"wait", Cursor::Wait},
      {"progress", Cursor::Progress},   {"crosshair", Cursor::Crosshair}, {"help", Cursor::Help},
      {"ew-resize", Cursor::EwResize},  {"e-resize", Cursor::EwResize}, {"w-resize", Cursor::EwResize},
      {"col-resize", Cursor::EwResize}, {"ns-resize", Cursor::NsResize}, {"n-resize", Cursor::NsResize},
      {"s-resize", Cursor::NsResize},   {"row-resize", Cursor::NsResize}, {"nesw-resize", Cursor::NeswResize},
      {"nwse-resize", Cursor::NwseResize}};
  // A url() list ends in a keyword: take the last one we know.
  Cursor c = Cursor::Auto;
  for (auto part : SplitCommas(text)) {
    Cursor k;
    if (Keyword(Lower(part), table, k)) c = k;
  }
  return c;
}

std::vector<ShadowSpec> ShadowValue(const std::string& text, const UnitContext& u, Color current) {
  std::vector<ShadowSpec> out;
  if (text == "none") return out;
  for (auto layer : SplitCommas(text)) {
    ShadowSpec s;
    s.color = Color::Argb(0x40, 0, 0, 0);
    std::vector<float> lengths;
    bool bad = false;
    for (auto word : SplitValue(layer)) {
      if (EqualsNoCase(word, "inset")) {
        s.inset = true;
      } else if (auto l = ParseLength(word, u, false, false)) {
        lengths.push_back(l->value);
      } else if (auto c = ParseColor(word, current)) {
        s.color = *c;
      } else {
        bad = true;
      }
    }
    if (bad || lengths.size() < 2) continue;
    s.offsetX = lengths[0];
    s.offsetY = lengths[1];
    if (lengths.size() > 2) s.blur = std::clamp(lengths[2], 0.0f, kMaxShadowBlur);
    if (lengths.size() > 3) s.spread = std::clamp(lengths[3], -kMaxShadowSpread, kMaxShadowSpread);
    out.push_back(s);
  }
  return out;
}

void BackgroundPositionValue(const std::string& text, const UnitContext& u, ComputedStyle& cs) {
  auto words = SplitValue(text);
  if (words.empty()) return;
  Length x = Length::Percent(50), y = Length::Percent(50);
  bool xEnd = false, yEnd = false, xSet = false, ySet = false;
  for (std::size_t i = 0; i < words.size();) {
    std::string w = Lower(words[i++]);
    std::optional<Length> offset;
    auto takeOffset = [&] {
      if (i < words.size())
        if (auto l = ParseLength(words[i], u, true, false)) {
          offset = *l;
          ++i;
        }
    };
    if (w == "left" || w == "right") {
      takeOffset();
      xSet = true;
      if (w == "left") x = offset ? *offset : Length::Percent(0);
      else if (offset) { x = *offset; xEnd = true; }
      else x = Length::Percent(100);
    } else if (w == "top" || w == "bottom") {
      takeOffset();
      ySet = true;
      if (w == "top") y = offset ? *offset : Length::Percent(0);
      else if (offset) { y = *offset; yEnd = true; }
      else y = Length::Percent(100);
    } else if (w == "center") {
      if (!xSet) { x = Length::Percent(50); xSet = true; }
      else { y = Length::Percent(50); ySet = true; }
    } else if (auto l = ParseLength(w, u, true, false)) {
      if (!xSet) { x = *l; xSet = true; }
      else { y = *l; ySet = true; }
    } else {
      return;
    }
  }
  cs.backgroundPositionX = x;
  cs.backgroundPositionY = y;
  cs.backgroundPositionXEnd = xEnd;
  cs.backgroundPositionYEnd = yEnd;
}

FlexAlign AlignValue(const std::string& text, FlexAlign fallback) {
  static const std::pair<const char*, FlexAlign> table[] = {
      {"auto", FlexAlign::Auto},         {"stretch", FlexAlign::Stretch},   {"normal", FlexAlign::Stretch},
      {"flex-start", FlexAlign::FlexStart}, {"start", FlexAlign::FlexStart}, {"self-start", FlexAlign::FlexStart},
      {"flex-end", FlexAlign::FlexEnd},  {"end", FlexAlign::FlexEnd},       {"self-end", FlexAlign::FlexEnd},
      {"center", FlexAlign::Center},     {"baseline", FlexAlign::Baseline}, {"first baseline", FlexAlign::Baseline}};
  FlexAlign a;
  return Keyword(text, table, a) ? a : fallback;
}

}  // namespace

std::shared_ptr<const ComputedStyle> ComputeStyle(const SpecifiedStyle& sp, const ComputedStyle* parent,
                                                  const UnitContext& context) {
  auto out = std::make_shared<ComputedStyle>(InitialStyle());
  ComputedStyle& cs = *out;
  const ComputedStyle& base = parent ? *parent : InitialStyle();

  // Inherited properties start as the parent's.
  if (parent) {
    cs.color = parent->color;
    cs.visibility = parent->visibility;
    cs.font = parent->font;
    cs.lineHeightNormal = parent->lineHeightNormal;
    cs.lineHeightPx = parent->lineHeightPx;
    cs.lineHeightFactor = parent->lineHeightFactor;
    cs.textAlign = parent->textAlign;
    cs.textTransform = parent->textTransform;
    cs.whiteSpace = parent->whiteSpace;
    cs.letterSpacing = parent->letterSpacing;
    cs.cursor = parent->cursor;
    cs.scrollbarColorAuto = parent->scrollbarColorAuto;
    cs.scrollbarThumb = parent->scrollbarThumb;
    cs.scrollbarTrack = parent->scrollbarTrack;
  }

  // A property's own value text; null when the element takes the parent's value (or the
  // initial one) for it. "inherit" copies the parent's computed value where it is read.
  auto own = [&](P p) -> const SpecifiedValue* {
    const SpecifiedValue* v = sp.Get(p);
    if (!v || v->inherited) return nullptr;
    return v;
  };
  auto isKeyword = [](const SpecifiedValue* v, const char* k) { return v && EqualsNoCase(Trim(v->text), k); };

  UnitContext u = context;

  // Font size first: em of every other property is measured with it.
  if (const SpecifiedValue* v = own(P::FontSize)) {
    if (isKeyword(v, "initial")) cs.font.sizePx = InitialStyle().font.sizePx * context.dipScale;
    else if (!isKeyword(v, "inherit"))
      if (auto size = FontSizeValue(Key(v), base.font.sizePx, context)) cs.font.sizePx = *size;
  } else if (!parent) {
    cs.font.sizePx = InitialStyle().font.sizePx * context.dipScale;
  }
  u.fontSize = cs.font.sizePx;

  if (const SpecifiedValue* v = own(P::FontFamily)) {
    if (!isKeyword(v, "inherit")) {
      auto families = FontFamilies(isKeyword(v, "initial") ? std::string("sans-serif") : std::string(Trim(v->text)));
      if (!families.empty()) cs.font.families = families;
    }
  }
  if (const SpecifiedValue* v = own(P::FontWeight))
    if (!isKeyword(v, "inherit")) cs.font.weight = isKeyword(v, "initial") ? 400 : FontWeightValue(Key(v), base.font.weight);
  if (const SpecifiedValue* v = own(P::FontStyle)) {
    std::string k = Key(v);
    if (k != "inherit") cs.font.style = (k == "italic" || k.rfind("oblique", 0) == 0) ? FontStyle::Italic : FontStyle::Normal;
  }

  // Line height: a unitless factor follows each element's own font size.
  if (const SpecifiedValue* v = own(P::LineHeight)) {
    std::string k = Key(v);
    if (k == "normal" || k == "initial") {
      cs.lineHeightNormal = true;
      cs.lineHeightFactor = 0;
    } else if (k != "inherit") {
      if (auto n = ParseNumber(k)) {
        cs.lineHeightNormal = false;
        cs.lineHeightFactor = std::max(0.0f, *n);
      } else if (auto l = ParseLength(k, u, true, false)) {
        cs.lineHeightNormal = false;
        cs.lineHeightFactor = 0;
        cs.lineHeightPx = std::max(0.0f, l->IsPercent() ? l->value * cs.font.sizePx / 100.0f : l->value);
      }
    }
  }
  if (!cs.lineHeightNormal && cs.lineHeightFactor > 0) cs.lineHeightPx = cs.lineHeightFactor * cs.font.sizePx;

  if (const SpecifiedValue* v = own(P::Color)) {
    std::string k = Key(v);
    if (k == "initial") cs.color = InitialStyle().color;
    else if (k != "inherit")
      if (auto c = ParseColor(v->text, base.color)) cs.color = *c;
  }

  // The rest: a helper per kind of value. `inherit` takes the parent's field.
  auto length = [&](P p, Length& field, const Length& parentField, bool allowPercent, bool allowAuto) {
    const SpecifiedValue* v = own(p);
    if (!v) return;
    std::string k = Key(v);
    if (k == "inherit") { field = parentField; return; }
    if (k == "initial") return;
    if (auto l = ParseLength(k, u, allowPercent, allowAuto)) field = *l;
  };
  auto keyword = [&](P p, auto& field, const auto& parentField, const auto& table) {
    const SpecifiedValue* v = own(p);
    if (!v) return;
    std::string k = Key(v);
    if (k == "inherit") { field = parentField; return; }
    if (k == "initial") { return; }
    Keyword(k, table, field);
  };

  {
    static const std::pair<const char*, Display> table[] = {
        {"none", Display::None},           {"block", Display::Block},         {"inline", Display::Inline},
        {"inline-block", Display::InlineBlock}, {"flex", Display::Flex},      {"inline-flex", Display::InlineFlex},
        {"list-item", Display::Block},     {"table", Display::Block},         {"table-row", Display::Block},
        {"table-cell", Display::InlineBlock}, {"table-row-group", Display::Block}, {"grid", Display::Block},
        {"inline-table", Display::InlineBlock}, {"inline-grid", Display::InlineBlock}, {"flow-root", Display::Block},
        {"contents", Display::Inline}};
    keyword(P::Display, cs.display, base.display, table);
  }
  {
    static const std::pair<const char*, Position> table[] = {{"static", Position::Static},
                                                             {"relative", Position::Relative},
                                                             {"absolute", Position::Absolute},
                                                             {"fixed", Position::Fixed},
                                                             {"sticky", Position::Relative}};
    keyword(P::Position, cs.position, base.position, table);
  }
  length(P::Top, cs.top, base.top, true, true);
  length(P::Right, cs.right, base.right, true, true);
  length(P::Bottom, cs.bottom, base.bottom, true, true);
  length(P::Left, cs.left, base.left, true, true);
  if (const SpecifiedValue* v = own(P::ZIndex)) {
    std::string k = Key(v);
    if (auto n = ParseNumber(k)) {
      cs.zIndex = static_cast<int>(*n);
      cs.zIndexAuto = false;
    }
  }

  length(P::Width, cs.width, base.width, true, true);
  length(P::Height, cs.height, base.height, true, true);
  length(P::MinWidth, cs.minWidth, base.minWidth, true, true);
  length(P::MinHeight, cs.minHeight, base.minHeight, true, true);
  cs.minWidthAuto = !own(P::MinWidth) || cs.minWidth.IsAuto();
  cs.minHeightAuto = !own(P::MinHeight) || cs.minHeight.IsAuto();
  if (cs.minWidth.IsAuto()) cs.minWidth = Length::Px(0);
  if (cs.minHeight.IsAuto()) cs.minHeight = Length::Px(0);
  length(P::MaxWidth, cs.maxWidth, base.maxWidth, true, true);
  length(P::MaxHeight, cs.maxHeight, base.maxHeight, true, true);
  {
    static const std::pair<const char*, BoxSizing> table[] = {{"content-box", BoxSizing::ContentBox},
                                                              {"border-box", BoxSizing::BorderBox}};
    keyword(P::BoxSizing, cs.boxSizing, base.boxSizing, table);
  }

  const P margins[4] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
  const P paddings[4] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
  const P bw[4] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
  const P bs[4] = {P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle};
  const P bc[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
  const P radii[4] = {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                      P::BorderBottomLeftRadius};
  for (int i = 0; i < 4; ++i) {
    length(margins[i], cs.margin[i], base.margin[i], true, true);
    length(paddings[i], cs.padding[i], base.padding[i], true, false);
    if (cs.padding[i].value < 0) cs.padding[i].value = 0;
    cs.borderStyle[i] = BorderStyleValue(Key(own(bs[i])));
    float width = 3 * u.dipScale;  // medium
    if (const SpecifiedValue* v = own(bw[i])) width = BorderWidthValue(Key(v), u);
    cs.borderWidth[i] = cs.borderStyle[i] == BorderStyle::None ? 0 : width;
    cs.borderColor[i] = cs.color;
    if (const SpecifiedValue* v = own(bc[i]))
      if (auto c = ParseColor(v->text, cs.color)) cs.borderColor[i] = *c;
    if (const SpecifiedValue* v = own(radii[i])) {
      auto words = SplitValue(v->text);
      if (!words.empty()) {
        auto x = ParseLength(words[0], u, true, false);
        auto y = words.size() > 1 ? ParseLength(words[1], u, true, false) : x;
        if (x && y) cs.radius[i] = {*x, *y};
      }
    }
  }

  if (const SpecifiedValue* v = own(P::BackgroundColor))
    if (auto c = ParseColor(v->text, cs.color)) cs.backgroundColor = *c;
  if (const SpecifiedValue* v = own(P::BackgroundImage)) {
    std::string_view text = Trim(v->text);
    if (auto url = ParseUrl(text)) {
      cs.backgroundImageUrl = *url;
    } else if (auto g = ParseLinearGradient(text, cs.color)) {
      cs.hasGradient = true;
      cs.gradient = *g;
    }
  }
  {
    static const std::pair<const char*, BackgroundRepeat> table[] = {
        {"repeat", BackgroundRepeat::Repeat},     {"no-repeat", BackgroundRepeat::NoRepeat},
        {"repeat-x", BackgroundRepeat::RepeatX},  {"repeat-y", BackgroundRepeat::RepeatY},
        {"round", BackgroundRepeat::Repeat},      {"space", BackgroundRepeat::Repeat}};
    keyword(P::BackgroundRepeat, cs.backgroundRepeat, base.backgroundRepeat, table);
  }
  if (const SpecifiedValue* v = own(P::BackgroundPosition)) BackgroundPositionValue(v->text, u, cs);
  if (const SpecifiedValue* v = own(P::BackgroundSize)) {
    std::string k = Key(v);
    if (k == "cover") cs.backgroundSizeKind = BackgroundSizeKind::Cover;
    else if (k == "contain") cs.backgroundSizeKind = BackgroundSizeKind::Contain;
    else {
      auto words = SplitValue(k);
      if (!words.empty()) {
        auto x = ParseLength(words[0], u, true, true);
        auto y = words.size() > 1 ? ParseLength(words[1], u, true, true) : std::optional<Length>(Length::Auto());
        if (x && y && !(x->IsAuto() && y->IsAuto())) {
          cs.backgroundSizeKind = BackgroundSizeKind::Explicit;
          cs.backgroundSizeX = *x;
          cs.backgroundSizeY = *y;
        }
      }
    }
  }
  if (const SpecifiedValue* v = own(P::Opacity)) {
    std::string k = Key(v);
    std::optional<float> n = (!k.empty() && k.back() == '%') ? ParseNumber(k.substr(0, k.size() - 1)) : ParseNumber(k);
    if (n) cs.opacity = std::clamp(k.back() == '%' ? *n / 100.0f : *n, 0.0f, 1.0f);
  }
  {
    static const std::pair<const char*, Visibility> table[] = {
        {"visible", Visibility::Visible}, {"hidden", Visibility::Hidden}, {"collapse", Visibility::Hidden}};
    keyword(P::Visibility, cs.visibility, base.visibility, table);
  }
  {
    static const std::pair<const char*, Overflow> table[] = {
        {"visible", Overflow::Visible}, {"hidden", Overflow::Hidden}, {"clip", Overflow::Hidden},
        {"auto", Overflow::Auto},       {"scroll", Overflow::Scroll}, {"overlay", Overflow::Auto},
        {"scroll-indicator", Overflow::Auto}, {"hidden-scroll", Overflow::Auto}};
    keyword(P::OverflowX, cs.overflowX, base.overflowX, table);
    keyword(P::OverflowY, cs.overflowY, base.overflowY, table);
    // One axis clipping makes the other clip too, as CSS computes visible next to non-visible.
    if (cs.overflowX == Overflow::Visible && cs.overflowY != Overflow::Visible) cs.overflowX = Overflow::Hidden;
    if (cs.overflowY == Overflow::Visible && cs.overflowX != Overflow::Visible) cs.overflowY = Overflow::Hidden;
  }
  {
    static const std::pair<const char*, TextAlign> table[] = {
        {"left", TextAlign::Left},     {"start", TextAlign::Left},    {"right", TextAlign::Right},
        {"end", TextAlign::Right},     {"center", TextAlign::Center}, {"justify", TextAlign::Justify},
        {"initial", TextAlign::Left}};
    keyword(P::TextAlign, cs.textAlign, base.textAlign, table);
  }
  {
    static const std::pair<const char*, TextOverflow> table[] = {{"clip", TextOverflow::Clip},
                                                                 {"ellipsis", TextOverflow::Ellipsis}};
    keyword(P::TextOverflow, cs.textOverflow, base.textOverflow, table);
  }
  if (const SpecifiedValue* v = own(P::TextDecoration)) {
    TextDecoration d = TextDecoration::None;
    for (auto word : SplitValue(v->text)) {
      if (EqualsNoCase(word, "underline")) d = d | TextDecoration::Underline;
      else if (EqualsNoCase(word, "line-through")) d = d | TextDecoration::LineThrough;
      else if (EqualsNoCase(word, "overline")) d = d | TextDecoration::Overline;
    }
    cs.textDecoration = d;
  }
  {
    static const std::pair<const char*, TextTransform> table[] = {
        {"none", TextTransform::None}, {"uppercase", TextTransform::Uppercase},
        {"lowercase", TextTransform::Lowercase}, {"capitalize", TextTransform::Capitalize}};
    keyword(P::TextTransform, cs.textTransform, base.textTransform, table);
  }
  {
    static const std::pair<const char*, WhiteSpace> table[] = {
        {"normal", WhiteSpace::Normal},     {"nowrap", WhiteSpace::Nowrap}, {"pre", WhiteSpace::Pre},
        {"pre-wrap", WhiteSpace::PreWrap}, {"pre-line", WhiteSpace::PreLine}, {"break-spaces", WhiteSpace::PreWrap}};
    keyword(P::WhiteSpace, cs.whiteSpace, base.whiteSpace, table);
  }
  if (const SpecifiedValue* v = own(P::VerticalAlign)) {
    static const std::pair<const char*, VerticalAlign> table[] = {
        {"baseline", VerticalAlign::Baseline}, {"middle", VerticalAlign::Middle}, {"top", VerticalAlign::Top},
        {"bottom", VerticalAlign::Bottom},     {"text-top", VerticalAlign::TextTop},
        {"text-bottom", VerticalAlign::TextBottom}, {"sub", VerticalAlign::Sub}, {"super", VerticalAlign::Super}};
    std::string k = Key(v);
    if (!Keyword(k, table, cs.verticalAlign)) {
      if (auto l = ParseLength(k, u, true, false)) {
        cs.verticalAlignLength = true;
        cs.verticalAlignPx = l->IsPercent() ? l->value * cs.LineHeight(cs.font.sizePx * 1.2f) / 100.0f : l->value;
      }
    }
  }
  if (const SpecifiedValue* v = own(P::LetterSpacing)) {
    std::string k = Key(v);
    if (k == "normal") cs.letterSpacing = 0;
    else if (auto l = ParseLength(k, u, false, false)) cs.letterSpacing = l->value;
  }

  {
    static const std::pair<const char*, FlexDirection> table[] = {
        {"row", FlexDirection::Row}, {"row-reverse", FlexDirection::RowReverse},
        {"column", FlexDirection::Column}, {"column-reverse", FlexDirection::ColumnReverse}};
    keyword(P::FlexDirection, cs.flexDirection, base.flexDirection, table);
  }
  if (const SpecifiedValue* v = own(P::FlexWrap)) cs.flexWrap = Key(v) == "wrap" || Key(v) == "wrap-reverse";
  {
    static const std::pair<const char*, Justify> table[] = {
        {"flex-start", Justify::FlexStart}, {"start", Justify::FlexStart},   {"left", Justify::FlexStart},
        {"normal", Justify::FlexStart},     {"flex-end", Justify::FlexEnd},  {"end", Justify::FlexEnd},
        {"right", Justify::FlexEnd},        {"center", Justify::Center},     {"space-between", Justify::SpaceBetween},
        {"space-around", Justify::SpaceAround}, {"space-evenly", Justify::SpaceEvenly}};
    keyword(P::JustifyContent, cs.justifyContent, base.justifyContent, table);
  }
  if (const SpecifiedValue* v = own(P::AlignItems)) cs.alignItems = AlignValue(Key(v), FlexAlign::Stretch);
  if (cs.alignItems == FlexAlign::Auto) cs.alignItems = FlexAlign::Stretch;
  if (const SpecifiedValue* v = own(P::AlignSelf)) cs.alignSelf = AlignValue(Key(v), FlexAlign::Auto);
  if (const SpecifiedValue* v = own(P::FlexGrow))
    if (auto n = ParseNumber(v->text)) cs.flexGrow = std::max(0.0f, *n);
  if (const SpecifiedValue* v = own(P::FlexShrink))
    if (auto n = ParseNumber(v->text)) cs.flexShrink = std::max(0.0f, *n);
  if (const SpecifiedValue* v = own(P::FlexBasis)) {
    std::string k = Key(v);
    if (k == "content" || k == "auto") cs.flexBasis = Length::Auto();
    else if (auto l = ParseLength(k, u, true, true)) cs.flexBasis = *l;
  }
  auto gap = [&](P p, float& field) {
    if (const SpecifiedValue* v = own(p))
      if (auto l = ParseLength(Key(v), u, false, false)) field = std::max(0.0f, l->value);
  };
  gap(P::RowGap, cs.rowGap);
  gap(P::ColumnGap, cs.columnGap);

  if (const SpecifiedValue* v = own(P::Cursor))
    if (Key(v) != "inherit") cs.cursor = CursorValue(Key(v));
  if (const SpecifiedValue* v = own(P::BoxShadow)) cs.boxShadow = ShadowValue(Key(v), u, cs.color);
  if (const SpecifiedValue* v = own(P::ScrollbarColor)) {
    std::string k = Key(v);
    if (k == "auto") {
      cs.scrollbarColorAuto = true;
    } else if (k != "inherit") {
      auto words = SplitValue(v->text);
      if (words.size() == 2) {
        auto thumb = ParseColor(words[0], cs.color), track = ParseColor(words[1], cs.color);
        if (thumb && track) {
          cs.scrollbarColorAuto = false;
          cs.scrollbarThumb = *thumb;
          cs.scrollbarTrack = *track;
        }
      }
    }
  }
  if (const SpecifiedValue* v = own(P::ScrollbarWidth)) {
    std::string k = Key(v);
    if (k == "thin") cs.scrollbarWidthKind = ScrollbarWidth::Thin;
    else if (k == "none") cs.scrollbarWidthKind = ScrollbarWidth::None;
    else if (auto l = ParseLength(k, u, false, false)) {
      cs.scrollbarWidthKind = ScrollbarWidth::Auto;
      cs.scrollbarWidthPx = std::max(0.0f, l->value);
    }
  }

  cs.outlineStyle = BorderStyleValue(Key(own(P::OutlineStyle)));
  cs.outlineColor = cs.color;
  if (const SpecifiedValue* v = own(P::OutlineColor))
    if (auto c = ParseColor(v->text, cs.color)) cs.outlineColor = *c;
  cs.outlineWidth = cs.outlineStyle == BorderStyle::None ? 0 : 3 * u.dipScale;
  if (const SpecifiedValue* v = own(P::OutlineWidth))
    if (cs.outlineStyle != BorderStyle::None) cs.outlineWidth = BorderWidthValue(Key(v), u);
  if (const SpecifiedValue* v = own(P::OutlineOffset))
    if (auto l = ParseLength(Key(v), u, false, false)) cs.outlineOffset = l->value;

  // The root and out-of-flow boxes are blocks whatever display says.
  if (!parent && cs.display != Display::None) cs.display = Display::Block;
  if (cs.IsOutOfFlow()) {
    if (cs.display == Display::Inline || cs.display == Display::InlineBlock) cs.display = Display::Block;
    if (cs.display == Display::InlineFlex) cs.display = Display::Flex;
  }
  return out;
}

}  // namespace UiEngine::style
