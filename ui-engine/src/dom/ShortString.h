// Copying a short name or value into a std::string without a call into the C library:
// assign() and the string's own copies go through memcpy, which here is a call into another
// module for a handful of bytes, several times per parsed element.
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

}  // namespace UiEngine
