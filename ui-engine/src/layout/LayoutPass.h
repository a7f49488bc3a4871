// One layout call's walk over the boxes whose inputs changed. LayoutBox, the dispatcher, picks
// a box's formatting context; each context is a file of its own and calls LayoutBox again for
// the boxes it holds. Only the layout stage's own files see this.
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

  float Dip() const { return eng_.units_.dipScale; }
  TextCache& text() { return text_; }

  // The dispatcher (FormattingContext.cpp): lays out a box under its constraints, unless it is
  // unchanged and they are the ones of its last layout.
  void LayoutBox(Element& e, const Constraints& c);

  // A container's items (ContainerItems.cpp).
  void BuildItems(Element& e, Box& b);

  // Block flow (BlockFormattingContext.cpp). False when a scrollbar turned out to be needed on
  // the way (the caller lays out again).
  bool LayoutFlow(Element& e, Box& b, float contentWidth, float definiteContentHeight, float& contentHeight);

  // Inline content (InlineSegments.cpp, InlineFormattingContext.cpp).
  void BuildSegments(InlineContent& ic, Box& container);
  // Appends a run of text as segments; forceNowrap keeps it on one line (a select's caption).
  void AddText(InlineContent& ic, const std::wstring& data, Element& owner, const style::ComputedStyle& s,
               bool& lastSpace, bool& breakNext, bool forceNowrap);
  void InlineIntrinsic(InlineContent& ic, Box& container, float& minContent, float& maxContent);
  // Lines of the content at (left, top) of the container's border box, `width` wide.
  void LayoutInline(InlineContent& ic, Box& container, float left, float top, float width);

  // Flex containers (FlexFormattingContext.cpp).
  void LayoutFlex(Box& b, float contentWidth, float definiteContentHeight, float& contentHeight);

  // img (ReplacedFormattingContext.cpp).
  void LayoutReplaced(Element& e, Box& b, const Constraints& c);
  // The picture's width in device pixels (its shape kept to a given height).
  float ReplacedContentWidth(Element& e, Box& b);

  // select (Select.cpp): its caption line; the widest option's text and the arrow.
  void LayoutSelectCaption(Element& e, Box& b, float contentWidth, float& contentHeight);
  float SelectContentWidth(Element& e, Box& b);

  // min-content / max-content of the border box (IntrinsicSizes.cpp).
  void Intrinsic(Element& e, float& minContent, float& maxContent);

  // Places the absolute and fixed boxes held below b against their containing block cb;
  // (offX, offY) is b's border box in cb's (AbsolutePositioning.cpp).
  void PlaceAbsolutes(Box& b, Box& cb, float offX, float offY);

  // Lays out the waiting rows of a scrolling box that are in view or near it (WaitingRows.cpp).
  void RealizeRows(Box& container);
  // A row of a scrolling list whose layout may wait (see Box::deferred): one block holding one
  // non-blank text that never wraps, so that its geometry follows from its style and
  // constraints alone.
  static bool IsPlainRow(const Element& e, const Box& b);
  // Gives a waiting row the geometry of its laid-out like.
  static void TakeGeometry(Box& row, const Box& like);

 private:
  void LayoutContainer(Element& e, Box& b, const Constraints& c, float cbw);
  bool LayoutContent(Element& e, Box& b, float contentWidth, float definiteContentHeight, float& contentHeight);
  void ShiftContent(Box& b, float dy);
  void FinishBox(Box& b, const Constraints& c, float cbw);
  void Flatten(InlineContent& ic, Box& container, Node& n, Element& owner, bool& lastSpace, bool& breakNext);
  void MeasureRun(InlineContent& ic, std::size_t runStart, std::size_t firstSegment, FontHandle font,
                  const style::ComputedStyle& s);
  void ContentIntrinsic(Box& b, float& minContent, float& maxContent);
  void EnsureImage(Element& e, Box& b);
  void LayoutAbsolute(Element& a, Box& parent, Box& cb, float offX, float offY);

  LayoutEngine& eng_;
  Document& doc_;
  TextCache& text_;
  std::vector<float> scratch_;
};

}  // namespace UiEngine::layout
