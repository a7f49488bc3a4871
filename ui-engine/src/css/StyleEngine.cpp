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
          refs.push_back(RuleRef{&r, &sel, order++, sh->origin});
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

  std::shared_ptr<const SpecifiedStyle> Compute(const Element& e, const std::shared_ptr<const SpecifiedStyle>& parent) {
    matched.clear();
    auto consider = [&](const std::vector<const RuleRef*>& list) {
      for (const RuleRef* r : list)
        if (Matches(e, *r->selector)) matched.push_back(r);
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

void StyleEngine::Restyle(Element& root, bool all) {
  struct Item {
    Element* e;
    bool subtree;        // restyle everything below
    bool parentChanged;  // the parent's style changed: inherited values may have
  };
  std::vector<Item> stack{{&root, all, false}};
  const ElementDirty marks = ElementDirty::Style | ElementDirty::DescendantStyle | ElementDirty::StyleSubtree;
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    Element& e = *it.e;
    ElementDirty d = e.dirty();
    bool changed = false;
    if (it.subtree || it.parentChanged || Any(d & (ElementDirty::Style | ElementDirty::StyleSubtree))) {
      static const std::shared_ptr<const SpecifiedStyle> none;
      const std::shared_ptr<const SpecifiedStyle>& parentStyle = e.parent() ? e.parent()->specifiedStylePtr() : none;
      std::shared_ptr<const SpecifiedStyle> next = impl_->Compute(e, parentStyle);
      const auto& old = e.specifiedStylePtr();
      if (next != old && !(old && *next == *old)) {
        e.SetSpecifiedStyle(std::move(next));
        changed = true;
      }
    }
    bool subtree = it.subtree || Any(d & ElementDirty::StyleSubtree);
    e.ClearDirty(marks);
    if (!(subtree || changed || Any(d & ElementDirty::DescendantStyle))) continue;
    const auto& kids = e.children();
    for (auto k = kids.rbegin(); k != kids.rend(); ++k)
      if (Element* c = (*k)->AsElement()) stack.push_back(Item{c, subtree, changed});
  }
}

}  // namespace UiEngine::css
