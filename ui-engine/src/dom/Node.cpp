/*
 * Finds a node's neighbours through its stored index in the parent's child list; null at either
 * end or without a parent.
 */
#include "dom/Node.h"

#include "dom/Element.h"
#include "dom/Text.h"

namespace UiEngine {

Node::~Node() = default;


Node* Node::previousSibling() const {
  if (!parent_ || index_ == 0) return nullptr;
  return parent_->children()[index_ - 1].get();
}

Node* Node::nextSibling() const {
  if (!parent_ || index_ + 1 >= parent_->children().size()) return nullptr;
  return parent_->children()[index_ + 1].get();
}

}  // namespace UiEngine
