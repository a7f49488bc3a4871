/*
 * Turns computed lengths into the pixel values that layout works with. The functions keep no
 * state: they read the style and a base size, and return a value or write the box's edges and
 * offsets. ResolveEdges has to run before ResolveAutoMargins, which reads the stored margins and
 * replaces the auto ones. The limits are likewise needed before DefiniteHeight, which clamps to
 * them.
 */
#include "layout/BoxModel.h"

#include <cmath>

namespace UiEngine::layout {

using namespace style;

float ContentBoxSize(const Length& l, float base, float paddingAndBorder, BoxSizing sizing) {
  if (l.unit == Length::Unit::Px)
    return sizing == BoxSizing::BorderBox ? std::max(0.0f, l.value - paddingAndBorder) : l.value;
  if (l.IsPercent() && base >= 0) {
    // With a base of 200, 50% gives 100; under border-box sizing, 20 of padding and border leaves
    // 80.
    float v = l.value * base / 100;
    return sizing == BoxSizing::BorderBox ? std::max(0.0f, v - paddingAndBorder) : v;
  }
  return -1.0f;
}

void ResolveEdges(Box& b, const ComputedStyle& s, float cbWidth) {
  b.margin = {s.margin[0].Resolve(cbWidth), s.margin[1].Resolve(cbWidth), s.margin[2].Resolve(cbWidth),
              s.margin[3].Resolve(cbWidth)};
  b.padding = {s.padding[0].Resolve(cbWidth), s.padding[1].Resolve(cbWidth), s.padding[2].Resolve(cbWidth),
               s.padding[3].Resolve(cbWidth)};
  b.border = {s.borderWidth[0], s.borderWidth[1], s.borderWidth[2], s.borderWidth[3]};
}

SizeLimits WidthLimits(const ComputedStyle& s, float cbWidth, float pbw) {
  float minW = BorderBoxSize(s.minWidth.Resolve(cbWidth), pbw, s.boxSizing);
  float maxW = s.maxWidth.IsAuto() ? kInfinity : BorderBoxSize(s.maxWidth.Resolve(cbWidth), pbw, s.boxSizing);
  // The minimum wins a conflict: min 300 with max 200 gives 300 for both.
  return {minW, std::max(minW, maxW)};
}

SizeLimits HeightLimits(const ComputedStyle& s, float percentBase, float pbh) {
  // Against an unknown base a percentage minimum counts as 0, and a percentage maximum as no
  // limit.
  float minH = BorderBoxSize(s.minHeight.IsPercent() && percentBase < 0 ? 0 : s.minHeight.Resolve(percentBase), pbh,
                             s.boxSizing);
  float maxH = s.maxHeight.IsAuto() || (s.maxHeight.IsPercent() && percentBase < 0)
                   ? kInfinity
                   : BorderBoxSize(s.maxHeight.Resolve(percentBase), pbh, s.boxSizing);
  return {minH, std::max(maxH, minH)};
}

float DefiniteHeight(const ComputedStyle& s, const Constraints& c, SizeLimits limits, float pbh) {
  // A height forced by the container is taken as it is, without the min and max limits.
  if (c.forcedHeight >= 0) return c.forcedHeight;
  if (s.height.unit == Length::Unit::Px)
    return Clamp(BorderBoxSize(s.height.value, pbh, s.boxSizing), limits.min, limits.max);
  if (s.height.IsPercent() && c.percentHeightBase >= 0)
    return Clamp(BorderBoxSize(s.height.Resolve(c.percentHeightBase), pbh, s.boxSizing), limits.min, limits.max);
  return -1;
}

void ResolveAutoMargins(Box& b, const ComputedStyle& s, float cbWidth, float width) {
  bool autoLeft = s.margin[3].IsAuto(), autoRight = s.margin[1].IsAuto();
  if (!autoLeft && !autoRight) return;
  // An auto side counts as 0 here: a 300 wide box in 400 with both sides auto leaves 100, so 50
  // each. A box wider than its container gets 0, not a negative margin.
  float leftover = cbWidth - width - (autoLeft ? 0 : b.margin.left) - (autoRight ? 0 : b.margin.right);
  if (autoLeft && autoRight) b.margin.left = b.margin.right = std::max(0.0f, leftover / 2);
  else if (autoLeft) b.margin.left = std::max(0.0f, leftover);
  else b.margin.right = std::max(0.0f, leftover);
}

void ResolveRelativeOffset(Box& b, const ComputedStyle& s, float cbWidth, float percentHeightBase) {
  b.relX = b.relY = 0;
  if (s.position != Position::Relative) return;
  // Left wins over right, and top over bottom; right: 10px moves the box by -10.
  if (!s.left.IsAuto()) b.relX = s.left.Resolve(cbWidth);
  else if (!s.right.IsAuto()) b.relX = -s.right.Resolve(cbWidth);
  float hb = std::max(0.0f, percentHeightBase);
  if (!s.top.IsAuto()) b.relY = s.top.Resolve(hb);
  else if (!s.bottom.IsAuto()) b.relY = -s.bottom.Resolve(hb);
}

bool UsesPercentHeight(const ComputedStyle& s) {
  // Relative offsets count too, because they read the same height base. LayoutFlow passes -1 to
  // children for which this is false, which keeps their constraints equal when only the parent's
  // height changes.
  return s.height.IsPercent() || s.minHeight.IsPercent() || s.maxHeight.IsPercent() ||
         (s.position == Position::Relative && (s.top.IsPercent() || s.bottom.IsPercent()));
}

float ScrollbarThickness(const ComputedStyle& s, float dip) {
  if (s.scrollbarWidthKind == ScrollbarWidth::None) return 0;
  if (s.scrollbarWidthPx > 0) return s.scrollbarWidthPx;
  // At a scale of 1.5 thin gives 12 and the default 18; a width set in pixels is returned above
  // unscaled.
  return std::round((s.scrollbarWidthKind == ScrollbarWidth::Thin ? 8.0f : 12.0f) * dip);
}

}  // namespace UiEngine::layout
