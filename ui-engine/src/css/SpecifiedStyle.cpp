/*
 * Stores values only for properties that have one: slot_ maps each property to an index in
 * values_, or to kNone. Set and Remove keep the two in step, and either can invalidate pointers
 * obtained from Get.
 */
#include "css/SpecifiedStyle.h"

namespace UiEngine {

void SpecifiedStyle::Set(Property p, std::string text, bool inherited) {
  std::uint8_t& s = slot_[static_cast<std::size_t>(p)];
  if (s == kNone) {
    s = static_cast<std::uint8_t>(values_.size());
    values_.push_back(SpecifiedValue{std::move(text), inherited});
  } else {
    values_[s] = SpecifiedValue{std::move(text), inherited};
  }
}

void SpecifiedStyle::Remove(Property p) {
  std::uint8_t& s = slot_[static_cast<std::size_t>(p)];
  if (s == kNone) return;
  std::uint8_t removed = s;
  s = kNone;
  values_.erase(values_.begin() + removed);
  // The erase moved later values down by one, so their slots must follow: with slots 0, 1 and 2,
  // removing 1 turns 2 into 1.
  for (auto& other : slot_)
    if (other != kNone && other > removed) --other;
}

std::vector<Property> SpecifiedStyle::Present() const {
  std::vector<Property> out;
  for (std::size_t i = 0; i < kPropertyCount; ++i)
    if (slot_[i] != kNone) out.push_back(static_cast<Property>(i));
  return out;
}

// Compares by property, since the order of values_ depends on the order of the Set calls.
bool operator==(const SpecifiedStyle& a, const SpecifiedStyle& b) {
  if (a.values_.size() != b.values_.size()) return false;
  for (std::size_t i = 0; i < kPropertyCount; ++i) {
    const SpecifiedValue* x = a.Get(static_cast<Property>(i));
    const SpecifiedValue* y = b.Get(static_cast<Property>(i));
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (x->text != y->text || x->inherited != y->inherited) return false;
  }
  return true;
}

}  // namespace UiEngine
