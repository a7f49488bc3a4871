/*
 * Parses selector text into compounds joined by combinators, then tests elements against the
 * result. ParseSelectorList moves one Parser cursor through the text: Complex stops at a comma or
 * the end, and AtComma steps over the comma before the next selector. Matching runs the other way,
 * from the last compound, which must fit the element itself, back to the first, with MatchFrom
 * stepping to parents or previous siblings as the combinators say. A selector that parsed has one
 * combinator fewer than compounds, and MatchFrom relies on that when it indexes them.
 */
#include "css/Selector.h"

#include "dom/Element.h"
#include "dom/ShortString.h"

namespace UiEngine::css {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// Bytes from 0x80 up count as name characters, so multi-byte UTF-8 names pass through whole. The
// cast matters where char is signed: those bytes would be negative and fail the comparison.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerStr(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // Leaves the cursor on the comma or at the end. A dangling combinator as in "a >" fails because
  // the next ParseCompound finds nothing. On false, out may be partly filled and must be dropped.
  bool Complex(ComplexSelector& out) {
    SkipSpace();
    for (;;) {
      Compound c;
      if (!ParseCompound(c)) return false;
      out.compounds.push_back(std::move(c));
      // Whether space was skipped has to be remembered: in "a b" it is the combinator, in "a > b"
      // mere padding, and without it "a*" is rejected.
      bool space = SkipSpace();
      if (i_ >= s_.size() || s_[i_] == ',') break;
      Combinator comb = Combinator::Descendant;
      if (s_[i_] == '>' || s_[i_] == '+' || s_[i_] == '~') {
        comb = s_[i_] == '>' ? Combinator::Child : s_[i_] == '+' ? Combinator::NextSibling : Combinator::SubsequentSibling;
        ++i_;
        SkipSpace();
      } else if (!space) {
        return false;
      }
      out.combinators.push_back(comb);
    }
    std::uint32_t a = 0, b = 0, c = 0;
    // For "div.a:hover" this gives a = 0, b = 2, c = 1, packed as 0x000201. "*" leaves tag empty
    // and so adds nothing.
    for (const Compound& k : out.compounds) {
      if (!k.id.empty()) ++a;
      b += static_cast<std::uint32_t>(k.classes.size() + k.attributes.size()) + (k.firstChild ? 1 : 0) +
           (k.lastChild ? 1 : 0);
      // Each round clears the lowest set bit, so a state counts once even if written twice.
      for (UINT bits = k.states; bits; bits &= bits - 1) ++b;
      if (!k.tag.empty()) ++c;
    }
    // The caps keep one field from carrying into the next: 256 classes would otherwise weigh as
    // much as an id.
    out.specificity = (std::min<std::uint32_t>(a, 255) << 16) | (std::min<std::uint32_t>(b, 255) << 8) |
                      std::min<std::uint32_t>(c, 255);
    return true;
  }

  bool AtComma() {
    if (i_ < s_.size() && s_[i_] == ',') {
      ++i_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return i_ >= s_.size(); }

 private:
  bool SkipSpace() {
    std::size_t start = i_;
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    return i_ > start;
  }

  std::string Name() {
    std::size_t start = i_;
    while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
    return std::string(s_.substr(start, i_ - start));
  }

  // False means either a syntax error or that nothing was there to parse. A tag or "*" is accepted
  // only at the start, and a tag may not begin with a digit.
  bool ParseCompound(Compound& c) {
    bool any = false;
    if (i_ < s_.size() && s_[i_] == '*') {
      ++i_;
      any = true;
    } else if (i_ < s_.size() && IsNameChar(s_[i_]) && !(s_[i_] >= '0' && s_[i_] <= '9')) {
      c.tag = LowerStr(Name());
      any = true;
    }
    while (i_ < s_.size()) {
      char ch = s_[i_];
      if (ch == '#') {
        ++i_;
        std::string n = Name();
        if (n.empty() || !c.id.empty()) return false;
        c.id = n;
      } else if (ch == '.') {
        ++i_;
        std::string n = Name();
        if (n.empty()) return false;
        c.classes.push_back(n);
      } else if (ch == '[') {
        if (!Attribute(c)) return false;
      } else if (ch == ':') {
        ++i_;
        // In "::before" the name after the first colon is empty, so it reaches the final else like
        // an unknown name.
        std::string n = LowerStr(Name());
        if (n == "hover")
          c.states |= STATE_HOVER;
        else if (n == "active")
          c.states |= STATE_ACTIVE;
        else if (n == "focus")
          c.states |= STATE_FOCUS;
        else if (n == "disabled")
          c.states |= STATE_DISABLED;
        else if (n == "checked")
          c.states |= STATE_CHECKED;
        else if (n == "first-child")
          c.firstChild = true;
        else if (n == "last-child")
          c.lastChild = true;
        else
          return false;  // unknown pseudo-classes and pseudo-elements drop the rule
      } else {
        break;
      }
      any = true;
    }
    return any;
  }

  // Expects the cursor on "[". The condition is added only once "]" has been read; operators other
  // than = and ~= fail.
  bool Attribute(Compound& c) {
    ++i_;  // [
    SkipSpace();
    AttributeCondition a;
    a.name = LowerStr(Name());
    if (a.name.empty()) return false;
    SkipSpace();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == ']') {
      ++i_;
      c.attributes.push_back(std::move(a));
      return true;
    }
    if (s_[i_] == '=') {
      a.match = AttributeMatch::Equals;
      ++i_;
    } else if (s_[i_] == '~' && i_ + 1 < s_.size() && s_[i_ + 1] == '=') {
      a.match = AttributeMatch::Includes;
      i_ += 2;
    } else {
      return false;
    }
    SkipSpace();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '"' || s_[i_] == '\'') {
      // A quoted value runs to the next quote of the same kind and may be empty or hold spaces; an
      // unquoted one must be a non-empty name.
      char q = s_[i_++];
      std::size_t e = s_.find(q, i_);
      if (e == std::string_view::npos) return false;
      a.value = std::string(s_.substr(i_, e - i_));
      i_ = e + 1;
    } else {
      a.value = Name();
      if (a.value.empty()) return false;
    }
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != ']') return false;
    ++i_;
    c.attributes.push_back(std::move(a));
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// Compares whole words, case included: "prim" is not found in "btn primary". The guard for an
// empty word is needed because trailing space in the list yields an empty last piece, which would
// equal it.
bool IncludesWord(std::string_view list, std::string_view word) {
  if (word.empty()) return false;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsSpace(list[i])) ++i;
    std::size_t start = i;
    while (i < list.size() && !IsSpace(list[i])) ++i;
    if (list.substr(start, i - start) == word) return true;
  }
  return false;
}


