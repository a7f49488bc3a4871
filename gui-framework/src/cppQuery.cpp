/*
 * Finds page elements by CSS selector and applies an operation to all matches. host::select
 * searches from the document root and collects them in a selection, whose element_ref entries hold
 * engine references that keep the handles valid. The modifying methods return the selection for
 * chaining and do nothing when it is empty, whereas text throws.
 */
#include "cppQuery/cppQuery.h"

#include "GuiFramework/SciterApi.h"

#include <WinCommon/Convert.h>

#include <stdexcept>

namespace cppQuery {

namespace {

class find_all_callback : public sciter::dom::callback {
public:
  explicit find_all_callback(selection& found) : found(found) {}

  bool on_element(HELEMENT he) override {
    found.add(he);
    // False lets the search go on; true would stop it at the first match.
    return false;
  }

private:
  selection& found;
};

void find_all(HELEMENT root, const std::string& selector, selection& found) {
  const std::string css = selector;
  if (css.empty())
    return;
  find_all_callback callback(found);
  SciterSelectElements(root, css.c_str(), &sciter::dom::callback::element_callback, &callback);
}

// The characters are copied because the engine's buffer is only lent for the call.
void CALLBACK receive_text(LPCWSTR chars, UINT count, LPVOID param) {
  std::wstring* text = static_cast<std::wstring*>(param);
  if (chars)
    text->assign(chars, count);
  else
    text->clear();
}

} // namespace

// The handle is kept only if the engine granted a reference, so the destructor's release has a
// matching acquire.
element_ref::element_ref(HELEMENT element) {
  if (Sciter_UseElement(element) == SCDOM_OK)
    he = element;
}

element_ref::element_ref(const element_ref& other) : element_ref(other.he) {}

element_ref& element_ref::operator=(const element_ref& other) {
  if (this != &other) {
    // After the swap the copy holds the old element and releases it on leaving the block.
    element_ref copy(other);
    std::swap(he, copy.he);
  }
  return *this;
}

element_ref& element_ref::operator=(element_ref&& other) noexcept {
  // The old element moves to other, which releases it when destroyed.
  std::swap(he, other.he);
  return *this;
}

element_ref::~element_ref() {
  if (he)
    Sciter_UnuseElement(he);
}

selection host::select(const std::string& selector) {
  HELEMENT root = nullptr;
  SciterGetRootElement(hwnd, &root);
  const element_ref rootRef(root);
  selection found;
  find_all(rootRef.get(), selector, found);
  return found;
}

selection& selection::set_html(const std::wstring& html, UINT where) {
  // Converted once for all elements, as the engine takes HTML as UTF-8 bytes.
  const WinCommon::Utf16ToUtf8 utf8(html);
  const bool empty = utf8.Length() == 0 || !utf8.Data();
  for (const element_ref& element : elements) {
    if (empty)
      SciterSetElementText(element.get(), nullptr, 0);
    else
      SciterSetElementHtml(element.get(), reinterpret_cast<const BYTE*>(utf8.Data()),
                           static_cast<UINT>(utf8.Length()), where);
  }
  return *this;
}

selection& selection::append(const std::wstring& html) { return set_html(html, SIH_APPEND_AFTER_LAST); }

selection& selection::html(const std::wstring& html) { return set_html(html, SIH_REPLACE_CONTENT); }

selection& selection::clear() {
  for (const element_ref& element : elements)
    SciterSetElementText(element.get(), nullptr, 0);
  return *this;
}

selection& selection::set_state(UINT bitsToSet, UINT bitsToClear, bool update) {
  for (const element_ref& element : elements)
    SciterSetElementState(element.get(), bitsToSet, bitsToClear, update ? TRUE : FALSE);
  return *this;
}

// Reads the first element only; callers check empty() beforehand.
std::wstring selection::text() {
  if (elements.empty())
    throw std::out_of_range("cppQuery::selection::text: empty selection");
  std::wstring text;
  SciterGetElementTextCB(elements.front().get(), &receive_text, &text);
  return text;
}

} // namespace cppQuery
