// Inline layout inside the layout stage: the white-space rules, and the builder that puts a
// content's segments on lines (InlineFormattingContext.cpp breaks the lines, LineBox.cpp
// finishes each one).
#pragma once

#include <cstddef>
#include <vector>

#include "layout/LayoutPass.h"

namespace UiEngine::layout {

inline bool WrapAllowed(style::WhiteSpace ws) {
  using style::WhiteSpace;
  return ws == WhiteSpace::Normal || ws == WhiteSpace::PreWrap || ws == WhiteSpace::PreLine;
}
inline bool CollapsesSpaces(style::WhiteSpace ws) {
  using style::WhiteSpace;
  return ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::PreLine;
}
inline bool KeepsNewlines(style::WhiteSpace ws) {
  using style::WhiteSpace;
  return ws == WhiteSpace::Pre || ws == WhiteSpace::PreWrap || ws == WhiteSpace::PreLine;
}

class LineBuilder {
 public:
  // Lines of `ic` at (left, top) of the container's border box, `width` wide.
  LineBuilder(LayoutPass& pass, InlineContent& ic, Box& container, float left, float top, float width);
  void Run();

 private:
  // InlineFormattingContext.cpp: each kind of segment onto the current line.
  void AddText(const Segment& seg);
  void Open(const Segment& seg);
  void Close(const Segment& seg);
  void AddAtomic(const Segment& seg);
  void AddBlock(const Segment& seg);

  // LineBox.cpp: the current line ends (forced: also when it holds nothing).
  void FinishLine(bool forced);
  void TrimTrailingBlanks();
  // Cuts the line where it and an ellipsis fit; the line's new width.
  float CutWithEllipsis();
  // Above and below the baseline; the tallest top- or bottom-aligned box.
  void MeasureLine(float& above, float& below, float& tallTopOrBottom);
  void PlaceLine(float lineWidth, std::size_t count, float above, float below, float tallTopOrBottom);
  // The advance of one unit of a fragment's text, as measured when it was built.
  float CharAdvance(const Fragment& f, std::size_t i);

  struct OpenSpan {
    Element* element;
    float startX;
    bool first;
  };

  LayoutPass& pass_;
  TextCache& text_;
  InlineContent& ic_;
  Box& container_;
  const style::ComputedStyle& cs_;
  float left_, width_;
  FontHandle containerFont_;
  const FontMetrics& cm_;
  float strutAbove_ = 0, strutBelow_ = 0;
  bool containerWraps_;
  style::TextAlign align_;
  bool ellipsis_;

  std::vector<OpenSpan> open_;
  std::vector<InlineSpan> lineSpans_;
  float x_ = 0, y_;
  bool hasContent_ = false;
  std::size_t lineStart_ = 0;
};

}  // namespace UiEngine::layout
