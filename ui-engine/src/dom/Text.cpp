/*
 * Keeps text nodes in a shared slot pool, marks the parent's layout dirty after each edit, and
 * tests or collapses whitespace.
 */
#include "dom/Text.h"

#include "dom/Document.h"
#include "dom/Element.h"
#include "dom/NodePool.h"

namespace UiEngine {
namespace {
NodePool<sizeof(Text)>& Pool() {
  static auto* pool = new NodePool<sizeof(Text)>();  // never destroyed: nodes may go at exit
  return *pool;
}
}  // namespace

void* Text::operator new(std::size_t size) {
  return size == sizeof(Text) ? Pool().Allocate() : ::operator new(size);
}

void Text::operator delete(void* p, std::size_t size) {
  // Must choose by the same size test as operator new, so each block returns to the allocator it
  // came from.
  if (size == sizeof(Text))
    Pool().Free(p);
  else
    ::operator delete(p);
}

void Text::SetData(std::wstring data) {
  data_ = std::move(data);
  // A node without a parent has no layout to mark.
  if (Element* p = parent()) p->MarkLayoutDirty();
}

void Text::AppendData(std::wstring_view more) {
  data_.append(more);
  if (Element* p = parent()) p->MarkLayoutDirty();
}

bool Text::isWhitespaceOnly() const {
  for (wchar_t c : data_)
    if (!IsHtmlSpace(c)) return false;
  // Also true for empty data.
  return true;
}

std::wstring CollapseWhitespace(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  bool inSpace = false;
  for (wchar_t c : text) {
    if (IsHtmlSpace(c)) {
      // Only a run's first character emits a blank: "a \n b" gives "a b", and "  a " gives " a ".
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
