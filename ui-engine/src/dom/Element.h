// An element of the tree. HELEMENT is not its address but the handle of its slot in the
// element pool (dom/NodePool.h), which also tells this use of the slot from every later one:
// Element::FromHandle refuses a null, foreign or stale handle (of an element freed since,
// however many elements took its slot after it) without reading any element's memory.
//
// Tag and attribute names are lower-case; attribute values and the tag are UTF-8, text
// is UTF-16 (std::wstring, 16-bit on Windows).
#pragma once

#include <UiEngine/Api.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Flags.h"
#include "base/InlineVector.h"
#include "dom/Node.h"
#include "dom/NodeList.h"

namespace UiEngine {

class SpecifiedStyle;

// The deepest an element may lie in a tree, the root being at depth 1. Style sync, layout,
// intrinsic sizes, hit testing and painting recurse per level on the window thread's stack,
// so no way of building a tree (parsing a page or a fragment, inserting) goes deeper.
constexpr std::size_t kMaxTreeDepth = 256;

struct Attribute {
  std::string name;   // lower-case
  std::string value;  // UTF-8, character references decoded; empty for a bare attribute
};

// Per-element data of the layout stage; dropped when the element leaves its document.
class LayoutExtension {
 public:
  virtual ~LayoutExtension() = default;
};

// What a change to an element asks of the later stages.
enum class ElementDirty : std::uint8_t {
  None = 0,
  Style = 1,             // its own style must be recomputed
  DescendantStyle = 2,   // some element below it needs Style
  Layout = 4,            // its box must be laid out again
  DescendantLayout = 8,  // some element below it needs Layout
  StyleSubtree = 16,     // it and everything below it must be restyled
};
template <>
constexpr bool kIsFlags<ElementDirty> = true;

class Element final : public Node {
 public:
  explicit Element(std::string tag);
  ~Element() override;
  // The same, for a parser: the tag copied in place.
  static RefPtr<Element> NewParsed(std::string_view tag);

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // The live element behind a handle, or null for a null, stale or foreign one.
  static Element* FromHandle(HELEMENT he);
  HELEMENT handle() const;

  // References a host took with Sciter_UseElement (also counted in refCount()).
  unsigned hostRefs() const { return hostRefs_; }
  void AddHostRef();
  // False when the host holds no reference to drop.
  bool ReleaseHostRef();

  const std::string& tag() const { return tag_; }

  // ---- attributes, in source order
  const InlineVector<Attribute>& attributes() const { return attrs_; }
  // Null when absent.
  const std::string* GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const { return GetAttribute(name) != nullptr; }
  void SetAttribute(std::string_view name, std::string_view value);
  void RemoveAttribute(std::string_view name);
  // For a parser: adds an attribute the element does not have yet.
  void AddParsedAttribute(std::string_view name, std::string_view value);
  // Cached from the id and class attributes.
  const std::string& id() const { return id_; }
  const InlineVector<std::string>& classes() const { return classes_; }
  bool HasClass(std::string_view name) const;

  // ---- state bits (STATE_* of Api.h)
  UINT state() const { return state_; }
  // Sets, then clears; restyles what the change can affect. True when a bit changed.
  bool SetState(UINT set, UINT clear);

  // ---- children
  const NodeList& children() const { return children_; }
  Node* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  Node* lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  // Elements from the top of this element's tree down to it, itself included.
  std::size_t depth() const;
  // A node that has a parent is taken from it first. False, and nothing changed, when the
  // node's elements would lie deeper than kMaxTreeDepth.
  bool AppendChild(RefPtr<Node> child);
  bool InsertChild(std::size_t index, RefPtr<Node> child);
  // The removed node; it stays alive while the returned reference (or any other) holds it.
  RefPtr<Node> RemoveChild(std::size_t index);
  void RemoveAllChildren();
  // Inserts nodes (without a parent) at index in one step: linear in both counts. Nodes
  // whose elements would lie deeper than kMaxTreeDepth are left out.
  void InsertChildren(std::size_t index, std::vector<RefPtr<Node>> nodes);
  // Removes every child and hands them over, in order.
  std::vector<RefPtr<Node>> TakeChildren();
  // For a parser building new nodes: appends a node that has no parent and no children yet,
  // giving it this element's document, and does nothing else (no marks on this element, its
  // ancestors or the document, no depth check). Element::SetHtml finishes what it appended
  // at once.
  void AppendParsed(RefPtr<Node> child);

