// One layout call's walk over the boxes whose inputs changed: block, inline, flex, replaced and
// positioned layout of each box (LayoutPass.cpp). Only the layout stage's own files see this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dom/ShortString.h"
#include "layout/LayoutEngine.h"

namespace UiEngine::layout {

// No strlen per call.
template <std::size_t N>
bool IsTag(const Element& e, const char (&tag)[N]) {
  return SameShort(e.tag(), std::string_view(tag, N - 1));
}
inline bool IsReplaced(const Element& e) { return IsTag(e, "img"); }
inline bool IsSelect(const Element& e) { return IsTag(e, "select"); }
// Push buttons: their content sits in their middle, and their rows never wait.
inline bool IsButton(const Element& e) { return IsTag(e, "button") || IsTag(e, "input"); }

class LayoutPass {
 public:
  LayoutPass(LayoutEngine& engine, Document& doc) : eng_(engine), doc_(doc), text_(engine.cache_) {}

  void LayoutBox(Element& e, const Constraints& c);
  // Lays out the deferred rows of a scrolling box that are in view or near it.
  void RealizeRows(Box& container);
  // min-content / max-content of the border box.
  void Intrinsic(Element& e, float& minContent, float& maxContent);
  void PlaceAbsolutes(Box& b, Box& cb, float offX, float offY);

 private:
  float Dip() const { return eng_.units_.dipScale; }
  void BuildItems(Element& e, Box& b);
  void BuildSegments(InlineContent& ic, Box& container);
  void Flatten(InlineContent& ic, Box& container, Node& n, Element& owner, bool& lastSpace, bool& breakNext);
  void AddText(InlineContent& ic, const std::wstring& data, Element& owner, const style::ComputedStyle& s, bool& lastSpace,
               bool& breakNext, bool forceNowrap);
  void LayoutInline(InlineContent& ic, Box& container, float left, float top, float width);
  void InlineIntrinsic(InlineContent& ic, Box& container, float& minContent, float& maxContent);
  // Returns false when a scrollbar turned out to be needed on the way (layout again).
  bool LayoutFlow(Element& e, Box& b, float contentWidth, float definiteContentHeight, float& contentHeight);
  void LayoutFlex(Element& e, Box& b, float contentWidth, float definiteContentHeight, float& contentHeight);
  void LayoutReplaced(Element& e, Box& b, const Constraints& c);
  void LayoutSelectCaption(Element& e, Box& b, float contentWidth, float& contentHeight);
  // The advance of one unit of a fragment's text, as measured when it was built.
  float CharAdvance(const Fragment& f, const InlineContent& ic, std::size_t i) {
    float a = 0;
    text_.Advances(f.font, ic.text.data() + i, 1, &a);
    return a + (f.style ? f.style->letterSpacing : 0);
  }
  std::vector<float> scratch_;
  void ShiftContent(Box& b, float dy);
  void EnsureImage(Element& e, Box& b);
  void LayoutAbsolute(Element& a, Box& parent, Box& cb, float offX, float offY);
  float ArrowSpace(Box& b) const { return b.style->backgroundImageUrl.empty() ? 22 * Dip() : 0; }

  // A row of a scrolling list whose layout may wait (see Box::deferred): one block holding one
  // non-blank text that never wraps, so that its geometry follows from its style and
  // constraints alone.
  static bool IsPlainRow(const Element& e, const Box& b);
  // Gives a waiting row the geometry of its laid-out like.
  static void TakeGeometry(Box& row, const Box& like);

  LayoutEngine& eng_;
  Document& doc_;
  TextCache& text_;
};

}  // namespace UiEngine::layout
