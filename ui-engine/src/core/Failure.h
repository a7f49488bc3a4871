// Where the engine meets its callers (the call table, the window procedure, the parse of a
// fragment): an exception from below (std::bad_alloc, or std::length_error, for page
// content too large to hold) is logged there and the call fails. Unwinding further would
// take it into the host or through the system's window code, which ends the process.
#pragma once

#include <exception>
#include <type_traits>

namespace UiEngine {

// Logs that `what` failed, and why, to the debug output (the engine has no log of its own).
void LogFailure(const char* what, const std::exception& e) noexcept;

// f(), or `failed` when it throws; what it throws is logged.
template <class F>
std::invoke_result_t<F&> Guarded(const char* what, std::invoke_result_t<F&> failed, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    LogFailure(what, e);
    return failed;
  }
}

template <class F>
void Guarded(const char* what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    LogFailure(what, e);
  }
}

}  // namespace UiEngine
