/*
 * Edits and walks the element tree, and records what each edit leaves to be restyled or laid out.
 * The inserting methods check the depth, change the child list, set parent and index, and go
 * through AdoptRange; removal goes through Orphan. These two give or take away the document below
 * a node, and the dirty flags climb the ancestors and end in Document::MarkDirty. AppendParsed
 * leaves the depth check and the marks to its caller. Walks of whole subtrees use an explicit
 * stack or the parent and index links, not recursion.
 */
#include "dom/Element.h"

#include <algorithm>

#include "css/SpecifiedStyle.h"
#include "css/StyleEngine.h"
#include "dom/Document.h"
#include "dom/NodePool.h"
#include "dom/ShortString.h"
#include "dom/Text.h"

namespace UiEngine {
namespace {

// Every element lives in this pool, so that a handle can be checked before it is
// dereferenced. Never destroyed: elements held by other statics may go at exit after it.
NodePool<sizeof(Element)>& Pool() {
  static auto* pool = new NodePool<sizeof(Element)>();
  return *pool;
}

const std::shared_ptr<const SpecifiedStyle>& EmptyStyle() {
  static const std::shared_ptr<const SpecifiedStyle> empty = std::make_shared<SpecifiedStyle>();
  return empty;
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Leaves no empty entries: leading, trailing and repeated blanks are skipped, so " a  b " gives
// "a" and "b". Order and duplicates are kept as written.
void SplitClasses(std::string_view v, InlineVector<std::string>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && IsAsciiSpace(v[i])) ++i;
    std::size_t start = i;
    while (i < v.size() && !IsAsciiSpace(v[i])) ++i;
    // Trailing blanks bring the loop here with start == i, which must not append an empty class.
    if (i > start) AssignShort(out.Append(), v.substr(start, i - start));
  }
}

}  // namespace

void* Element::operator new(std::size_t size) {
  // Element is final: every element has this size.
  return size == sizeof(Element) ? Pool().Allocate() : ::operator new(size);
}

// The size tells which allocator the memory came from, so this test must mirror the one in
// operator new.
void Element::operator delete(void* p, std::size_t size) {
  if (size == sizeof(Element))
    Pool().Free(p);
  else
    ::operator delete(p);
}

// Starting from the shared empty style keeps style_ non-null, which specifiedStyle() relies on
// when it dereferences it.
Element::Element(std::string tag) : Node(NodeKind::Element), tag_(std::move(tag)), style_(EmptyStyle()) {}

Element::Element() : Node(NodeKind::Element), style_(EmptyStyle()) {}

RefPtr<Element> Element::NewParsed(std::string_view tag) {
  RefPtr<Element> e(new Element());
  AssignShort(e->tag_, tag);
  return e;
}

Element::~Element() {
  // Frees the subtree without recursion, and without a list of its own: freeing must not
  // allocate. The last child, when only this tree holds it and it has children, is emptied
  // first; any other child is let go (freed when nothing else holds it); an emptied child
  // goes from its parent, and so on up.
  Element* at = this;
  for (;;) {
    NodeList& kids = at->children_;
    if (!kids.empty()) {
      Node& last = *kids.back();
      Element* e = last.AsElement();
      // A count of 1 is the entry in `kids` itself. With A > B > C, `at` goes from A to B, C is
      // dropped as childless, B is then erased from A, and the loop ends at A. A child held
      // elsewhere is not descended into, so it keeps its own children.
      if (last.refCount() == 1 && e && !e->children_.empty()) {
        at = e;
        continue;
      }
      // Cleared before the entry goes: a node that someone else still holds must not point at a
      // parent being freed.
      last.parent_ = nullptr;
      last.index_ = 0;
      kids.erase(kids.size() - 1);
      continue;
    }
    if (at == this) return;
    Element* up = at->parent_;  // `at` is its last child, emptied now: freed with the entry
    at->parent_ = nullptr;
    at->index_ = 0;
    // This runs the destructor of `at`, which finds no children and returns at once, so
    // destructors nest one level however deep the tree is. `up` was read beforehand because `at`
    // is gone afterwards.
    up->children_.erase(up->children_.size() - 1);
    at = up;
  }
}

Element* Element::FromHandle(HELEMENT he) {
  const auto value = reinterpret_cast<std::uintptr_t>(he);
  if (static_cast<std::uint32_t>(value) != value) return nullptr;  // no handle is that large
  return static_cast<Element*>(Pool().FromHandle(static_cast<std::uint32_t>(value)));
}

