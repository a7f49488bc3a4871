// Copying and comparing short names and values without a call into the C library: assign(),
// the string's own copies and its comparisons go through memcpy and memcmp, which here are
// calls into another module for a handful of bytes, several times per parsed element.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace UiEngine {

inline void AssignShort(std::string& s, std::string_view v) {
  if (v.size() > 15) {
    s.assign(v.data(), v.size());
    return;
  }
  s.clear();  // the string's own buffer holds 15 characters: no allocation below
  for (char c : v) s.push_back(c);
}

// Equal bytes, compared here for the same reason (tags, names, classes and values are a few
// bytes long; the parser and the cascade compare them per element).
inline bool SameShort(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

}  // namespace UiEngine
