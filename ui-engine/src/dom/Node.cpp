#include "dom/Node.h"

#include "dom/Element.h"
#include "dom/Text.h"

namespace UiEngine {

Node::~Node() = default;

Element* Node::AsElement() { return isElement() ? static_cast<Element*>(this) : nullptr; }
const Element* Node::AsElement() const { return isElement() ? static_cast<const Element*>(this) : nullptr; }
Text* Node::AsText() { return isText() ? static_cast<Text*>(this) : nullptr; }
const Text* Node::AsText() const { return isText() ? static_cast<const Text*>(this) : nullptr; }

Node* Node::previousSibling() const {
  if (!parent_ || index_ == 0) return nullptr;
  return parent_->children()[index_ - 1].get();
}

Node* Node::nextSibling() const {
  if (!parent_ || index_ + 1 >= parent_->children().size()) return nullptr;
  return parent_->children()[index_ + 1].get();
}

}  // namespace UiEngine
