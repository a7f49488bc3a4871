/*
 * Fetches the engine's function table once and caches it.
 */
#include "GuiFramework/SciterApi.h"

namespace GuiFramework {

const SciterAPI* SAPI() {
  static const SciterAPI* const api = UiEngine::Api();
  return api;
}

} // namespace GuiFramework
