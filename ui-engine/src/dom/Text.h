// A run of character data. The text is kept as the page wrote it (character references
// decoded, whitespace untouched) so that white-space: pre can see it; collapsing is done
// by whoever shows it (CollapseWhitespace, or layout's own per white-space mode).
#pragma once

#include <string>
#include <string_view>

#include "dom/Node.h"

namespace UiEngine {

class Text final : public Node {
 public:
  explicit Text(std::wstring data) : Node(NodeKind::Text), data_(std::move(data)) {}

  // Pooled like elements: no allocation per node.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // UTF-16.
  const std::wstring& data() const { return data_; }
  void SetData(std::wstring data);
  void AppendData(std::wstring_view more);

  // Only blanks, tabs, carriage returns, line feeds and form feeds.
  bool isWhitespaceOnly() const;

 private:
  std::wstring data_;
};

// HTML whitespace: space, tab, line feed, form feed, carriage return.
inline bool IsHtmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r'; }

// Every run of HTML whitespace becomes one blank (what white-space: normal shows, before
// blanks at the start and end of a line are dropped).
std::wstring CollapseWhitespace(std::wstring_view text);

inline Text* Node::AsText() { return isText() ? static_cast<Text*>(this) : nullptr; }
inline const Text* Node::AsText() const { return isText() ? static_cast<const Text*>(this) : nullptr; }

}  // namespace UiEngine
