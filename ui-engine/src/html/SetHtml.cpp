// Element::SetHtml: a fragment parsed and put into place in one step.
#include <algorithm>

#include "core/Failure.h"
#include "dom/Document.h"
#include "html/HtmlParser.h"

namespace UiEngine {

bool Element::SetHtml(std::string_view utf8, UINT where) {
  if (where != SIH_REPLACE_CONTENT && where != SIH_INSERT_AT_START && where != SIH_APPEND_AFTER_LAST) return false;
  if (where == SIH_REPLACE_CONTENT) RemoveAllChildren();
  // Parsed straight into place after the children, then put into the document in one step.
  const std::size_t before = children_.size();
  if (!Guarded("Parsing a fragment", false, [&] {
        html::ParseFragmentInto(*this, utf8);
        return true;
      })) {
    // No room for it: what the parse put in goes again, the element is as it was before.
    while (children_.size() > before) {
      RefPtr<Node> n = std::move(children_.back());
      children_.erase(children_.size() - 1);
      Orphan(*n);
    }
    return false;
  }
  const std::size_t added = children_.size() - before;
  if (where == SIH_INSERT_AT_START && before > 0 && added > 0) {
    std::rotate(children_.begin(), children_.begin() + before, children_.end());
    Renumber(0);
    AdoptRange(0, added);
  } else {
    AdoptRange(before, children_.size());
  }
  return true;
}

}  // namespace UiEngine
