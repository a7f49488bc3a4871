#include "api/Calls.h"

namespace UiEngine {
void FillDocumentCalls(SciterAPI&) {}
}  // namespace UiEngine
