// A compact text form of a tree for the engine's tests: p[class=a]("text",br).
#pragma once

#include <string>

#include "core/Utf.h"
#include "dom/Document.h"

namespace UiEngineTest {

// Text is written without escaping, and the recursion goes one call deeper for each tree level.
inline std::string Dump(const UiEngine::Node& n) {
  if (const UiEngine::Text* t = n.AsText()) return "\"" + UiEngine::Utf16ToUtf8(t->data()) + "\"";
  const UiEngine::Element& e = *n.AsElement();
  std::string s = e.tag();
  // An empty value is written as the name alone, such as [caption-area], so a bare attribute and
  // one set to an empty string look the same in a dump.
  for (const auto& a : e.attributes()) s += "[" + a.name + (a.value.empty() ? "" : "=" + a.value) + "]";
  if (!e.children().empty()) {
    s += "(";
    for (std::size_t i = 0; i < e.children().size(); ++i) {
      if (i) s += ",";
      s += Dump(*e.children()[i]);
    }
    s += ")";
  }
  return s;
}

inline std::string DumpChildren(const UiEngine::Element& e) {
  std::string s;
  for (std::size_t i = 0; i < e.children().size(); ++i) {
    if (i) s += ",";
    s += Dump(*e.children()[i]);
  }
  return s;
}

}  // namespace UiEngineTest
