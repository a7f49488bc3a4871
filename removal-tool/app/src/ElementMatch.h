#pragma once
// Whether the element itself (not one of its parents) matches a CSS selector.
#include "GuiFramework/SciterApi.h"

// Holds an engine reference on an element while it lives; a refused reference holds none.
class ElementUse {
public:
  explicit ElementUse(HELEMENT he) : he(he && Sciter_UseElement(he) == SCDOM_OK ? he : nullptr) {}
  ~ElementUse() {
    if (he)
      Sciter_UnuseElement(he);
  }
  ElementUse(const ElementUse&) = delete;
  ElementUse& operator=(const ElementUse&) = delete;
  HELEMENT Get() const { return he; }

private:
  HELEMENT he;
};

inline bool ElementMatches(HELEMENT he, const char* selector) {
  if (!he)
    return false;
  HELEMENT found = nullptr;
  return SciterSelectParent(he, selector, 1, &found) == SCDOM_OK && found != nullptr;
}
