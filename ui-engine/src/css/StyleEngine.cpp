#include "css/StyleEngine.h"

#include "dom/Element.h"

namespace UiEngine::css {
struct StyleEngine::Impl {};
StyleEngine::StyleEngine() : impl_(std::make_unique<Impl>()) {}
StyleEngine::~StyleEngine() = default;
void StyleEngine::SetAuthorSheets(const std::vector<std::shared_ptr<const StyleSheet>>&) {}
void StyleEngine::Restyle(Element&, bool) {}
UINT StyleEngine::ancestorStates() const { return 0; }
}  // namespace UiEngine::css
