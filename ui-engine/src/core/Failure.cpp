#include "core/Failure.h"

#include <Log/Statement.h>

namespace UiEngine {

void LogFailure(const char* what, const std::exception& e) noexcept {
  LOG_ERROR(L"UiEngine", what << " failed: " << e.what());
}

}  // namespace UiEngine
