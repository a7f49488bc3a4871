#include "css/StyleEngine.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "css/SpecifiedStyle.h"
#include "dom/Document.h"
#include "dom/Element.h"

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
};

bool Positional(const ComplexSelector& sel) {
  const Compound& subj = sel.subject();
  if (subj.firstChild || subj.lastChild) return true;
  return !sel.combinators.empty() && (sel.combinators.back() == Combinator::NextSibling ||
                                      sel.combinators.back() == Combinator::SubsequentSibling);
}

// Without a call: msvcrt's memcmp is a slow call under Wine, and these strings are short.
bool SameText(const std::string& a, const std::string& b) {
  std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// Everything of its own that a selector or the inline style can see, equal in both.
bool SameInputs(const Element& a, const Element& b) {
  if (a.state() != b.state() || !SameText(a.tag(), b.tag()) || !SameText(a.id(), b.id())) return false;
  const auto& ca = a.classes();
  const auto& cb = b.classes();
  if (ca.size() != cb.size()) return false;
  for (std::size_t i = 0; i < ca.size(); ++i)
    if (!SameText(ca[i], cb[i])) return false;
  const auto& xa = a.attributes();
  const auto& xb = b.attributes();
  if (xa.size() != xb.size()) return false;
  for (std::size_t i = 0; i < xa.size(); ++i)
    if (!SameText(xa[i].name, xb[i].name) || !SameText(xa[i].value, xb[i].value)) return false;
  return true;
}

const Element* PreviousElement(const Element& e) {
  for (Node* n = e.previousSibling(); n; n = n->previousSibling())
    if (n->isElement()) return n->AsElement();
  return nullptr;
}

// The element styled last among the children of one parent in this walk, so that its next
// sibling with the same inputs can take its style without matching: every rule then
// matches both alike except the positional ones, which are matched again.
struct Previous {
  static constexpr std::size_t kMaxPositional = 32;
  Previous() {}  // positional is filled before it is read: not cleared for every frame
  const Element* element = nullptr;
  bool usable = false;  // false with more positional candidates than fit
  std::uint8_t positionalCount = 0;
  std::uint32_t positionalMatched = 0;  // bit i: positional[i] matched element
  std::array<const RuleRef*, kMaxPositional> positional;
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
    return parent == o.parent && rules == o.rules && inlineStyle == o.inlineStyle;
  }
};
struct ShareKeyHash {
  std::size_t operator()(const ShareKey& k) const {
    std::size_t h = std::hash<const void*>()(k.parent);
    for (std::uint32_t r : k.rules) h = h * 1000003u ^ r;
    return h ^ (std::hash<std::string>()(k.inlineStyle) << 1);
  }
};

}  // namespace

struct StyleEngine::Impl {
  std::vector<std::shared_ptr<const StyleSheet>> sheets;  // user agent first
  std::vector<RuleRef> refs;
  std::unordered_map<std::string, std::vector<const RuleRef*>> byId, byClass, byTag;
  std::vector<const RuleRef*> universal;
  UINT ancestorStates = 0;

  // Styles shared between elements with the same inputs; the entries keep their parent
  // style alive so that its address cannot be reused while it is a key.
  struct Shared {
    std::shared_ptr<const SpecifiedStyle> parent;
    std::shared_ptr<const SpecifiedStyle> style;
  };
  std::unordered_map<ShareKey, Shared, ShareKeyHash> shared;
  std::unordered_map<std::string, std::vector<Declaration>> inlineCache;

  void Index() {
    refs.clear();
    byId.clear();
    byClass.clear();
    byTag.clear();
    universal.clear();
    shared.clear();
    ancestorStates = 0;
    std::size_t count = 0;
    for (auto& sh : sheets)
      for (auto& r : sh->rules) count += r.selectors.size();
    refs.reserve(count);  // pointers into refs stay valid
    std::uint32_t order = 0;
    for (auto& sh : sheets)
      for (auto& r : sh->rules)
        for (auto& sel : r.selectors) {
          refs.push_back(RuleRef{&r, &sel, order++, sh->origin, Positional(sel)});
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
  Stats stats;

  // The style of the previous sibling when it may be taken as it is, else null.
  const std::shared_ptr<const SpecifiedStyle>* SiblingStyle(const Element& e, Previous& prev) {
    if (!prev.element || !prev.usable || PreviousElement(e) != prev.element || !SameInputs(e, *prev.element))
      return nullptr;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < prev.positionalCount; ++i)
      if (Matches(e, *prev.positional[i]->selector)) m |= 1u << i;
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
    prev.element = &e;
    prev.usable = true;
    prev.positionalCount = 0;
    prev.positionalMatched = 0;
    matched.clear();
    auto consider = [&](const std::vector<const RuleRef*>& list) {
      for (const RuleRef* r : list) {
        bool m = Matches(e, *r->selector);
        if (m) matched.push_back(r);
        if (!r->positional) continue;
        if (prev.positionalCount == Previous::kMaxPositional) {
          prev.usable = false;
          continue;
        }
        if (m) prev.positionalMatched |= 1u << prev.positionalCount;
        prev.positional[prev.positionalCount++] = r;
      }
    };
    if (!e.id().empty())
      if (auto it = byId.find(e.id()); it != byId.end()) consider(it->second);
    for (const std::string& c : e.classes())
      if (auto it = byClass.find(c); it != byClass.end()) consider(it->second);
    if (auto it = byTag.find(e.tag()); it != byTag.end()) consider(it->second);
    consider(universal);
    std::sort(matched.begin(), matched.end(), Before);
    // A class written twice finds its rules twice.
    matched.erase(std::unique(matched.begin(), matched.end()), matched.end());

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

const StyleEngine::Stats& StyleEngine::stats() const { return impl_->stats; }

void StyleEngine::Restyle(Element& root, bool all) {
  const ElementDirty marks = ElementDirty::Style | ElementDirty::DescendantStyle | ElementDirty::StyleSubtree;
  Impl& impl = *impl_;
  impl.stats = Stats();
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
    frames.push_back(Frame{&root, 0, subtree, changed, Previous()});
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
    if (down)
      frames.push_back(Frame{down, 0, subtree, changed, Previous()});  // f is not used past here
    else
      frames.pop_back();
  }
}

}  // namespace UiEngine::css