HELEMENT Element::handle() const { return reinterpret_cast<HELEMENT>(std::uintptr_t{Pool().HandleOf(this)}); }

// Counts twice: hostRefs_ tells how many references the host may give back, while the shared count
// keeps the element alive.
void Element::AddHostRef() {
  ++hostRefs_;
  AddRef();
}

bool Element::ReleaseHostRef() {
  if (hostRefs_ == 0) return false;
  // Lowered before Release(), which may delete this element; no member may be touched after that
  // call.
  --hostRefs_;
  Release();
  return true;
}

// The result points into attrs_, so do not keep it across a change of the attributes.
const std::string* Element::GetAttribute(std::string_view name) const {
  for (const Attribute& a : attrs_)
    if (SameShort(a.name, name)) return &a.value;
  return nullptr;
}

void Element::UpdateCachedAttribute(const Attribute& a) {
  if (a.name == std::string_view("id"))
    AssignShort(id_, a.value);
  else if (a.name == std::string_view("class"))
    SplitClasses(a.value, classes_);
}

void Element::SetAttribute(std::string_view name, std::string_view value) {
  Attribute* found = nullptr;
  for (Attribute& a : attrs_)
    if (a.name == name) found = &a;
  if (found) {
    // An unchanged value returns before the document is told, so setting the same value again
    // costs no restyle.
    if (found->value == value) return;
    found->value = std::string(value);
  } else {
    attrs_.push_back(Attribute{std::string(name), std::string(value)});
    found = &attrs_.back();
  }
  // The cached id and classes must be current before AttributeChanged hands this element to the
  // document.
  UpdateCachedAttribute(*found);
  if (Document* d = document()) d->AttributeChanged(*this);
}

// Does without the search SetAttribute makes and relies on the caller not to repeat a name.
void Element::AddParsedAttribute(std::string_view name, std::string_view value) {
  Attribute& a = attrs_.Append();
  AssignShort(a.name, name);
  AssignShort(a.value, value);
  UpdateCachedAttribute(a);
  if (Document* d = document()) d->AttributeChanged(*this);
}

void Element::RemoveAttribute(std::string_view name) {
  for (std::size_t i = 0; i < attrs_.size(); ++i) {
    if (attrs_[i].name != name) continue;
    attrs_.erase(i);
    if (name == "id") id_.clear();
    if (name == "class") classes_.clear();
    if (Document* d = document()) d->AttributeChanged(*this);
    return;
  }
}

bool Element::HasClass(std::string_view name) const {
  for (const std::string& c : classes_)
    if (SameShort(c, name)) return true;
  return false;
}

bool Element::SetState(UINT set, UINT clear) {
  // Clearing comes last, so a bit in both masks ends up off. With state 1, set 2 and clear 1, next
  // is 2 and changed is 3: both bits are reported to the document.
  UINT next = (state_ | set) & ~clear;
  UINT changed = next ^ state_;
  if (!changed) return false;
  state_ = next;
  if (Document* d = document()) d->StateChanged(*this, changed);
  return true;
}

// Restores the rule that children_[i]->index_ == i, which sibling lookup, NextInSubtree and
// removal through a child's own index depend on.
void Element::Renumber(std::size_t from) {
  for (std::size_t i = from; i < children_.size(); ++i) children_[i]->index_ = i;
}

void Element::Adopt(Node& child, std::size_t index) {
  child.parent_ = this;
  child.index_ = index;
  AdoptRange(index, index + 1);
}

