// The cascade: rules indexed by id, class and tag, matched per element, ordered by origin,
// importance, specificity and order, then inheritance. Elements with the same matched
// rules, inline style and parent style share one SpecifiedStyle object; an element equal
// to its previous sibling in tag, attributes and state takes that sibling's style after
// matching only the rules that depend on the place among siblings.
#pragma once

#include <cstdint>

#include <windows.h>

#include <memory>
#include <vector>

#include "css/StyleSheet.h"

namespace UiEngine {
class Element;
class SpecifiedStyle;
}  // namespace UiEngine

namespace UiEngine::css {

class StyleEngine {
 public:
  StyleEngine();
  ~StyleEngine();
  StyleEngine(const StyleEngine&) = delete;
  StyleEngine& operator=(const StyleEngine&) = delete;

  // The author sheets, in order (the user-agent sheet comes first by itself).
  void SetAuthorSheets(const std::vector<std::shared_ptr<const StyleSheet>>& sheets);

  // Restyles the elements below and including root that are marked dirty (all of them
  // when `all`) and clears their style marks.
  void Restyle(Element& root, bool all);

  // State bits some selector tests on an element left of a combinator: a change of
  // those may restyle the element's descendants, others only the element.
  UINT ancestorStates() const;

  // How far a change of an element reaches its later siblings through + and ~: none, the
  // next element only, or all that follow; and whether their descendants are reached too
  // (a sibling combinator left of a descendant or child one).
  enum class SiblingReach : std::uint8_t { None, Next, AllFollowing };
  SiblingReach siblingReach() const;
  bool siblingReachesDescendants() const;

  // What the last Restyle did: elements whose rules were matched, and elements that took
  // their previous sibling's style without matching.
  struct Stats {
    unsigned matched = 0;
    unsigned fromSibling = 0;
  };
  const Stats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace UiEngine::css
