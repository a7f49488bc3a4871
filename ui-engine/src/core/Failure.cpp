#include "core/Failure.h"

#include <windows.h>

namespace UiEngine {

[[gnu::cold]] void LogFailure(const char* what, const std::exception& e) noexcept {
  // Written out in place: there may be no memory for anything more.
  wchar_t line[256];
  std::size_t n = 0;
  auto put = [&](const char* s) {
    for (; s && *s && n + 1 < sizeof line / sizeof *line; ++s) line[n++] = static_cast<unsigned char>(*s);
  };
  put("UiEngine: ");
  put(what);
  put(" failed: ");
  put(e.what());
  line[n] = L'\0';
  OutputDebugStringW(line);
}

}  // namespace UiEngine
