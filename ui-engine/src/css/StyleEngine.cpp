#include "css/StyleEngine.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "css/SpecifiedStyle.h"
#include "dom/Document.h"
#include "dom/Element.h"
#include "dom/ShortString.h"

namespace UiEngine::css {
namespace {

struct RuleRef {
  const StyleRule* rule;
  const ComplexSelector* selector;
  std::uint32_t order;  // position over all sheets; later wins at equal priority
  Origin origin;
  // Whether it matches may depend on the element's place among its siblings, not only on
  // the element and its ancestors: :first-child or :last-child on the subject, or a + or ~
  // next to it (what stands left of a > or a descendant combinator is an ancestor, the
  // same for all siblings).
  bool positional;
  // Tags, ids and classes that some ancestor must have for it to match (a few of them).
  std::uint8_t ancestorKeyCount;
  std::array<std::uint32_t, 6> ancestorKeys;
};

bool Positional(const ComplexSelector& sel) {
  const Compound& subj = sel.subject();
  if (subj.firstChild || subj.lastChild) return true;
  return !sel.combinators.empty() && (sel.combinators.back() == Combinator::NextSibling ||
                                      sel.combinators.back() == Combinator::SubsequentSibling);
}

// Everything of its own that a selector or the inline style can see, equal in both.
bool SameInputs(const Element& a, const Element& b) {
  if (a.state() != b.state() || !SameShort(a.tag(), b.tag()) || !SameShort(a.id(), b.id())) return false;
  const auto& ca = a.classes();
  const auto& cb = b.classes();
  if (ca.size() != cb.size()) return false;
  for (std::size_t i = 0; i < ca.size(); ++i)
    if (!SameShort(ca[i], cb[i])) return false;
  const auto& xa = a.attributes();
  const auto& xb = b.attributes();
  if (xa.size() != xb.size()) return false;
  for (std::size_t i = 0; i < xa.size(); ++i)
    if (!SameShort(xa[i].name, xb[i].name) || !SameShort(xa[i].value, xb[i].value)) return false;
  return true;
}

const Element* PreviousElement(const Element& e) {
  for (Node* n = e.previousSibling(); n; n = n->previousSibling())
    if (n->isElement()) return n->AsElement();
  return nullptr;
}

std::size_t HashText(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

std::uint32_t TagKey(std::string_view s) { return static_cast<std::uint32_t>(HashText(s)) * 3u + 1u; }
std::uint32_t IdKey(std::string_view s) { return static_cast<std::uint32_t>(HashText(s)) * 5u + 2u; }
std::uint32_t ClassKey(std::string_view s) { return static_cast<std::uint32_t>(HashText(s)) * 7u + 3u; }

// Which compounds must be ancestors of the subject: every one followed by a > or descendant
// combinator, whatever stands right of it (an ancestor's, a sibling's and an ancestor's
// sibling's ancestors are all the subject's). One followed by + or ~ is a sibling of the
// subject or of an ancestor: no key of it is asked of the ancestors.
void CollectAncestorKeys(RuleRef& r) {
  r.ancestorKeyCount = 0;
  const ComplexSelector& sel = *r.selector;
  auto add = [&](std::uint32_t key) {
    if (r.ancestorKeyCount < r.ancestorKeys.size()) r.ancestorKeys[r.ancestorKeyCount++] = key;
  };
  // Nearest first, as far as the places go.
  for (std::size_t k = sel.combinators.size(); k-- > 0;) {
    Combinator c = sel.combinators[k];
    if (c != Combinator::Child && c != Combinator::Descendant) continue;
    const Compound& a = sel.compounds[k];
    if (!a.id.empty()) add(IdKey(a.id));
    for (const std::string& cls : a.classes) add(ClassKey(cls));
    if (!a.tag.empty()) add(TagKey(a.tag));
  }
}

// Counts of the keys of the ancestors of the element being styled: a rule that needs an
// ancestor key not counted cannot match, without walking up the tree to find out.
class AncestorFilter {
 public:
  void Clear() { counts_.fill(0); }
  void Add(const Element& e, std::int32_t d) {
    Bump(TagKey(e.tag()), d);
    if (!e.id().empty()) Bump(IdKey(e.id()), d);
    for (const std::string& c : e.classes()) Bump(ClassKey(c), d);
  }
  bool MayMatch(const RuleRef& r) const {
    for (std::size_t i = 0; i < r.ancestorKeyCount; ++i)
      if (counts_[r.ancestorKeys[i] & kMask] == 0) return false;
    return true;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  static constexpr std::uint32_t kMask = kSize - 1;
  void Bump(std::uint32_t key, std::int32_t d) { counts_[key & kMask] += static_cast<std::uint32_t>(d); }
  std::array<std::uint32_t, kSize> counts_{};
};

// The rules whose subject may match elements of one tag, id and set of classes, in cascade
// order and each once, so that what matches comes out sorted.
struct Candidates {
  static constexpr std::size_t kMaxPositional = 32;
  std::vector<const RuleRef*> rules;
  std::vector<std::uint32_t> positional;  // indexes into rules of the positional ones
};

// The element styled last among the children of one parent in this walk, so that its next
// sibling with the same inputs can take its style without matching: every rule then
// matches both alike except the positional ones, which are matched again.
struct Previous {
  const Element* element = nullptr;
  const Candidates* candidates = nullptr;
  std::uint32_t positionalMatched = 0;  // bit i: candidates->positional[i] matched element
};

struct TextHash {
  std::size_t operator()(const std::string& s) const { return HashText(s); }
};
struct TextEqual {
  bool operator()(const std::string& a, const std::string& b) const { return SameShort(a, b); }
};

// A row of a list holds only its text: no frame is needed to walk it.
bool HasElementChild(const Element& e) {
  for (const auto& c : e.children())
    if (c->isElement()) return true;
  return false;
}

// An element of the restyle walk whose children are being looked at.
struct Frame {
  Element* e;
  std::size_t next;  // the child to look at next
  bool subtree;      // restyle everything below
  bool changed;      // its style changed: inherited values below may have
  Previous prev;
};

// Cascade order of a matched rule for normal declarations.
bool Before(const RuleRef* a, const RuleRef* b) {
  if (a->origin != b->origin) return a->origin < b->origin;
  if (a->selector->specificity != b->selector->specificity) return a->selector->specificity < b->selector->specificity;
  return a->order < b->order;
}

struct ShareKey {
  const SpecifiedStyle* parent;
  std::vector<std::uint32_t> rules;
  std::string inlineStyle;
  bool operator==(const ShareKey& o) const {
    if (parent != o.parent || rules.size() != o.rules.size() || !SameShort(inlineStyle, o.inlineStyle)) return false;
    for (std::size_t i = 0; i < rules.size(); ++i)
      if (rules[i] != o.rules[i]) return false;
    return true;
  }
};
struct ShareKeyHash {
  std::size_t operator()(const ShareKey& k) const {
    std::size_t h = reinterpret_cast<std::uintptr_t>(k.parent);
    for (std::uint32_t r : k.rules) h = h * 1000003u ^ r;
    return k.inlineStyle.empty() ? h : h ^ (HashText(k.inlineStyle) << 1);
  }
};

}  // namespace

struct StyleEngine::Impl {
  std::vector<std::shared_ptr<const StyleSheet>> sheets;  // user agent first
  std::vector<RuleRef> refs;
  std::unordered_map<std::string, std::vector<const RuleRef*>, TextHash, TextEqual> byId, byClass, byTag;
  std::vector<const RuleRef*> universal;
  UINT ancestorStates = 0;
  StyleEngine::SiblingReach siblingReach = StyleEngine::SiblingReach::None;
  bool siblingDescendants = false;

  // Styles shared between elements with the same inputs; the entries keep their parent
  // style alive so that its address cannot be reused while it is a key.
  struct Shared {
    std::shared_ptr<const SpecifiedStyle> parent;
    std::shared_ptr<const SpecifiedStyle> style;
  };
  std::unordered_map<ShareKey, Shared, ShareKeyHash> shared;
  std::unordered_map<std::string, std::vector<Declaration>> inlineCache;
  // Candidates by tag, id and classes (see CandidateKey); emptied between walks only, as
  // the walk's Previous entries point into it.
  std::unordered_map<std::string, Candidates, TextHash, TextEqual> candidates;
  std::string candidateKey;

  void NoteSiblingReach(const ComplexSelector& sel) {
    const auto& cs = sel.combinators;
    for (std::size_t k = 0; k < cs.size(); ++k) {
      bool next = cs[k] == Combinator::NextSibling, any = cs[k] == Combinator::SubsequentSibling;
      if (!next && !any) continue;
      // "a ~ b", or "a + b + c": a change of one element reaches beyond its next sibling.
      bool chained = k + 1 < cs.size() && (cs[k + 1] == Combinator::NextSibling || cs[k + 1] == Combinator::SubsequentSibling);
      if (any || chained) siblingReach = StyleEngine::SiblingReach::AllFollowing;
      else if (siblingReach == StyleEngine::SiblingReach::None) siblingReach = StyleEngine::SiblingReach::Next;
      for (std::size_t j = k + 1; j < cs.size(); ++j)
        if (cs[j] == Combinator::Descendant || cs[j] == Combinator::Child) siblingDescendants = true;
    }
  }

  void Index() {
    refs.clear();
    byId.clear();
    byClass.clear();
    byTag.clear();
    universal.clear();
    shared.clear();
    candidates.clear();
    ancestorStates = 0;
    siblingReach = StyleEngine::SiblingReach::None;
    siblingDescendants = false;
    std::size_t count = 0;
    for (auto& sh : sheets)
      for (auto& r : sh->rules) count += r.selectors.size();
    refs.reserve(count);  // pointers into refs stay valid
    std::uint32_t order = 0;
    for (auto& sh : sheets)
      for (auto& r : sh->rules)
        for (auto& sel : r.selectors) {
          refs.push_back(RuleRef{&r, &sel, order++, sh->origin, Positional(sel), 0, {}});
          CollectAncestorKeys(refs.back());
          const RuleRef* ref = &refs.back();
          const Compound& subj = sel.subject();
          if (!subj.id.empty())
            byId[subj.id].push_back(ref);
          else if (!subj.classes.empty())
            byClass[subj.classes.front()].push_back(ref);
          else if (!subj.tag.empty())
            byTag[subj.tag].push_back(ref);
          else
            universal.push_back(ref);
          for (std::size_t k = 0; k + 1 < sel.compounds.size(); ++k) ancestorStates |= sel.compounds[k].states;
          NoteSiblingReach(sel);
        }
  }

  const std::vector<Declaration>& InlineDeclarations(const std::string& text, const Element& e) {
    auto it = inlineCache.find(text);
    if (it != inlineCache.end()) return it->second;
    if (inlineCache.size() > 4096) inlineCache.clear();
    static const std::wstring kNoBase = L"app://base/";
    const std::wstring& base = e.document() ? e.document()->baseUrl() : kNoBase;
    return inlineCache.emplace(text, ParseDeclarationList(text, base)).first->second;
  }

  // Reused by every Compute: no allocation per element when its style is shared.
  std::vector<const RuleRef*> matched;
  ShareKey key;
  // Reused by every Restyle (its frames live in a Restyle of its own).
  std::vector<Frame> frames;
  AncestorFilter ancestors;  // of the element being styled in a Restyle
  Stats stats;

  static void AppendPart(std::string& key, std::string_view part) {
    std::uint32_t n = static_cast<std::uint32_t>(part.size());
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(part.data(), part.size());
  }

  // Merged once per tag and the id and classes that rules name (not per id and class of
  // the page: rows with an id each would fill the memo), so an element needs no sort.
  const Candidates& CandidatesFor(const Element& e) {
    std::string& k = candidateKey;
    k.clear();
    AppendPart(k, e.tag());
    auto id = e.id().empty() ? byId.end() : byId.find(e.id());
    k.push_back(id != byId.end() ? '#' : '-');
    if (id != byId.end()) AppendPart(k, e.id());
    for (const std::string& cls : e.classes())
      if (byClass.count(cls)) AppendPart(k, cls);
    auto it = candidates.find(k);
    if (it != candidates.end()) return it->second;
    Candidates c;
    auto add = [&](const std::vector<const RuleRef*>& list) { c.rules.insert(c.rules.end(), list.begin(), list.end()); };
    if (id != byId.end()) add(id->second);
    for (const std::string& cls : e.classes())
      if (auto f = byClass.find(cls); f != byClass.end()) add(f->second);
    if (auto f = byTag.find(e.tag()); f != byTag.end()) add(f->second);
    add(universal);
    std::sort(c.rules.begin(), c.rules.end(), Before);
    // A class written twice finds its rules twice.
    c.rules.erase(std::unique(c.rules.begin(), c.rules.end()), c.rules.end());
    for (std::size_t i = 0; i < c.rules.size(); ++i)
      if (c.rules[i]->positional) c.positional.push_back(static_cast<std::uint32_t>(i));
    return candidates.emplace(k, std::move(c)).first->second;
  }

  // The style of the previous sibling when it may be taken as it is, else null.
  const std::shared_ptr<const SpecifiedStyle>* SiblingStyle(const Element& e, Previous& prev) {
    if (!prev.element || PreviousElement(e) != prev.element || !SameInputs(e, *prev.element)) return nullptr;
    const Candidates& c = *prev.candidates;
    if (c.positional.size() > Candidates::kMaxPositional) return nullptr;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < c.positional.size(); ++i)
      if (Matches(e, *c.rules[c.positional[i]]->selector)) m |= 1u << i;
    if (m != prev.positionalMatched) return nullptr;
    const Element* from = prev.element;
    prev.element = &e;
    ++stats.fromSibling;
    return &from->specifiedStylePtr();
  }

  std::shared_ptr<const SpecifiedStyle> Compute(const Element& e, const std::shared_ptr<const SpecifiedStyle>& parent,
                                                Previous& prev) {
    if (const auto* s = SiblingStyle(e, prev)) return *s;
    ++stats.matched;
    const Candidates& cand = CandidatesFor(e);
    prev.element = &e;
    prev.candidates = &cand;
    prev.positionalMatched = 0;
    matched.clear();
    std::uint32_t bit = 1;
    for (const RuleRef* r : cand.rules) {
      bool m = ancestors.MayMatch(*r) && Matches(e, *r->selector);
      if (m) matched.push_back(r);
      if (r->positional) {
        if (m) prev.positionalMatched |= bit;
        bit <<= 1;
      }
    }

    const std::string* inlineAttr = e.GetAttribute("style");
    key.parent = parent.get();
    key.rules.clear();
    for (const RuleRef* r : matched) key.rules.push_back(r->order);
    if (inlineAttr)
      key.inlineStyle = *inlineAttr;
    else
      key.inlineStyle.clear();
    if (auto it = shared.find(key); it != shared.end()) return it->second.style;

    std::array<const std::string*, kPropertyCount> win{};
    for (const RuleRef* r : matched)
      for (const Declaration& d : r->rule->declarations)
        if (!d.important) win[static_cast<std::size_t>(d.property)] = &d.value;
    const std::vector<Declaration>* inl = inlineAttr ? &InlineDeclarations(*inlineAttr, e) : nullptr;
    if (inl)
      for (const Declaration& d : *inl)
        if (!d.important) win[static_cast<std::size_t>(d.property)] = &d.value;
    for (const RuleRef* r : matched)
      for (const Declaration& d : r->rule->declarations)
        if (d.important) win[static_cast<std::size_t>(d.property)] = &d.value;
    if (inl)
      for (const Declaration& d : *inl)
        if (d.important) win[static_cast<std::size_t>(d.property)] = &d.value;

    auto style = std::make_shared<SpecifiedStyle>();
    for (std::size_t i = 0; i < kPropertyCount; ++i) {
      auto p = static_cast<Property>(i);
      if (win[i]) {
        style->Set(p, *win[i], false);
      } else if (IsInherited(p) && parent) {
        if (const SpecifiedValue* v = parent->Get(p)) style->Set(p, v->text, true);
      }
    }
    if (shared.size() > 20000) shared.clear();
    std::shared_ptr<const SpecifiedStyle> result = std::move(style);
    shared.emplace(key, Shared{parent, result});
    return result;
  }
};

StyleEngine::StyleEngine() : impl_(std::make_unique<Impl>()) {
  impl_->sheets.push_back(UserAgentStyleSheet());
  impl_->Index();
}

StyleEngine::~StyleEngine() = default;

void StyleEngine::SetAuthorSheets(const std::vector<std::shared_ptr<const StyleSheet>>& sheets) {
  impl_->sheets.clear();
  impl_->sheets.push_back(UserAgentStyleSheet());
  for (auto& s : sheets)
    if (s) impl_->sheets.push_back(s);
  impl_->Index();
}

UINT StyleEngine::ancestorStates() const { return impl_->ancestorStates; }
StyleEngine::SiblingReach StyleEngine::siblingReach() const { return impl_->siblingReach; }
bool StyleEngine::siblingReachesDescendants() const { return impl_->siblingDescendants; }

const StyleEngine::Stats& StyleEngine::stats() const { return impl_->stats; }

void StyleEngine::Restyle(Element& root, bool all) {
  const ElementDirty marks = ElementDirty::Style | ElementDirty::DescendantStyle | ElementDirty::StyleSubtree;
  Impl& impl = *impl_;
  impl.stats = Stats();
  if (impl.candidates.size() > 4096) impl.candidates.clear();
  impl.ancestors.Clear();
  for (const Element* a = root.parent(); a; a = a->parent()) impl.ancestors.Add(*a, 1);
  // Restyles e when it needs it; true when its children must be visited, with what they
  // are to do in subtree and changed.
  auto visit = [&](Element& e, bool& subtree, bool& changed, Previous& prev) {
    ElementDirty d = e.dirty();
    bool parentChanged = changed;
    changed = false;
    if (subtree || parentChanged || Any(d & (ElementDirty::Style | ElementDirty::StyleSubtree))) {
      static const std::shared_ptr<const SpecifiedStyle> none;
      const std::shared_ptr<const SpecifiedStyle>& parentStyle = e.parent() ? e.parent()->specifiedStylePtr() : none;
      std::shared_ptr<const SpecifiedStyle> next = impl.Compute(e, parentStyle, prev);
      const auto& old = e.specifiedStylePtr();
      if (next != old && !(old && *next == *old)) {
        e.SetSpecifiedStyle(std::move(next));
        changed = true;
      }
    }
    subtree = subtree || Any(d & ElementDirty::StyleSubtree);
    e.ClearDirty(marks);
    return subtree || changed || Any(d & ElementDirty::DescendantStyle);
  };

  // A child with no mark, under a parent that neither changed nor restyles its whole
  // subtree, is passed over without a visit: a change on one row of a long list costs a
  // look at each sibling's marks.
  std::vector<Frame>& frames = impl.frames;
  frames.clear();
  {
    bool subtree = all, changed = false;
    Previous prev;
    if (!visit(root, subtree, changed, prev)) return;
    frames.push_back(Frame{&root, 0, subtree, changed, {}});
    impl.ancestors.Add(root, 1);
  }
  while (!frames.empty()) {
    Frame& f = frames.back();
    const auto& kids = f.e->children();
    const std::size_t count = kids.size();
    Element* down = nullptr;
    bool subtree = false, changed = false;
    while (f.next < count) {
      Element* c = kids[f.next++]->AsElement();
      if (!c || (!f.subtree && !f.changed && !Any(c->dirty() & marks))) continue;
      subtree = f.subtree;
      changed = f.changed;
      if (visit(*c, subtree, changed, f.prev) && HasElementChild(*c)) {
        down = c;
        break;
      }
    }
    if (down) {
      frames.push_back(Frame{down, 0, subtree, changed, {}});  // f is not used past here
      impl.ancestors.Add(*down, 1);
    } else {
      impl.ancestors.Add(*f.e, -1);
      frames.pop_back();
    }
  }
}

}  // namespace UiEngine::css