// Expects children_[from, to) to have parent and index set already. It attaches them, then marks
// the neighbours, the later siblings and the ancestors once for the whole range.
void Element::AdoptRange(std::size_t from, std::size_t to) {
  // A tree being built outside a document is marked when it is put into one.
  Document* d = document();
  if (!d || from >= to) return;
  bool restyle = false;
  for (std::size_t k = from; k < to; ++k) {
    Node& c = *children_[k];
    if (Element* e = c.AsElement()) {
      // Elements that already carry this document, as those from AppendParsed do, are not walked
      // again.
      if (e->document_ != d) e->AttachSubtree(d);  // marks it for style and layout
      restyle = true;
    } else {
      c.document_ = d;
    }
  }
  // :first-child, :last-child and sibling combinators of the neighbours may change.
  if (from > 0)
    if (Element* p = children_[from - 1]->AsElement()) {
      p->dirty_ = p->dirty_ | ElementDirty::Style;
      restyle = true;
    }
  if (to < children_.size())
    if (Element* n = children_[to]->AsElement()) {
      n->dirty_ = n->dirty_ | ElementDirty::Style;
      restyle = true;
    }
  // Starts at `to`, since the new elements were marked when they were attached.
  if (restyle) MarkSiblingsFrom(to);
  if (restyle) {
    // Stops at the first ancestor already flagged, counting on those above it having been flagged
    // too. Clearing the flag on an ancestor while a descendant keeps it would cut later climbs
    // short.
    for (Element* p = this; p && !Any(p->dirty_ & ElementDirty::DescendantStyle); p = p->parent())
      p->dirty_ = p->dirty_ | ElementDirty::DescendantStyle;
    d->MarkDirty(DirtyFlags::Style | DirtyFlags::Layout | DirtyFlags::Paint);
  }
  MarkLayoutDirty();
}

std::size_t Element::depth() const {
  std::size_t d = 1;
  for (const Element* p = parent(); p; p = p->parent()) ++d;
  return d;
}

// The min keeps the unsigned subtraction from wrapping. An element at depth 1 has room for 255
// levels, one at depth 256 for none.
std::size_t Element::RoomBelow() const { return kMaxTreeDepth - std::min(depth(), kMaxTreeDepth); }

bool Element::Fits(const Node& n, std::size_t room) {
  const Element* top = n.AsElement();
  if (!top) return true;
  if (room == 0) return false;
  bool leaf = true;
  // An element without element children takes up one level, which room >= 1 covers, so the common
  // case allocates no stack.
  for (const auto& c : top->children_) leaf = leaf && !c->isElement();
  if (leaf) return true;
  // Levels of elements in n's subtree, walked without recursion.
  std::vector<std::pair<const Element*, std::size_t>> stack{{top, 1}};
  while (!stack.empty()) {
    auto [e, level] = stack.back();
    stack.pop_back();
    // n itself is level 1: with room 2, a chain of three elements fails when level 3 is popped.
    if (level > room) return false;
    for (const auto& c : e->children_)
      if (const Element* ce = c->AsElement()) stack.push_back({ce, level + 1});
  }
  return true;
}

bool Element::AppendChild(RefPtr<Node> child) {
  // Everything is checked before the child leaves its old parent, so a refusal changes neither
  // tree.
  if (!child || child.get() == this || !Fits(*child, RoomBelow())) return false;
  // `child` holds its own reference, so the node survives being removed from the old parent.
  if (Element* old = child->parent_) old->RemoveChild(child->index_);
  Node& n = *child;
  children_.push_back(std::move(child));
  Adopt(n, children_.size() - 1);
  return true;
}

bool Element::InsertChild(std::size_t index, RefPtr<Node> child) {
  if (!child || child.get() == this || !Fits(*child, RoomBelow())) return false;
  if (Element* old = child->parent_) old->RemoveChild(child->index_);
  // Clamped after the removal, which may have shortened this very list: moving A to index 2 in [A,
  // B] first leaves [B], so the index becomes 1 and the result is [B, A].
  if (index > children_.size()) index = children_.size();
  Node& n = *child;
  children_.insert(index, std::move(child));
  Renumber(index + 1);
  Adopt(n, index);
  return true;
}

void Element::Orphan(Node& n) {
  n.parent_ = nullptr;
  n.index_ = 0;
  if (Element* e = n.AsElement())
    e->DetachSubtree();
  else
    n.document_ = nullptr;
}

RefPtr<Node> Element::RemoveChild(std::size_t index) {
  if (index >= children_.size()) return nullptr;
  // Moved out before the erase, so the node is still alive for Orphan and for the caller.
  RefPtr<Node> n = std::move(children_[index]);
  children_.erase(index);
  Renumber(index);
  Orphan(*n);
  // After the erase, index - 1 and index are the nodes that were on either side: taking B out of
  // [A, B, C] at index 1 leaves A at 0 and C at 1. Rules such as :last-child may now match them
  // differently.
  if (index > 0 && children_[index - 1]->isElement()) children_[index - 1]->AsElement()->MarkStyleDirty();
  if (index < children_.size() && children_[index]->isElement()) children_[index]->AsElement()->MarkStyleDirty();
  MarkSiblingsFrom(index);
  MarkLayoutDirty();
  return n;
}

