/*
 * Owns a page's element tree, sheets and resources, and turns changes into marks that a later pass
 * consumes. Attribute and state changes mark the element and its later siblings; a new sheet marks
 * the whole tree from the root. Restyle then runs the cascade over the marked elements, provided
 * the document's Style flag is set.
 */
#include "dom/Document.h"

#include <atomic>

#include "css/StyleEngine.h"
#include "css/StyleSheet.h"

namespace UiEngine {

namespace {
// Incremented before use, so the first document gets 1.
std::atomic<std::uint64_t> lastSerial{0};
}  // namespace

Document::Document(std::wstring baseUrl) : baseUrl_(std::move(baseUrl)), serial_(++lastSerial) {
  root_ = MakeRef<Element>("html");
  root_->AttachSubtree(this);
  root_->AppendChild(MakeRef<Element>("head"));
  root_->AppendChild(MakeRef<Element>("body"));
}

Document::~Document() {
  root_->DetachSubtree();
  root_ = nullptr;
}

Element* Document::head() const {
  for (auto& c : root_->children())
    if (Element* e = c->AsElement(); e && e->tag() == "head") return e;
  return nullptr;
}

Element* Document::body() const {
  for (auto& c : root_->children())
    if (Element* e = c->AsElement(); e && e->tag() == "body") return e;
  return nullptr;
}

css::StyleEngine& Document::styleEngine() {
  if (!styleEngine_) styleEngine_ = std::make_unique<css::StyleEngine>();
  return *styleEngine_;
}

void Document::AddStyleSheet(std::shared_ptr<const css::StyleSheet> sheet) {
  if (!sheet) return;
  sheets_.push_back(std::move(sheet));
  styleEngine().SetAuthorSheets(sheets_);
  // Restyle passes false for all, so this subtree mark is what makes the walk reach every element.
  root_->dirty_ = root_->dirty_ | ElementDirty::StyleSubtree | ElementDirty::Style;
  MarkDirty(DirtyFlags::All);
}

void Document::Restyle() {
  if (!Any(dirty_ & DirtyFlags::Style)) return;
  styleEngine().Restyle(*root_, false);
  // Layout and Paint stay set for the stages that follow.
  ClearDirty(DirtyFlags::Style);
}

const Resource* Document::ResourceFor(const std::wstring& url) const {
  auto it = resources_.find(url);
  return it == resources_.end() ? nullptr : &it->second;
}

void Document::AddResource(Resource resource) {
  // Keeps bytes non-null, so a missing resource reads as an empty vector.
  if (!resource.bytes) resource.bytes = std::make_shared<const std::vector<std::uint8_t>>();
  std::wstring key = resource.url;
  resources_[key] = std::move(resource);
  MarkDirty(DirtyFlags::Layout | DirtyFlags::Paint);
}

void Document::AddFontFace(FontFace face) {
  fontFaces_.push_back(std::move(face));
  MarkDirty(DirtyFlags::Layout | DirtyFlags::Paint);
}

void Document::AttributeChanged(Element& e) {
  // id, class and attribute selectors may test it from any descendant's rule.
  e.dirty_ = e.dirty_ | ElementDirty::StyleSubtree;
  e.MarkStyleDirty();
  // Later siblings may match through + and ~ on it.
  if (Element* p = e.parent()) p->MarkSiblingsFrom(e.index_ + 1);
}

void Document::StateChanged(Element& e, UINT changedBits) {
  // With .a:hover .b the hover bit is among the ancestor states, so a hover change restyles
  // everything below e; with only .b:hover it marks no subtree.
  if (changedBits & styleEngine().ancestorStates()) e.dirty_ = e.dirty_ | ElementDirty::StyleSubtree;
  e.MarkStyleDirty();
  if (Element* p = e.parent()) p->MarkSiblingsFrom(e.index_ + 1);
}

}  // namespace UiEngine
