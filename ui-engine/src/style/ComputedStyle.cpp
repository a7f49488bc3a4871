/*
 * Computes an element's final style from its specified values, its parent's computed style and the
 * units of the context. ComputeStyle starts from a copy of the initial style and runs the steps of
 * a Computation over it, each writing into the same output. Inherited fields are filled first,
 * then the font size and colour are settled, because the later steps measure em and resolve the
 * current colour with them. The place in the tree has the last word on display. A value that can't
 * be parsed mostly leaves its field as the earlier steps set it.
 */
#include "style/ComputedStyle.h"

#include "style/PropertyValues.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::style {

// Built on first use and shared from then on, so references to it stay valid. Its font size of 16
// is unscaled; Font() multiplies it by dipScale where it applies.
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

// One element's computation: its specified values, the parent's computed ones (or the
// initial ones where it has no parent) and the units that em and dip are measured in. Each
// step reads what the steps before it computed (em needs the font size, borders the colour).
struct Computation {
  // Without a parent, `base` is the initial style, so "inherit" on a root reads initial values and
  // needs no null check. `parent` is kept as well because some steps must know that there is none.
  // The inputs are held by reference and have to outlive the object; `u` is a copy because Font()
  // changes its font size.
  Computation(const SpecifiedStyle& specified, const ComputedStyle* parentStyle, const UnitContext& units,
              ComputedStyle& out)
      : sp(specified), parent(parentStyle), base(parentStyle ? *parentStyle : InitialStyle()), context(units),
        cs(out), u(units) {}

  void Inherit();
  void Font();
  void Box();
  void Edges();
  void Background();
  void Visual();
  void Text();
  void Flex();
  void Interface();
  // What a box's place in the tree changes.
  void Blockify();

  // A property's own value text; null when the element takes the parent's value (or the
  // initial one) for it. "inherit" copies the parent's computed value where it is read.
  const SpecifiedValue* Own(P p) const {
    const SpecifiedValue* v = sp.Get(p);
    if (!v || v->inherited) return nullptr;
    return v;
  }
  // A null value is no keyword, so the result of Own() can be passed straight in.
  static bool IsKeyword(const SpecifiedValue* v, const char* k) { return v && EqualsNoCase(Trim(v->text), k); }
  // A helper per kind of value. `inherit` takes the parent's field.
  void ReadLength(P p, Length& field, const Length& parentField, bool allowPercent, bool allowAuto) const {
    const SpecifiedValue* v = Own(p);
    if (!v) return;
    std::string k = Key(v);
    if (k == "inherit") { field = parentField; return; }
    // The field already holds the initial value here, as the output began as a copy of the initial
    // style and Inherit() copies no field that is read through this helper.
    if (k == "initial") return;
    // An unreadable length, or a percentage or auto where the caller doesn't allow it, leaves the
    // field unchanged.
    if (auto l = ParseLength(k, u, allowPercent, allowAuto)) field = *l;
  }
  template <class E, std::size_t N>
  void ReadKeyword(P p, E& field, const E& parentField, const std::pair<const char*, E> (&table)[N]) const {
    // The table, the field and the parent's field must share one enum type, from which E is
    // deduced.
    const SpecifiedValue* v = Own(p);
    if (!v) return;
    std::string k = Key(v);
    if (k == "inherit") { field = parentField; return; }
    if (k == "initial") { return; }
    Keyword(k, table, field);
  }

  const SpecifiedStyle& sp;
  const ComputedStyle* parent;
  const ComputedStyle& base;
  const UnitContext& context;
  ComputedStyle& cs;
  UnitContext u;  // the context with this element's font size
};