void Element::MarkSiblingsFrom(std::size_t from) {
  Document* d = document();
  if (!d) return;
  const css::StyleEngine& styles = d->styleEngine();
  const auto reach = styles.siblingReach();
  if (reach == css::StyleEngine::SiblingReach::None) return;
  const ElementDirty bits =
      styles.siblingReachesDescendants() ? ElementDirty::Style | ElementDirty::StyleSubtree : ElementDirty::Style;
  for (std::size_t k = from; k < children_.size(); ++k) {
    Element* s = children_[k]->AsElement();
    if (!s) continue;
    // Set directly because MarkStyleDirty adds just Style, while `bits` may also hold
    // StyleSubtree. The call after it flags the ancestors and the document.
    s->dirty_ = s->dirty_ | bits;
    s->MarkStyleDirty();
    // Text nodes were skipped above, so this stops after the first following element rather than
    // the first following node.
    if (reach == css::StyleEngine::SiblingReach::Next) break;
  }
}

void Element::RemoveAllChildren() {
  if (children_.empty()) return;
  // Nodes held elsewhere outlive clear(), so each is cut from this parent and document first.
  for (auto& n : children_) Orphan(*n);
  children_.clear();  // releases the nodes no one else holds
  MarkLayoutDirty();
}

void Element::InsertChildren(std::size_t index, std::vector<RefPtr<Node>> nodes) {
  const std::size_t room = RoomBelow();
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                             [this, room](const RefPtr<Node>& n) {
                               // Nodes that already have a parent are left out here, whereas
                               // AppendChild and InsertChild move them.
                               return !n || n->parent_ || n.get() == this || !Fits(*n, room);
                             }),
              nodes.end());
  if (nodes.empty()) return;
  if (index > children_.size()) index = children_.size();
  const std::size_t count = nodes.size();
  children_.insert(index, nodes.data(), nodes.data() + count);
  // Runs to the end, not just over the new nodes: two nodes inserted at 1 push the old child 1 to
  // index 3.
  for (std::size_t k = index; k < children_.size(); ++k) {
    children_[k]->parent_ = this;
    children_[k]->index_ = k;
  }
  AdoptRange(index, index + count);
}

// Needs a non-null child. The index is read before push_back, when size() is still the new node's
// position.
void Element::AppendParsed(RefPtr<Node> child) {
  child->parent_ = this;
  child->index_ = children_.size();
  if (document_) {
    // Into a document already: marked as AttachSubtree would, while the node is at hand,
    // so that AdoptRange need not walk the new tree again.
    child->document_ = document_;
    if (Element* e = child->AsElement())
      e->dirty_ = e->dirty_ | ElementDirty::Style | ElementDirty::DescendantStyle | ElementDirty::Layout;
  }
  children_.push_back(std::move(child));
}

std::vector<RefPtr<Node>> Element::TakeChildren() {
  std::vector<RefPtr<Node>> old = children_.TakeAll();
  for (auto& n : old) Orphan(*n);
  if (!old.empty()) MarkLayoutDirty();
  return old;
}

Element* Element::NextInSubtree(Element* e, const Element* top) {
  for (auto& c : e->children_)
    if (Element* ce = c->AsElement()) return ce;
  // With no element below e, climbs until some level has a later element sibling. Reaching `top`
  // ends the walk before its own siblings are looked at. Parent and index links must be right
  // throughout the subtree.
  for (; e != top; e = e->parent_) {
    const NodeList& siblings = e->parent_->children_;
    for (std::size_t i = e->index_ + 1; i < siblings.size(); ++i)
      if (Element* s = siblings[i]->AsElement()) return s;
  }
  return nullptr;
}

void Element::AttachSubtree(Document* doc) {
  for (Element* e = this; e; e = NextInSubtree(e, this)) {
    e->document_ = doc;
    e->dirty_ = e->dirty_ | ElementDirty::Style | ElementDirty::DescendantStyle | ElementDirty::Layout;
    for (auto& c : e->children_)
      if (c->isText()) c->document_ = doc;
  }
}

