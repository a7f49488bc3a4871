// Element::SetHtml: a fragment parsed and put into place in one step.
#include "dom/Document.h"
#include "html/HtmlParser.h"

namespace UiEngine {

bool Element::SetHtml(std::string_view utf8, UINT where) {
  if (where != SIH_REPLACE_CONTENT && where != SIH_INSERT_AT_START && where != SIH_APPEND_AFTER_LAST) return false;
  std::vector<RefPtr<Node>> nodes = html::ParseFragment(utf8);
  if (where == SIH_REPLACE_CONTENT) RemoveAllChildren();
  InsertChildren(where == SIH_INSERT_AT_START ? 0 : children_.size(), std::move(nodes));
  return true;
}

}  // namespace UiEngine
