// The box arithmetic every formatting context shares: margins, borders and padding from the
// style, sizes through box-sizing, min/max limits, auto margins, collapsing margins, relative
// offsets and the scrollbar's width.
#pragma once

#include <algorithm>
#include <limits>

#include "layout/Box.h"

namespace UiEngine::layout {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Widths closer than this are equal (line fitting, flex freezing).
constexpr float kEpsilon = 0.01f;

inline float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Two adjoining vertical margins as one.
inline float CollapseMargins(float a, float b) {
  if (a >= 0 && b >= 0) return std::max(a, b);
  if (a < 0 && b < 0) return std::min(a, b);
  return a + b;
}

// A border-box size from a given size: border-box sizing already holds padding and border
// (but never less), content-box sizing adds them.
inline float BorderBoxSize(float given, float paddingAndBorder, style::BoxSizing sizing) {
  return sizing == style::BoxSizing::BorderBox ? std::max(given, paddingAndBorder) : given + paddingAndBorder;
}

// The content-box size a length gives against a base (-1 for auto, or a percentage of an
// unknown base).
float ContentBoxSize(const style::Length& l, float base, float paddingAndBorder, style::BoxSizing sizing);

// Margins (percentages of the containing block's width), padding and border widths.
void ResolveEdges(Box& b, const style::ComputedStyle& s, float cbWidth);

// Border-box limits of a size; max is never below min.
struct SizeLimits {
  float min = 0;
  float max = kInfinity;
};
// min-width and max-width against the containing block's width.
SizeLimits WidthLimits(const style::ComputedStyle& s, float cbWidth, float paddingAndBorder);
// min-height and max-height against a definite height (-1: percentages of it do not apply).
SizeLimits HeightLimits(const style::ComputedStyle& s, float percentBase, float paddingAndBorder);
// The border-box height the container or the style sets, or -1 when the content decides.
float DefiniteHeight(const style::ComputedStyle& s, const Constraints& c, SizeLimits limits, float paddingAndBorder);

// Auto left and right margins take what the width leaves of the containing block's.
void ResolveAutoMargins(Box& b, const style::ComputedStyle& s, float cbWidth, float width);

// The offset of a relatively positioned box (0 for any other).
void ResolveRelativeOffset(Box& b, const style::ComputedStyle& s, float cbWidth, float percentHeightBase);

// Whether the box's height depends on its containing block's.
bool UsesPercentHeight(const style::ComputedStyle& s);

float ScrollbarThickness(const style::ComputedStyle& s, float dip);

}  // namespace UiEngine::layout