void Element::DetachSubtree() {
  if (!document_ && !layout) {
    // Never in a document (a fragment being built): nothing below is either.
    return;
  }
  for (Element* e = this; e; e = NextInSubtree(e, this)) {
    e->document_ = nullptr;
    e->layout.reset();
    for (auto& c : e->children_)
      if (c->isText()) c->document_ = nullptr;
  }
}

// Empty text leaves no children at all. The depth cap cannot refuse the new node, as Fits accepts
// any node that is not an element.
void Element::SetText(std::wstring_view text) {
  RemoveAllChildren();
  if (!text.empty()) AppendChild(MakeRef<Text>(std::wstring(text)));
}

namespace {

// Calls visit(text) for each text below `root` in document order, and enter(element) for each
// element, whose children follow only when it returns true. A stack of its own, not
// recursion: the tree may be as deep as the cap allows.
template <class VisitText, class Enter>
void WalkText(const Element& root, VisitText&& visit, Enter&& enter) {
  std::vector<const Node*> stack;
  auto push = [&](const Element& e) {
    // Pushed last to first, so the first child is popped first and document order holds.
    for (auto it = e.children().rbegin(); it != e.children().rend(); ++it) stack.push_back(it->get());
  };
  push(root);
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (const Text* t = n->AsText()) {
      visit(*t);
    } else if (const Element* e = n->AsElement()) {
      if (enter(*e)) push(*e);
    }
  }
}

}  // namespace

std::wstring Element::TextContent() const {
  std::wstring out;
  WalkText(*this, [&](const Text& t) { out += t.data(); }, [](const Element&) { return true; });
  return out;
}

std::wstring Element::VisibleText() const {
  // A prefix test, so values such as "pre-wrap" also return the text as stored.
  if (const SpecifiedValue* ws = specifiedStyle().Get(Property::WhiteSpace))
    if (ws->text.compare(0, 3, "pre") == 0) return TextContent();
  // Blanks collapsed, a <br> read as a line break, no blanks at the ends of lines.
  std::wstring out;
  // A run of blanks is written as one space when the next visible character arrives, so blanks at
  // the end never appear. It lives outside `visit` so that a run can span text nodes. " a  b <br>
  // c" gives "a b", a line break, then "c".
  bool pendingSpace = false;
  auto visit = [&](const Text& t) {
    for (wchar_t c : t.data()) {
      if (IsHtmlSpace(c)) {
        pendingSpace = true;
        continue;
      }
      if (pendingSpace && !out.empty() && out.back() != L'\n') out.push_back(L' ');
      pendingSpace = false;
      out.push_back(c);
    }
  };
  auto enter = [&](const Element& e) {
    if (e.tag() != "br") return true;
    out.push_back(L'\n');
    // Drops blanks before the break; the check for a newline at the end of `out` drops those after
    // it.
    pendingSpace = false;
    return false;
  };
  WalkText(*this, visit, enter);
  return out;
}

const SpecifiedStyle& Element::specifiedStyle() const { return *style_; }

void Element::SetSpecifiedStyle(std::shared_ptr<const SpecifiedStyle> style) {
  if (!style) style = EmptyStyle();
  // Compares pointers, not contents: a different object with equal values still raises
  // styleGeneration_ and asks for layout.
  if (style == style_) return;
  style_ = std::move(style);
  ++styleGeneration_;
  MarkLayoutDirty();
}

void Element::MarkStyleDirty() {
  dirty_ = dirty_ | ElementDirty::Style;
  for (Element* p = parent(); p && !Any(p->dirty_ & ElementDirty::DescendantStyle); p = p->parent())
    p->dirty_ = p->dirty_ | ElementDirty::DescendantStyle;
  if (Document* d = document()) d->MarkDirty(DirtyFlags::Style | DirtyFlags::Layout | DirtyFlags::Paint);
}

// Unlike MarkStyleDirty, leaves the style flags alone, so the document is asked for layout and
// paint without a restyle.
void Element::MarkLayoutDirty() {
  dirty_ = dirty_ | ElementDirty::Layout;
  for (Element* p = parent(); p && !Any(p->dirty_ & ElementDirty::DescendantLayout); p = p->parent())
    p->dirty_ = p->dirty_ | ElementDirty::DescendantLayout;
  if (Document* d = document()) d->MarkDirty(DirtyFlags::Layout | DirtyFlags::Paint);
}

}  // namespace UiEngine
