// The document tree's nodes. A parent holds its children through counted references; a
// host's references (Sciter_UseElement) and the engine's own (RefPtr) count the same way,
// so a node that leaves the tree lives on while anything still holds it.
//
// Everything in the tree belongs to the window's thread; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dom/RefPtr.h"

namespace UiEngine {

class Document;
class Element;
class Text;

enum class NodeKind : std::uint8_t { Element, Text };

class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) delete this;
  }
  unsigned refCount() const { return refs_; }

  NodeKind kind() const { return kind_; }
  bool isElement() const { return kind_ == NodeKind::Element; }
  bool isText() const { return kind_ == NodeKind::Text; }
  // Defined in Element.h and Text.h: inline, as every walk of the tree calls them.
  inline Element* AsElement();
  inline const Element* AsElement() const;
  inline Text* AsText();
  inline const Text* AsText() const;

  Element* parent() const { return parent_; }
  // Position among the parent's children (0 when it has no parent).
  std::size_t indexInParent() const { return index_; }
  Node* previousSibling() const;
  Node* nextSibling() const;

  // The document whose tree holds this node; null while the node is not in one (made by a
  // fragment parse and not inserted yet, removed, or its document was destroyed).
  Document* document() const { return document_; }
  bool inDocument() const { return document_ != nullptr; }

 protected:
  explicit Node(NodeKind kind) : kind_(kind) {}

 private:
  friend class Element;
  friend class Document;

  unsigned refs_ = 0;
  NodeKind kind_;
  Element* parent_ = nullptr;
  std::size_t index_ = 0;
  Document* document_ = nullptr;
};

}  // namespace UiEngine
