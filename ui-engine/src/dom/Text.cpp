#include "dom/Text.h"

#include "dom/Document.h"
#include "dom/Element.h"

namespace UiEngine {

void Text::SetData(std::wstring data) {
  data_ = std::move(data);
  if (Element* p = parent()) p->MarkLayoutDirty();
}

void Text::AppendData(std::wstring_view more) {
  data_.append(more);
  if (Element* p = parent()) p->MarkLayoutDirty();
}

bool Text::isWhitespaceOnly() const {
  for (wchar_t c : data_)
    if (!IsHtmlSpace(c)) return false;
  return true;
}

std::wstring CollapseWhitespace(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  bool inSpace = false;
  for (wchar_t c : text) {
    if (IsHtmlSpace(c)) {
      if (!inSpace) out.push_back(L' ');
      inSpace = true;
    } else {
      out.push_back(c);
      inSpace = false;
    }
  }
  return out;
}

}  // namespace UiEngine