  // ---- content
  // Parses UTF-8 HTML as a fragment: SIH_REPLACE_CONTENT, SIH_INSERT_AT_START or
  // SIH_APPEND_AFTER_LAST. False for another where, and when there is no memory for the
  // fragment: it is dropped whole (and the failure logged).
  bool SetHtml(std::string_view utf8, UINT where);
  // Replaces the content with one text node (none for empty text).
  void SetText(std::wstring_view text);
  // The text of every descendant text node in order, exactly as stored.
  std::wstring TextContent() const;
  // The text a reader sees: whitespace collapsed and trimmed, a <br> as a line break;
  // as stored under white-space pre*.
  std::wstring VisibleText() const;

  // ---- style
  // The cascade's result; elements with the same rules and parent style share one object,
  // so pointer equality means equal specified styles. Never null once styled (an empty
  // style before the first Restyle).
  const SpecifiedStyle& specifiedStyle() const;
  const std::shared_ptr<const SpecifiedStyle>& specifiedStylePtr() const { return style_; }
  void SetSpecifiedStyle(std::shared_ptr<const SpecifiedStyle> style);
  // Bumped whenever the specified style object changes.
  std::uint32_t styleGeneration() const { return styleGeneration_; }

  // ---- what later stages must redo
  ElementDirty dirty() const { return dirty_; }
  void ClearDirty(ElementDirty bits) { dirty_ = dirty_ & ~bits; }
  // Marks this element and flags its ancestors (Descendant*) and the document.
  void MarkStyleDirty();
  void MarkLayoutDirty();

  // Layout's per-element data; reset when the element leaves its document.
  std::unique_ptr<LayoutExtension> layout;

 private:
  friend class Document;
  Element();  // for NewParsed
  // Neither allocates (they run while the tree is freed, and where a failure must leave it whole).
  void AttachSubtree(Document* doc);  // sets document() below and including this
  void DetachSubtree();
  // The element after e in document order within top's subtree, or null: a walk that needs
  // no stack of its own.
  static Element* NextInSubtree(Element* e, const Element* top);
  // Levels of elements that may still go below this element.
  std::size_t RoomBelow() const;
  // Whether n's elements fit in that many levels.
  static bool Fits(const Node& n, std::size_t room);
  // A node taken out of its parent: no parent, no document below it.
  static void Orphan(Node& n);
  void Adopt(Node& child, std::size_t index);
  // What putting children_[from, to) into this element asks of its document, done once for all.
  void AdoptRange(std::size_t from, std::size_t to);
  // Marks the children from `from` on that + and ~ rules may read an earlier sibling through.
  void MarkSiblingsFrom(std::size_t from);
  void Renumber(std::size_t from);
  void UpdateCachedAttribute(const Attribute& a);

  std::string tag_;
  InlineVector<Attribute> attrs_;
  std::string id_;
  InlineVector<std::string> classes_;
  UINT state_ = 0;
  unsigned hostRefs_ = 0;
  NodeList children_;
  std::shared_ptr<const SpecifiedStyle> style_;
  std::uint32_t styleGeneration_ = 0;
  ElementDirty dirty_ = ElementDirty::Style;
};

inline Element* Node::AsElement() { return isElement() ? static_cast<Element*>(this) : nullptr; }
inline const Element* Node::AsElement() const { return isElement() ? static_cast<const Element*>(this) : nullptr; }

}  // namespace UiEngine
