// Selectors and the one matcher that serves style sheets and the selection calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UiEngine {
class Element;
}

namespace UiEngine::css {

enum class AttributeMatch : std::uint8_t { Exists, Equals, Includes };

struct AttributeCondition {
  std::string name;  // lower-case
  AttributeMatch match = AttributeMatch::Exists;
  std::string value;
};

// One compound selector: tag (empty = any), #id, .classes, [attributes], :states.
struct Compound {
  std::string tag;
  std::string id;
  std::vector<std::string> classes;
  std::vector<AttributeCondition> attributes;
  UINT states = 0;  // STATE_* bits that must all be set
  // Pseudo-classes that look at the siblings; a new one must also be known to the
  // cascade's sibling sharing (Positional in StyleEngine.cpp).
  bool firstChild = false;
  bool lastChild = false;
};

// " ", ">", "+", "~".
enum class Combinator : std::uint8_t { Descendant, Child, NextSibling, SubsequentSibling };

struct ComplexSelector {
  // Left to right; combinators[i] joins compounds[i] and compounds[i + 1].
  std::vector<Compound> compounds;
  std::vector<Combinator> combinators;
  // (ids << 16) | (classes, attributes, pseudo-classes << 8) | types.
  std::uint32_t specificity = 0;

  const Compound& subject() const { return compounds.back(); }
};

using SelectorList = std::vector<ComplexSelector>;

// Null when any selector of the list is invalid (CSS then drops the whole rule).
std::optional<SelectorList> ParseSelectorList(std::string_view text);

bool MatchesCompound(const Element& e, const Compound& c);
bool Matches(const Element& e, const ComplexSelector& s);
bool Matches(const Element& e, const SelectorList& list);

}  // namespace UiEngine::css
