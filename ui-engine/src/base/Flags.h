// Set operators for the enum classes that are sets of bits: an enum opts in with
// `template <> constexpr bool kIsFlags<E> = true;` beside it.
#pragma once

#include <type_traits>

namespace UiEngine {

template <class E>
constexpr bool kIsFlags = false;

template <class E, std::enable_if_t<kIsFlags<E>, int> = 0>
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <class E, std::enable_if_t<kIsFlags<E>, int> = 0>
constexpr E operator&(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <class E, std::enable_if_t<kIsFlags<E>, int> = 0>
constexpr E operator~(E a) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(~static_cast<U>(a)));
}
// True when any bit is set.
template <class E, std::enable_if_t<kIsFlags<E>, int> = 0>
constexpr bool Any(E a) {
  return static_cast<std::underlying_type_t<E>>(a) != 0;
}

}  // namespace UiEngine
