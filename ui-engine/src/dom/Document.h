// A page: its tree, style sheets and loaded resources. It may exist without a window
// (tests, the parser's own checks).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Flags.h"
#include "dom/Element.h"
#include "dom/Text.h"

namespace UiEngine {

namespace css {
class StyleSheet;
class StyleEngine;
}  // namespace css
class ResourceLoader;

// What changed since a later stage last looked.
enum class DirtyFlags : std::uint8_t { None = 0, Style = 1, Layout = 2, Paint = 4, All = 7 };
template <>
constexpr bool kIsFlags<DirtyFlags> = true;

// Bytes of a sub-resource the page asked for, by resolved URL.
struct Resource {
  std::wstring url;   // "app://base/styles/x.css"
  UINT dataType = 0;  // RT_DATA_*
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // never null; empty = missing
};

// A font of an @font-face rule whose data arrived.
struct FontFace {
  std::wstring family;     // as the rule names it, without quotes
  std::string weight;      // the descriptor's text ("normal", "700", ...), "normal" if absent
  std::string style;       // "normal", "italic", ...
  std::wstring url;        // the resolved URL of the data
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

class Document {
 public:
  explicit Document(std::wstring baseUrl);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  // Elements still held elsewhere stay valid, detached.
  ~Document();

  // The html element (always there, also for an empty page).
  Element& root() const { return *root_; }
  Element* head() const;
  Element* body() const;

  const std::wstring& baseUrl() const { return baseUrl_; }
  // Unique among all documents of the process: a later document may take a freed one's
  // address, never its serial.
  std::uint64_t serial() const { return serial_; }
  // The window showing it (null for a document without one).
  HWND window = nullptr;

  // ---- style
  // Author sheets in document order (link and style elements, @import ahead of the rules
  // of the sheet importing them).
  const std::vector<std::shared_ptr<const css::StyleSheet>>& styleSheets() const { return sheets_; }
  void AddStyleSheet(std::shared_ptr<const css::StyleSheet> sheet);
  // Re-runs the cascade for the elements marked dirty (all after a sheet was added).
  void Restyle();

  // ---- resources
  // The bytes of an URL asked for while the page loaded (null if never asked).
  const Resource* ResourceFor(const std::wstring& url) const;
  void AddResource(Resource resource);
  const std::map<std::wstring, Resource>& resources() const { return resources_; }
  const std::vector<FontFace>& fontFaces() const { return fontFaces_; }
  void AddFontFace(FontFace face);
  // Asks for sub-resources while the document loads; null once loading is over.
  ResourceLoader* loader = nullptr;

  // ---- changes
  // Counts every change to the tree, attributes, text, state and sheets.
  std::uint64_t mutationCount() const { return mutations_; }
  DirtyFlags dirty() const { return dirty_; }
  void MarkDirty(DirtyFlags flags) {
    dirty_ = dirty_ | flags;
    ++mutations_;
  }
  void ClearDirty(DirtyFlags flags) { dirty_ = dirty_ & ~flags; }

 private:
  friend class Element;
  void AttributeChanged(Element& e);
  void StateChanged(Element& e, UINT changedBits);
  css::StyleEngine& styleEngine();

  std::wstring baseUrl_;
  std::uint64_t serial_;
  RefPtr<Element> root_;
  std::vector<std::shared_ptr<const css::StyleSheet>> sheets_;
  std::unique_ptr<css::StyleEngine> styleEngine_;
  std::map<std::wstring, Resource> resources_;
  std::vector<FontFace> fontFaces_;
  std::uint64_t mutations_ = 0;
  DirtyFlags dirty_ = DirtyFlags::All;
};

// Parses a whole page and loads what it refers to through `loader` (may be null: no
// sub-resources), then styles it. Never fails: bad input gives the best tree it can.
std::unique_ptr<Document> ParseDocument(std::string_view utf8, std::wstring baseUrl, ResourceLoader* loader);

}  // namespace UiEngine
