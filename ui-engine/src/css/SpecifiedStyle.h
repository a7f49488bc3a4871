// The cascade's answer for one element: per property the winning declaration's value
// text (trimmed, without "!important"; "inherit" and "initial" pass through as text), or
// the parent's value for an inherited property no rule sets (inherited = true: the
// computing stage then takes the parent's computed value, so em and % do not compound),
// or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "css/Property.h"

namespace UiEngine {

struct SpecifiedValue {
  std::string text;        // UTF-8, as written (keywords lower-case where CSS says so)
  bool inherited = false;  // taken from the parent, not set by a rule of this element
};

class SpecifiedStyle {
 public:
  SpecifiedStyle() { slot_.fill(kNone); }

  // Null when the property has no value.
  const SpecifiedValue* Get(Property p) const {
    std::uint8_t s = slot_[static_cast<std::size_t>(p)];
    return s == kNone ? nullptr : &values_[s];
  }
  // The value text, or `fallback` when absent.
  const std::string& Text(Property p, const std::string& fallback) const {
    const SpecifiedValue* v = Get(p);
    return v ? v->text : fallback;
  }
  bool Has(Property p) const { return Get(p) != nullptr; }

  void Set(Property p, std::string text, bool inherited);
  void Remove(Property p);

  // Properties with a value, in Property order.
  std::vector<Property> Present() const;

  friend bool operator==(const SpecifiedStyle& a, const SpecifiedStyle& b);
  friend bool operator!=(const SpecifiedStyle& a, const SpecifiedStyle& b) { return !(a == b); }

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  std::array<std::uint8_t, kPropertyCount> slot_;
  std::vector<SpecifiedValue> values_;
};

}  // namespace UiEngine