const Element* PreviousElement(const Element& e) {
  for (Node* n = e.previousSibling(); n; n = n->previousSibling())
    if (n->isElement()) return n->AsElement();
  return nullptr;
}
const Element* NextElement(const Element& e) {
  for (Node* n = e.nextSibling(); n; n = n->nextSibling())
    if (n->isElement()) return n->AsElement();
  return nullptr;
}

// A failed match says how far the search may still go on: NoMatch, the next candidate may
// match; NoEarlierSibling, no earlier sibling of the element can (moving to the previous
// sibling only narrows what stands before it); NoneHigher, no ancestor can either (this
// keeps descendant chains linear in the depth, and ~ chains linear in the siblings,
// instead of trying every combination).
enum class Result { Match, NoMatch, NoEarlierSibling, NoneHigher };

// Matches compounds[0..k] with compounds[k] on e.
Result MatchFrom(const Element& e, const ComplexSelector& s, std::size_t k) {
  if (!MatchesCompound(e, s.compounds[k])) return Result::NoMatch;
  if (k == 0) return Result::Match;
  switch (s.combinators[k - 1]) {
    case Combinator::Child: {
      const Element* p = e.parent();
      // A parent that merely fails passes NoMatch up, so for "a > b c" the search can go on to a
      // higher b whose parent is an a.
      return p ? MatchFrom(*p, s, k - 1) : Result::NoneHigher;
    }
    case Combinator::Descendant:
      for (const Element* p = e.parent(); p; p = p->parent()) {
        Result r = MatchFrom(*p, s, k - 1);
        // NoEarlierSibling does not stop the climb, since the next ancestor has siblings of its
        // own.
        if (r == Result::Match || r == Result::NoneHigher) return r;
      }
      return Result::NoneHigher;
    case Combinator::NextSibling: {
      const Element* p = PreviousElement(e);
      return p ? MatchFrom(*p, s, k - 1) : Result::NoEarlierSibling;
    }
    case Combinator::SubsequentSibling:
      for (const Element* p = PreviousElement(e); p; p = PreviousElement(*p)) {
        Result r = MatchFrom(*p, s, k - 1);
        // NoneHigher ends the walk too: all siblings share the same ancestors, so trying another
        // cannot help.
        if (r != Result::NoMatch) return r;
      }
      return Result::NoEarlierSibling;
  }
  return Result::NoMatch;
}

}  // namespace

// All or nothing: empty text, "a," and "a,,b" all fail in Complex, so a returned list holds at
// least one selector.
std::optional<SelectorList> ParseSelectorList(std::string_view text) {
  Parser p(text);
  SelectorList list;
  for (;;) {
    ComplexSelector s;
    if (!p.Complex(s)) return std::nullopt;
    list.push_back(std::move(s));
    if (p.AtEnd()) break;
    if (!p.AtComma()) return std::nullopt;
  }
  if (list.empty()) return std::nullopt;
  return list;
}

// Parts left empty are skipped, so the compound parsed from "*" fits every element.
bool MatchesCompound(const Element& e, const Compound& c) {
  if (!c.tag.empty() && !SameShort(c.tag, e.tag())) return false;
  if (!c.id.empty() && !SameShort(c.id, e.id())) return false;
  for (const std::string& cls : c.classes)
    if (!e.HasClass(cls)) return false;
  if ((e.state() & c.states) != c.states) return false;
  for (const AttributeCondition& a : c.attributes) {
    const std::string* v = e.GetAttribute(a.name);
    if (!v) return false;
    if (a.match == AttributeMatch::Equals && !SameShort(*v, a.value)) return false;
    if (a.match == AttributeMatch::Includes && !IncludesWord(*v, a.value)) return false;
  }
  // An element without a parent is neither first nor last child, so these never match a root.
  if (c.firstChild && (!e.parent() || PreviousElement(e))) return false;
  if (c.lastChild && (!e.parent() || NextElement(e))) return false;
  return true;
}

bool Matches(const Element& e, const ComplexSelector& s) {
  return !s.compounds.empty() && MatchFrom(e, s, s.compounds.size() - 1) == Result::Match;
}

bool Matches(const Element& e, const SelectorList& list) {
  for (const ComplexSelector& s : list)
    if (Matches(e, s)) return true;
  return false;
}

}  // namespace UiEngine::css
