// The two halves of the engine's call table.
#pragma once

#include <UiEngine/Api.h>

namespace UiEngine {

// Start/stop, options, callbacks, page loading, data ready, elements, text, html, state,
// selection, values (api/DocumentCalls.cpp).
void FillDocumentCalls(SciterAPI& api);
// SciterProcND, SciterUpdateWindow, SciterGetMinWidth/Height, SciterFindElement,
// SciterSetMediaVars (api/WindowCalls.cpp).
void FillWindowCalls(SciterAPI& api);

}  // namespace UiEngine
