/*
 * SetHtml always returns false and ParseDocument keeps only the base URL; neither reads the HTML.
 */
#include "dom/Document.h"

namespace UiEngine {
bool Element::SetHtml(std::string_view, UINT) { return false; }
std::unique_ptr<Document> ParseDocument(std::string_view, std::wstring baseUrl, ResourceLoader*) {
  return std::make_unique<Document>(std::move(baseUrl));
}
}  // namespace UiEngine