// Inherited properties start as the parent's.
void Computation::Inherit() {
  // Without a parent the fields keep the initial values they were created with.
  if (parent) {
    cs.color = parent->color;
    cs.visibility = parent->visibility;
    cs.font = parent->font;
    // The three line height fields describe one value and have to travel together: the factor lets
    // a child work out its own height, while a fixed pixel height is passed down as it is.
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
}

// Font, line height and colour: what em, unitless line heights and currentColor read.
void Computation::Font() {
  // Font size first: em of every other property is measured with it.
  if (const SpecifiedValue* v = Own(P::FontSize)) {
    // With a dipScale of 1.25 the initial 16 becomes 20.
    if (IsKeyword(v, "initial")) cs.font.sizePx = InitialStyle().font.sizePx * context.dipScale;
    else if (!IsKeyword(v, "inherit"))
      if (auto size = FontSizeValue(Key(v), base.font.sizePx, context)) cs.font.sizePx = *size;
  } else if (!parent) {
    // A root with no font size of its own has nothing scaled to inherit, so the initial size is
    // scaled here.
    cs.font.sizePx = InitialStyle().font.sizePx * context.dipScale;
  }
  // From here on `u` measures em by this element's own size. A length parsed with it before this
  // line would use the size that came with the context.
  u.fontSize = cs.font.sizePx;

  if (const SpecifiedValue* v = Own(P::FontFamily)) {
    if (!IsKeyword(v, "inherit")) {
      auto families = FontFamilies(IsKeyword(v, "initial") ? std::string("sans-serif") : std::string(Trim(v->text)));
      // An empty result keeps the inherited list, so the element isn't left without a family.
      if (!families.empty()) cs.font.families = families;
    }
  }
  if (const SpecifiedValue* v = Own(P::FontWeight))
    if (!IsKeyword(v, "inherit")) cs.font.weight = IsKeyword(v, "initial") ? 400 : FontWeightValue(Key(v), base.font.weight);
  if (const SpecifiedValue* v = Own(P::FontStyle)) {
    std::string k = Key(v);
    // Matching the start of the word lets "oblique 10deg" count as Italic too. Other values,
    // "initial" among them, give Normal.
    if (k != "inherit") cs.font.style = (k == "italic" || k.rfind("oblique", 0) == 0) ? FontStyle::Italic : FontStyle::Normal;
  }

  // Line height: a unitless factor follows each element's own font size.
  if (const SpecifiedValue* v = Own(P::LineHeight)) {
    std::string k = Key(v);
    if (k == "normal" || k == "initial") {
      cs.lineHeightNormal = true;
      cs.lineHeightFactor = 0;
    } else if (k != "inherit") {
      // A plain number is tried before a length, so "1.5" becomes a factor. A factor of 0 beside a
      // non-normal line height marks a fixed pixel height.
      if (auto n = ParseNumber(k)) {
        cs.lineHeightNormal = false;
        cs.lineHeightFactor = std::max(0.0f, *n);
      } else if (auto l = ParseLength(k, u, true, false)) {
        cs.lineHeightNormal = false;
        cs.lineHeightFactor = 0;
        // A percentage is settled here against this element's font size and inherited as pixels:
        // 150% at 20px is 30px, also for a child with a 10px font.
        cs.lineHeightPx = std::max(0.0f, l->IsPercent() ? l->value * cs.font.sizePx / 100.0f : l->value);
      }
    }
  }
  // Runs for an inherited factor as well, which is why it stands outside the block above. A factor
  // of 1.5 gives 30px at a 20px font and 15px in a child with a 10px one.
  if (!cs.lineHeightNormal && cs.lineHeightFactor > 0) cs.lineHeightPx = cs.lineHeightFactor * cs.font.sizePx;

  if (const SpecifiedValue* v = Own(P::Color)) {
    std::string k = Key(v);
    if (k == "initial") cs.color = InitialStyle().color;
    else if (k != "inherit")
      if (auto c = ParseColor(v->text, base.color)) cs.color = *c;
  }
}

// Display, position and offsets, sizes and their limits.
void Computation::Box() {
  {
    // Display types without a counterpart in the enum map to the nearest one there is: tables,
    // rows and grids become blocks, a table cell becomes an inline-block, and "contents" is
    // treated as inline.
    static const std::pair<const char*, Display> table[] = {
        {"none", Display::None},           {"block", Display::Block},         {"inline", Display::Inline},
        {"inline-block", Display::InlineBlock}, {"flex", Display::Flex},      {"inline-flex", Display::InlineFlex},
        {"list-item", Display::Block},     {"table", Display::Block},         {"table-row", Display::Block},
        {"table-cell", Display::InlineBlock}, {"table-row-group", Display::Block}, {"grid", Display::Block},
        {"inline-table", Display::InlineBlock}, {"inline-grid", Display::InlineBlock}, {"flow-root", Display::Block},
        {"contents", Display::Inline}};
    ReadKeyword(P::Display, cs.display, base.display, table);
  }
  {
    // "sticky" is handled as relative.
    static const std::pair<const char*, Position> table[] = {{"static", Position::Static},
                                                             {"relative", Position::Relative},
                                                             {"absolute", Position::Absolute},
                                                             {"fixed", Position::Fixed},
                                                             {"sticky", Position::Relative}};
    ReadKeyword(P::Position, cs.position, base.position, table);
  }
  ReadLength(P::Top, cs.top, base.top, true, true);
  ReadLength(P::Right, cs.right, base.right, true, true);
  ReadLength(P::Bottom, cs.bottom, base.bottom, true, true);
  ReadLength(P::Left, cs.left, base.left, true, true);
  if (const SpecifiedValue* v = Own(P::ZIndex)) {
    std::string k = Key(v);
    // A word that isn't a number, such as "auto", leaves both z-index fields alone. The cast drops
    // a fraction, so 2.7 gives 2.
    if (auto n = ParseNumber(k)) {
      // Clamped before the cast: a float beyond int's range has no int (2147483647 reads as 2^31).
      cs.zIndex = static_cast<int>(std::clamp(static_cast<double>(*n), -2147483648.0, 2147483647.0));
      cs.zIndexAuto = false;
    }
  }

  ReadLength(P::Width, cs.width, base.width, true, true);
  ReadLength(P::Height, cs.height, base.height, true, true);
  ReadLength(P::MinWidth, cs.minWidth, base.minWidth, true, true);
  ReadLength(P::MinHeight, cs.minHeight, base.minHeight, true, true);
  // The flags must be taken before auto is replaced by 0 below, as afterwards the two can't be
  // told apart. "min-width: 0" ends as 0 with the flag off, "min-width: auto" as 0 with the flag
  // on.
  cs.minWidthAuto = !Own(P::MinWidth) || cs.minWidth.IsAuto();
  cs.minHeightAuto = !Own(P::MinHeight) || cs.minHeight.IsAuto();
  if (cs.minWidth.IsAuto()) cs.minWidth = Length::Px(0);
  if (cs.minHeight.IsAuto()) cs.minHeight = Length::Px(0);
  ReadLength(P::MaxWidth, cs.maxWidth, base.maxWidth, true, true);
  ReadLength(P::MaxHeight, cs.maxHeight, base.maxHeight, true, true);
  {
    static const std::pair<const char*, BoxSizing> table[] = {{"content-box", BoxSizing::ContentBox},
                                                              {"border-box", BoxSizing::BorderBox}};
    ReadKeyword(P::BoxSizing, cs.boxSizing, base.boxSizing, table);
  }
}

// Margins, padding, borders and their radii.
void Computation::Edges() {
  // One index serves all the arrays here and in the style: top, right, bottom, left for the sides,
  // and clockwise from the top left for the corners. A change of order in one array would mix up
  // sides.
  const P margins[4] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
  const P paddings[4] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
  const P bw[4] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
  const P bs[4] = {P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle};
  const P bc[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
  const P radii[4] = {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                      P::BorderBottomLeftRadius};
  for (int i = 0; i < 4; ++i) {
    ReadLength(margins[i], cs.margin[i], base.margin[i], true, true);
    ReadLength(paddings[i], cs.padding[i], base.padding[i], true, false);
    // Negative padding is cut to 0, whether in pixels or percent; margins may stay negative.
    if (cs.padding[i].value < 0) cs.padding[i].value = 0;
    cs.borderStyle[i] = BorderStyleValue(Key(Own(bs[i])));
    // The width used when none is specified, scaled like other lengths: 4.5 at a dipScale of 1.5.
    float width = 3 * u.dipScale;  // medium
    if (const SpecifiedValue* v = Own(bw[i])) width = BorderWidthValue(Key(v), u);
    // Without a border style there is no border, so a specified 5px computes to 0 here and readers
    // of the width needn't check the style. The style therefore has to be read first.
    cs.borderWidth[i] = cs.borderStyle[i] == BorderStyle::None ? 0 : width;
    // A border without a readable colour of its own takes the element's text colour, which Font()
    // has already settled.
    cs.borderColor[i] = cs.color;
    if (const SpecifiedValue* v = Own(bc[i]))
      if (auto c = ParseColor(v->text, cs.color)) cs.borderColor[i] = *c;
    if (const SpecifiedValue* v = Own(radii[i])) {
      auto words = SplitValue(v->text);
      if (!words.empty()) {
        auto x = ParseLength(words[0], u, true, false);
        // The second word is the vertical radius; a single word serves for both. "10px 20px" gives
        // 10 across and 20 down. If either can't be read, the corner keeps its radius.
        auto y = words.size() > 1 ? ParseLength(words[1], u, true, false) : x;
        if (x && y) cs.radius[i] = {*x, *y};
      }
    }
  }
}

// Colour, picture or gradient, repeat, position, size.
void Computation::Background() {
  if (const SpecifiedValue* v = Own(P::BackgroundColor))
    if (auto c = ParseColor(v->text, cs.color)) cs.backgroundColor = *c;
  if (const SpecifiedValue* v = Own(P::BackgroundImage)) {
    std::string_view text = Trim(v->text);
    // The picture address is tried first and a gradient only when that fails, so a value sets one
    // or the other. Text that is neither, such as "none", leaves both unset.
    if (auto url = ParseUrl(text)) {
      cs.backgroundImageUrl = *url;
    } else if (auto g = ParseLinearGradient(text, cs.color)) {
      cs.hasGradient = true;
      cs.gradient = *g;
    }
  }
  {
    // "round" and "space" are reduced to plain repetition.
    static const std::pair<const char*, BackgroundRepeat> table[] = {
        {"repeat", BackgroundRepeat::Repeat},     {"no-repeat", BackgroundRepeat::NoRepeat},
        {"repeat-x", BackgroundRepeat::RepeatX},  {"repeat-y", BackgroundRepeat::RepeatY},
        {"round", BackgroundRepeat::Repeat},      {"space", BackgroundRepeat::Repeat}};
    ReadKeyword(P::BackgroundRepeat, cs.backgroundRepeat, base.backgroundRepeat, table);
  }
  if (const SpecifiedValue* v = Own(P::BackgroundPosition)) BackgroundPositionValue(v->text, u, cs);
  if (const SpecifiedValue* v = Own(P::BackgroundSize)) {
    std::string k = Key(v);
    if (k == "cover") cs.backgroundSizeKind = BackgroundSizeKind::Cover;
    else if (k == "contain") cs.backgroundSizeKind = BackgroundSizeKind::Contain;
    else {
      auto words = SplitValue(k);
      if (!words.empty()) {
        auto x = ParseLength(words[0], u, true, true);
        // A missing second word means an automatic height: "50px" becomes 50px by auto.
        auto y = words.size() > 1 ? ParseLength(words[1], u, true, true) : std::optional<Length>(Length::Auto());
        // Two autos are the same as naming no size, so the kind isn't switched to Explicit for
        // them.
        if (x && y && !(x->IsAuto() && y->IsAuto())) {
          cs.backgroundSizeKind = BackgroundSizeKind::Explicit;
          cs.backgroundSizeX = *x;
          cs.backgroundSizeY = *y;
        }
      }
    }
  }
}

// Opacity, visibility, overflow.
void Computation::Visual() {
  if (const SpecifiedValue* v = Own(P::Opacity)) {
    std::string k = Key(v);
    std::optional<float> n = (!k.empty() && k.back() == '%') ? ParseNumber(k.substr(0, k.size() - 1)) : ParseNumber(k);
    // "50%" is parsed without its sign and divided to 0.5. The result is held between 0 and 1, so
    // 1.7 becomes 1.
    if (n) cs.opacity = std::clamp(k.back() == '%' ? *n / 100.0f : *n, 0.0f, 1.0f);
  }
  {
    // "collapse" is treated as hidden.
    static const std::pair<const char*, Visibility> table[] = {
        {"visible", Visibility::Visible}, {"hidden", Visibility::Hidden}, {"collapse", Visibility::Hidden}};
    ReadKeyword(P::Visibility, cs.visibility, base.visibility, table);
  }
  {
    static const std::pair<const char*, Overflow> table[] = {
        {"visible", Overflow::Visible}, {"hidden", Overflow::Hidden}, {"clip", Overflow::Hidden},
        {"auto", Overflow::Auto},       {"scroll", Overflow::Scroll}, {"overlay", Overflow::Auto},
        {"scroll-indicator", Overflow::Auto}, {"hidden-scroll", Overflow::Auto}};
    ReadKeyword(P::OverflowX, cs.overflowX, base.overflowX, table);
    ReadKeyword(P::OverflowY, cs.overflowY, base.overflowY, table);
    // One axis clipping makes the other clip too, as CSS computes visible next to non-visible.
    if (cs.overflowX == Overflow::Visible && cs.overflowY != Overflow::Visible) cs.overflowX = Overflow::Hidden;
    // At most one of the two adjustments applies, because the first leaves the vertical axis
    // non-visible. Visible across with auto down ends as Hidden and Auto.
    if (cs.overflowY == Overflow::Visible && cs.overflowX != Overflow::Visible) cs.overflowY = Overflow::Hidden;
  }
}

// How text is aligned, decorated, transformed, wrapped and spaced.
void Computation::Text() {
  {
    // "start" and "end" are fixed to left and right; the text direction plays no part.
    static const std::pair<const char*, TextAlign> table[] = {
        {"left", TextAlign::Left},     {"start", TextAlign::Left},    {"right", TextAlign::Right},
        {"end", TextAlign::Right},     {"center", TextAlign::Center}, {"justify", TextAlign::Justify},
        {"initial", TextAlign::Left}};
    ReadKeyword(P::TextAlign, cs.textAlign, base.textAlign, table);
  }
  {
    static const std::pair<const char*, TextOverflow> table[] = {{"clip", TextOverflow::Clip},
                                                                 {"ellipsis", TextOverflow::Ellipsis}};
    ReadKeyword(P::TextOverflow, cs.textOverflow, base.textOverflow, table);
  }
  if (const SpecifiedValue* v = Own(P::TextDecoration)) {
    // Collected from nothing, so the value replaces the whole set instead of adding to it. Words
    // other than the three lines are skipped: "underline dotted red" gives just Underline, and
    // "none" gives None.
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
    ReadKeyword(P::TextTransform, cs.textTransform, base.textTransform, table);
  }
  {
    // "break-spaces" is handled as pre-wrap.
    static const std::pair<const char*, WhiteSpace> table[] = {
        {"normal", WhiteSpace::Normal},     {"nowrap", WhiteSpace::Nowrap}, {"pre", WhiteSpace::Pre},
        {"pre-wrap", WhiteSpace::PreWrap}, {"pre-line", WhiteSpace::PreLine}, {"break-spaces", WhiteSpace::PreWrap}};
    ReadKeyword(P::WhiteSpace, cs.whiteSpace, base.whiteSpace, table);
  }
  if (const SpecifiedValue* v = Own(P::VerticalAlign)) {
    static const std::pair<const char*, VerticalAlign> table[] = {
        {"baseline", VerticalAlign::Baseline}, {"middle", VerticalAlign::Middle}, {"top", VerticalAlign::Top},
        {"bottom", VerticalAlign::Bottom},     {"text-top", VerticalAlign::TextTop},
        {"text-bottom", VerticalAlign::TextBottom}, {"sub", VerticalAlign::Sub}, {"super", VerticalAlign::Super}};
    std::string k = Key(v);
    // A length is tried only when no keyword matches.
    if (!Keyword(k, table, cs.verticalAlign)) {
      if (auto l = ParseLength(k, u, true, false)) {
        cs.verticalAlignLength = true;
        // A percentage refers to the line height, not the font size: 50% of a 20px line is 10px.
        // This needs the line height that Font() computed.
        cs.verticalAlignPx = l->IsPercent() ? l->value * cs.LineHeight(cs.font.sizePx * 1.2f) / 100.0f : l->value;
      }
    }
  }
  // The result is stored and inherited in pixels, so an em is measured by the font of the element
  // that declares it, not by that of its descendants. Percentages aren't accepted.
  if (const SpecifiedValue* v = Own(P::LetterSpacing)) {
    std::string k = Key(v);
    if (k == "normal") cs.letterSpacing = 0;
    else if (auto l = ParseLength(k, u, false, false)) cs.letterSpacing = l->value;
  }
}

// Direction, wrapping, alignment, the items' flexing and the gaps.
void Computation::Flex() {
  {
    static const std::pair<const char*, FlexDirection> table[] = {
        {"row", FlexDirection::Row}, {"row-reverse", FlexDirection::RowReverse},
        {"column", FlexDirection::Column}, {"column-reverse", FlexDirection::ColumnReverse}};
    ReadKeyword(P::FlexDirection, cs.flexDirection, base.flexDirection, table);
  }
  // "wrap-reverse" wraps like "wrap"; the reversal isn't recorded. Other values mean a single
  // line.
  if (const SpecifiedValue* v = Own(P::FlexWrap)) cs.flexWrap = Key(v) == "wrap" || Key(v) == "wrap-reverse";
  {
    static const std::pair<const char*, Justify> table[] = {
        {"flex-start", Justify::FlexStart}, {"start", Justify::FlexStart},   {"left", Justify::FlexStart},
        {"normal", Justify::FlexStart},     {"flex-end", Justify::FlexEnd},  {"end", Justify::FlexEnd},
        {"right", Justify::FlexEnd},        {"center", Justify::Center},     {"space-between", Justify::SpaceBetween},
        {"space-around", Justify::SpaceAround}, {"space-evenly", Justify::SpaceEvenly}};
    ReadKeyword(P::JustifyContent, cs.justifyContent, base.justifyContent, table);
  }
  if (const SpecifiedValue* v = Own(P::AlignItems)) cs.alignItems = AlignValue(Key(v), FlexAlign::Stretch);
  // Auto refers an item to its container, and a container has nothing further to refer to, so it
  // becomes Stretch. alignSelf below may keep Auto.
  if (cs.alignItems == FlexAlign::Auto) cs.alignItems = FlexAlign::Stretch;
  if (const SpecifiedValue* v = Own(P::AlignSelf)) cs.alignSelf = AlignValue(Key(v), FlexAlign::Auto);
  if (const SpecifiedValue* v = Own(P::FlexGrow))
    if (auto n = ParseNumber(v->text)) cs.flexGrow = std::max(0.0f, *n);
  if (const SpecifiedValue* v = Own(P::FlexShrink))
    if (auto n = ParseNumber(v->text)) cs.flexShrink = std::max(0.0f, *n);
  if (const SpecifiedValue* v = Own(P::FlexBasis)) {
    std::string k = Key(v);
    // "content" isn't told apart from "auto".
    if (k == "content" || k == "auto") cs.flexBasis = Length::Auto();
    else if (auto l = ParseLength(k, u, true, true)) cs.flexBasis = *l;
  }
  // Both gaps are plain pixels: a percentage or a word leaves the field as it was, and a negative
  // length becomes 0.
  auto gap = [&](P p, float& field) {
    if (const SpecifiedValue* v = Own(p))
      if (auto l = ParseLength(Key(v), u, false, false)) field = std::max(0.0f, l->value);
  };
  gap(P::RowGap, cs.rowGap);
  gap(P::ColumnGap, cs.columnGap);
}

// Cursor, box shadows, scrollbars, outline.
void Computation::Interface() {
  if (const SpecifiedValue* v = Own(P::Cursor))
    if (Key(v) != "inherit") cs.cursor = CursorValue(Key(v));
  if (const SpecifiedValue* v = Own(P::BoxShadow)) cs.boxShadow = ShadowValue(Key(v), u, cs.color);
  if (const SpecifiedValue* v = Own(P::ScrollbarColor)) {
    std::string k = Key(v);
    if (k == "auto") {
      cs.scrollbarColorAuto = true;
    } else if (k != "inherit") {
      auto words = SplitValue(v->text);
      // Both colours are needed, thumb first and then track. With one missing or unreadable, the
      // inherited setting stays whole, so a thumb is never paired with another rule's track.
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
  if (const SpecifiedValue* v = Own(P::ScrollbarWidth)) {
    std::string k = Key(v);
    if (k == "thin") cs.scrollbarWidthKind = ScrollbarWidth::Thin;
    else if (k == "none") cs.scrollbarWidthKind = ScrollbarWidth::None;
    else if (auto l = ParseLength(k, u, false, false)) {
      // A length is stored under the kind Auto, so a reader has to look at scrollbarWidthPx as
      // well as the kind.
      cs.scrollbarWidthKind = ScrollbarWidth::Auto;
      cs.scrollbarWidthPx = std::max(0.0f, l->value);
    }
  }

  cs.outlineStyle = BorderStyleValue(Key(Own(P::OutlineStyle)));
  cs.outlineColor = cs.color;
  if (const SpecifiedValue* v = Own(P::OutlineColor))
    if (auto c = ParseColor(v->text, cs.color)) cs.outlineColor = *c;
  // As with borders, no style means no width, whatever is specified; otherwise 3 scaled pixels
  // stand in until a width is read.
  cs.outlineWidth = cs.outlineStyle == BorderStyle::None ? 0 : 3 * u.dipScale;
  if (const SpecifiedValue* v = Own(P::OutlineWidth))
    if (cs.outlineStyle != BorderStyle::None) cs.outlineWidth = BorderWidthValue(Key(v), u);
  if (const SpecifiedValue* v = Own(P::OutlineOffset))
    if (auto l = ParseLength(Key(v), u, false, false)) cs.outlineOffset = l->value;
}

// Overrides the display read by Box(), and also depends on the position read there.
void Computation::Blockify() {
  // The root and out-of-flow boxes are blocks whatever display says.
  if (!parent && cs.display != Display::None) cs.display = Display::Block;
  if (cs.IsOutOfFlow()) {
    if (cs.display == Display::Inline || cs.display == Display::InlineBlock) cs.display = Display::Block;
    // An inline flex box stays a flex container and loses just its inline side.
    if (cs.display == Display::InlineFlex) cs.display = Display::Flex;
  }
}

}  // namespace

// Pass a null parent for the root. Each call returns a new style, and nothing in it is written
// after the last step.
std::shared_ptr<const ComputedStyle> ComputeStyle(const SpecifiedStyle& sp, const ComputedStyle* parent,
                                                  const UnitContext& context) {
  auto out = std::make_shared<ComputedStyle>(InitialStyle());
  Computation c(sp, parent, context, *out);
  // The order matters. Inherit() has to come before the steps that overwrite inherited fields,
  // Font() before the steps that use em or the text colour, and Blockify() after Box().
  c.Inherit();
  c.Font();
  c.Box();
  c.Edges();
  c.Background();
  c.Visual();
  c.Text();
  c.Flex();
  c.Interface();
  c.Blockify();
  return out;
}

}  // namespace UiEngine::style
