// The HTML tokenizer and tree builder. It never fails and never loops: misnested and
// unclosed tags are closed as well as can be, a stray "<" is text, invalid UTF-8 becomes
// U+FFFD, an unknown character reference stays as written, and an element at the deepest
// level a tree may have (kMaxTreeDepth, counted in the tree parsed into) takes no content:
// what follows goes beside it (into an element already at that level, only text goes).
// Comments and the doctype are dropped; script and style keep their raw text.
//
// HtmlParser.cpp holds the tree builder with its tokenizer; HtmlChars.h the byte classes and
// the text scan it reads with; CharacterReferences.cpp the references; HtmlTags.h the tags it
// treats by name.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "dom/Document.h"

namespace UiEngine::html {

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
