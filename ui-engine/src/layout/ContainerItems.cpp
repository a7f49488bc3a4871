// What a container holds in flow, in order: block-level children (flex items in a flex
// container) and runs of inline content between them; absolute and fixed children are kept
// apart for their containing block. Pictures and selects hold nothing.
#include "layout/InlineLayout.h"

namespace UiEngine::layout {

using namespace style;

void LayoutPass::BuildItems(Element& e, Box& b) {
  b.items.clear();
  b.absolutes.clear();
  if (IsReplaced(e) || IsSelect(e)) return;
  const ComputedStyle& s = *b.style;
  bool flex = s.IsFlex();
  std::unique_ptr<InlineContent> run;
  auto flush = [&] {
    if (!run) return;
    bool whitespace = true;
    for (std::uint32_t k = 0; k < run->nodeCount && whitespace; ++k) {
      const Text* t = e.children()[run->firstNode + k]->AsText();
      if (!t || !t->isWhitespaceOnly()) whitespace = false;
    }
    // Blanks between blocks make no line (unless spaces are kept).
    bool keep = !whitespace || (!flex && !CollapsesSpaces(s.whiteSpace));
    if (keep) {
      Item item;
      item.inlines = std::move(run);
      b.items.push_back(std::move(item));
    }
    run.reset();
  };
  const auto& children = e.children();
  b.items.reserve(children.size());
  auto extend = [&](std::size_t i) {
    if (!run) {
      run = std::make_unique<InlineContent>();
      run->firstNode = static_cast<std::uint32_t>(i);
    }
    run->nodeCount = static_cast<std::uint32_t>(i - run->firstNode + 1);
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& child = children[i];
    if (Text* t = child->AsText()) {
      if (flex && t->isWhitespaceOnly()) continue;
      extend(i);
      continue;
    }
    Element* ce = child->AsElement();
    Box* cb = BoxOf(ce);
    if (!cb || !cb->style || cb->style->display == Display::None) continue;
    if (cb->style->IsOutOfFlow()) {
      b.absolutes.push_back(RefPtr<Element>(ce));
      continue;
    }
    if (!flex && cb->style->IsInlineLevel()) {
      extend(i);
      continue;
    }
    flush();
    Item item;
    item.element = RefPtr<Element>(ce);
    b.items.push_back(std::move(item));
  }
  flush();
}

}  // namespace UiEngine::layout
