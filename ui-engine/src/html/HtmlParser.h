// The HTML tokenizer and tree builder. It never fails and never loops: misnested and
// unclosed tags are closed as well as can be, a stray "<" is text, invalid UTF-8 becomes
// U+FFFD, an unknown character reference stays as written, and nesting deeper than
// kMaxDepth adds further elements beside the deepest one instead of inside it.
// Comments and the doctype are dropped; script and style keep their raw text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "dom/Document.h"

namespace UiEngine::html {

constexpr std::size_t kMaxDepth = 256;

// Fills the document's html, head and body from a whole page.
void ParsePage(Document& doc, std::string_view utf8);

// The top-level nodes of a fragment (not in any document yet).
std::vector<RefPtr<Node>> ParseFragment(std::string_view utf8);

// The same nodes put after parent's children with Element::AppendParsed, as if parsed apart:
// they are not joined to its children and the parent's own tag plays no part. The caller
// finishes the insertion (Element::SetHtml).
void ParseFragmentInto(Element& parent, std::string_view utf8);

// Decodes character references in UTF-8 text (attribute values).
std::string DecodeReferencesUtf8(std::string_view utf8);

}  // namespace UiEngine::html
