// Flex containers, one line: each item's base and hypothetical main size, the free space
// shared by flex-grow or taken back by flex-shrink within the items' limits, cross sizes from
// the items' content (stretched to the line where allowed), then auto margins and
// justify-content along the main axis and align-items / align-self across it. Text directly
// in the container is an anonymous item.
#include <algorithm>
#include <cmath>
#include <vector>

#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

namespace {

// Sizes and places the items of a flex container on a single line. Run drives the steps in a fixed
// order, because each reads what the earlier ones stored in the FlexItem records and in mainSize_,
// lineCross_ and maxBaseline_: main sizes are settled first, cross sizes are measured at those
// main sizes, and positions come last. Rows and columns share the code by mapping physical sides
// to main and cross sides when the items are collected. LayoutPass lays out the items' own
// content, and may do so more than once in a run.
struct FlexItem {
  // Points into the container's own item list, so that list must not grow or be reordered while a
  // run is under way.
  Item* item;
  Box* box = nullptr;  // null for anonymous text
  // Sizes along the main axis: base is the size before limits, hypothetical is base held within
  // minMain and maxMain, and main is what Flex settles on.
  float base = 0, hypothetical = 0, minMain = 0, maxMain = kInfinity, main = 0;
  float marginMainStart = 0, marginMainEnd = 0, marginCrossStart = 0, marginCrossEnd = 0;
  bool autoMainStart = false, autoMainEnd = false, autoCrossStart = false, autoCrossEnd = false;
  float grow = 0, shrink = 1;
  bool frozen = false;
  float cross = 0, baseline = 0;
  FlexAlign align = FlexAlign::Stretch;
};

class FlexLayout {
 public:
  FlexLayout(LayoutPass& pass, Box& b, float contentWidth, float definiteContentHeight)
      : pass_(pass),
        b_(b),
        s_(*b.style),
        row_(s_.flexDirection == FlexDirection::Row || s_.flexDirection == FlexDirection::RowReverse),
        reverse_(s_.flexDirection == FlexDirection::RowReverse || s_.flexDirection == FlexDirection::ColumnReverse),
        gap_(row_ ? s_.columnGap : s_.rowGap),
        left_(b.ContentLeft()),
        top_(b.ContentTop()),
        contentWidth_(contentWidth),
        definite_(definiteContentHeight) {}

  // Lays the items out; the content height.
  float Run() {
    b_.hasBaseline = false;
    // HitBox searches items by y only when this is set. Flex items may sit side by side or be
    // moved across the line, so their tops need not rise in list order.
    b_.itemsMonotonic = false;
    CollectItems();
    for (auto& fi : items_) BaseSize(fi);
    Flex();
    CrossSizes();
    // With a known height CrossSizes has already forced the stretched height, and a column's cross
    // size is the known width, so only a row of unknown height needs a second pass.
    if (row_ && definite_ < 0) StretchToLine();
    float start = 0, between = gap_;
    JustifyMain(start, between);
    float end = Place(start, between);
    float contentHeight = row_ ? lineCross_ : end;
    if (!row_ && definite_ >= 0) contentHeight = std::max(contentHeight, 0.0f);
    return contentHeight;
  }

 private:
  void CollectItems();
  // Main size before flexing (border box) and its limits.
  void BaseSize(FlexItem& fi);
  // The container's main size, then the free space shared out.
  void Flex();
  // Lays the items out at their main sizes; cross sizes come from their content.
  void CrossSizes();
  // Stretch to the line where the container's cross size only became known now.
  void StretchToLine();
  // Main-axis placement: auto margins take the free space first, then justify-content.
  void JustifyMain(float& start, float& between);
  // Every item at its place; the main-axis end of the last one.
  float Place(float start, float between);

  LayoutPass& pass_;
  Box& b_;
  // Members are initialised in the order declared: s_ reads b_, row_ reads s_ and gap_ reads row_,
  // so none may move above what it reads.
  const ComputedStyle& s_;
  bool row_, reverse_;
  float gap_, left_, top_, contentWidth_, definite_;
  std::vector<FlexItem> items_;
  float mainSize_ = 0;
  float lineCross_ = 0, maxBaseline_ = 0;
};

void FlexLayout::CollectItems() {
  items_.reserve(b_.items.size());
  for (auto& item : b_.items) {
    FlexItem fi;
    fi.item = &item;
    if (item.element) {
      fi.box = BoxOf(item.element.get());
      const ComputedStyle& cs = *fi.box->style;
      ResolveEdges(*fi.box, cs, contentWidth_);
      fi.grow = cs.flexGrow;
      fi.shrink = cs.flexShrink;
      fi.align = cs.alignSelf == FlexAlign::Auto ? s_.alignItems : cs.alignSelf;
      // Indexes into the margins, which run top, right, bottom, left: a row goes from left (3) to
      // right (1), a column from top (0) to bottom (2).
      int ms = row_ ? 3 : 0, me = row_ ? 1 : 2, xs = row_ ? 0 : 3, xe = row_ ? 2 : 1;
      fi.autoMainStart = cs.margin[ms].IsAuto();
      fi.autoMainEnd = cs.margin[me].IsAuto();
      fi.autoCrossStart = cs.margin[xs].IsAuto();
      fi.autoCrossEnd = cs.margin[xe].IsAuto();
      const Edges& m = fi.box->margin;
      fi.marginMainStart = row_ ? m.left : m.top;
      fi.marginMainEnd = row_ ? m.right : m.bottom;
      fi.marginCrossStart = row_ ? m.top : m.left;
      fi.marginCrossEnd = row_ ? m.bottom : m.right;
    } else {
      fi.align = s_.alignItems;
    }
    items_.push_back(fi);
  }
  // Only the order is reversed; an item's main start stays its left or top side. Place can then
  // walk in one direction, and JustifyMain mirrors the offset.
  if (reverse_) std::reverse(items_.begin(), items_.end());
}

// Takes the base from the first source that applies: flex-basis, a definite width or height, then
// the content, which is asked for its preferred width in a row and laid out for its height in a
// column.
void FlexLayout::BaseSize(FlexItem& fi) {
  if (!fi.box) {
    float mn = 0, mx = 0;
    pass_.InlineIntrinsic(*fi.item->inlines, b_, mn, mx);
    if (row_) {
      fi.base = mx;
      fi.minMain = mn;
    } else {
      pass_.LayoutInline(*fi.item->inlines, b_, 0, 0, contentWidth_);
      fi.base = fi.item->inlines->height;
    }
    fi.hypothetical = fi.base;
    return;
  }
  Box& cb = *fi.box;
  const ComputedStyle& cs = *cb.style;
  float pb = row_ ? cb.padding.Horizontal() + cb.border.Horizontal() : cb.padding.Vertical() + cb.border.Vertical();
  auto toBorder = [&](float v) { return BorderBoxSize(v, pb, cs.boxSizing); };
  // Negative for a column of unknown height. A percentage basis or size is then passed over, and a
  // percentage maximum sets no limit.
  float mainRef = row_ ? contentWidth_ : definite_;
  const Length& size = row_ ? cs.width : cs.height;
  bool sizeDefinite = size.unit == Length::Unit::Px || (size.IsPercent() && mainRef >= 0);
  if (!cs.flexBasis.IsAuto() && (cs.flexBasis.unit == Length::Unit::Px || mainRef >= 0)) {
    fi.base = toBorder(cs.flexBasis.Resolve(std::max(0.0f, mainRef)));
  } else if (sizeDefinite) {
    fi.base = toBorder(size.Resolve(std::max(0.0f, mainRef)));
  } else if (row_) {
    float mn = 0, mx = 0;
    pass_.Intrinsic(*fi.item->element, mn, mx);
    fi.base = mx;
  } else {
    Constraints c;
    c.availableWidth = contentWidth_;
    c.percentHeightBase = -1;
    // Height depends on where lines wrap, so the item is measured at the full line width if it
    // stretches with an auto width, and shrunk to its content otherwise.
    if (fi.align != FlexAlign::Stretch || !cs.width.IsAuto()) c.shrinkToFit = true;
    else c.forcedWidth = std::max(0.0f, contentWidth_ - fi.marginCrossStart - fi.marginCrossEnd);
    pass_.LayoutBox(*fi.item->element, c);
    fi.base = cb.height;
  }
  const Length& minL = row_ ? cs.minWidth : cs.minHeight;
  const Length& maxL = row_ ? cs.maxWidth : cs.maxHeight;
  float minMain = toBorder(minL.Resolve(std::max(0.0f, mainRef)));
  bool minAuto = row_ ? cs.minWidthAuto : cs.minHeightAuto;
  if (minAuto && cs.overflowX == Overflow::Visible && cs.overflowY == Overflow::Visible) {
    // The automatic minimum: no narrower than the content (or its given size).
    float contentMin;
    if (row_) {
      float mn = 0, mx = 0;
      pass_.Intrinsic(*fi.item->element, mn, mx);
      contentMin = mn;
    } else {
      contentMin = fi.base;
      if (!cs.flexBasis.IsAuto() || sizeDefinite) contentMin = std::min(contentMin, fi.base);
    }
    // A given size caps the content minimum: in a row, a minimum content width of 80 stays 80
    // beside a width of 200, but drops to 50 beside a width of 50.
    if (sizeDefinite) contentMin = std::min(contentMin, toBorder(size.Resolve(std::max(0.0f, mainRef))));
    minMain = std::max(minMain, row_ ? contentMin : 0.0f);
  }
  float maxMain = maxL.IsAuto() || (maxL.IsPercent() && mainRef < 0) ? kInfinity : toBorder(maxL.Resolve(mainRef));
  fi.minMain = minMain;
  // The minimum wins over the maximum: limits of 100 and 60 both end as 100.
  fi.maxMain = std::max(maxMain, minMain);
  fi.hypothetical = Clamp(fi.base, fi.minMain, fi.maxMain);
}

// Shares the free space in rounds, freezing items that hit a limit. For example, in 500 with no
// gaps, bases of 100 and 100 with grow 1 and 3 share 300 as 75 and 225, reaching 175 and 325. If
// the second has a maximum of 200 it is frozen there, and the next round gives the first the
// remaining 200, ending at 300 and 200.
void FlexLayout::Flex() {
  float mainSize = row_ ? contentWidth_ : definite_;
  float used = 0;
  for (std::size_t i = 0; i < items_.size(); ++i)
    used += items_[i].hypothetical + items_[i].marginMainStart + items_[i].marginMainEnd + (i ? gap_ : 0);
  // Without a known size the container is as long as its items, so growing below comes out false.
  if (mainSize < 0) mainSize = used;
  bool growing = used < mainSize;
  for (auto& fi : items_) {
    fi.main = fi.hypothetical;
    // Items that cannot move in this direction sit out: their factor is zero, or a limit already
    // pulled them the other way, as with base 300 and maximum 200 while growing.
    fi.frozen = growing ? fi.grow == 0 || fi.base > fi.hypothetical : fi.shrink == 0 || fi.base < fi.hypothetical;
    if (fi.frozen) fi.main = fi.hypothetical;
  }
  // A further round needs at least one newly frozen item. Items still open after the eighth keep
  // their last clamped size.
  for (int round = 0; round < 8; ++round) {
    float free = mainSize;
    float factorSum = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const FlexItem& fi = items_[i];
      free -= (fi.frozen ? fi.main : fi.base) + fi.marginMainStart + fi.marginMainEnd + (i ? gap_ : 0);
      // Shrinking is weighted by base size: bases of 100 and 300 with shrink 1, together 100 too
      // long, lose 25 and 75.
      if (!fi.frozen) factorSum += growing ? fi.grow : fi.shrink * fi.base;
    }
    // Nothing is left to flex; leaving here also keeps the divisions below away from a zero
    // divisor.
    if (factorSum <= 0) break;
    if (growing && factorSum < 1) free *= factorSum;  // flex-grow below 1 takes only part of the space
    float violation = 0;
    for (auto& fi : items_) {
      if (fi.frozen) continue;
      float share = growing ? free * fi.grow / factorSum : free * fi.shrink * fi.base / factorSum;
      float target = fi.base + share;
      float clamped = Clamp(target, fi.minMain, fi.maxMain);
      // The sign of the sum decides who is frozen. Above zero, the minimums added more than the
      // maximums cut, so items at their minimum are fixed; below zero, those at their maximum. The
      // rest are shared out again.
      violation += clamped - target;
      fi.main = clamped;
    }
    bool any = false;
    for (auto& fi : items_) {
      if (fi.frozen) continue;
      float target = fi.main;
      bool atMin = target <= fi.minMain + kEpsilon, atMax = target >= fi.maxMain - kEpsilon;
      if (std::abs(violation) < kEpsilon || (violation > 0 && atMin) || (violation < 0 && atMax)) {
        fi.frozen = true;
        any = true;
      }
    }
    if (std::abs(violation) < kEpsilon) break;
    if (!any) break;
  }
  mainSize_ = mainSize;
}

void FlexLayout::CrossSizes() {
  float lineCross = 0, maxBaseline = 0, maxBelowBaseline = 0;
  for (auto& fi : items_) {
    if (!fi.box) {
      float w = row_ ? fi.main : contentWidth_;
      pass_.LayoutInline(*fi.item->inlines, b_, 0, 0, w);
      fi.cross = row_ ? fi.item->inlines->height : std::min(contentWidth_, fi.item->inlines->width);
      fi.baseline = fi.item->inlines->lines.empty() ? fi.cross : fi.item->inlines->lines.front().baseline;
    } else {
      Box& cb = *fi.box;
      const ComputedStyle& cs = *cb.style;
      Constraints c;
      c.availableWidth = contentWidth_;
      c.percentHeightBase = row_ ? definite_ : -1;
      if (row_) {
        c.forcedWidth = fi.main;
        // An auto cross margin takes the free space itself, so it rules out stretching, as does a
        // height of the item's own.
        bool stretch = fi.align == FlexAlign::Stretch && cs.height.IsAuto() && !fi.autoCrossStart && !fi.autoCrossEnd;
        if (stretch && definite_ >= 0) c.forcedHeight = std::max(0.0f, definite_ - fi.marginCrossStart - fi.marginCrossEnd);
      } else {
        c.forcedHeight = fi.main;
        c.percentHeightBase = fi.main;
        bool stretch = fi.align == FlexAlign::Stretch && cs.width.IsAuto() && !fi.autoCrossStart && !fi.autoCrossEnd;
        if (stretch) c.forcedWidth = std::max(0.0f, contentWidth_ - fi.marginCrossStart - fi.marginCrossEnd);
        else c.shrinkToFit = true;
      }
      pass_.LayoutBox(*fi.item->element, c);
      fi.cross = row_ ? cb.height : cb.width;
      fi.baseline = cb.hasBaseline ? cb.firstBaseline : cb.height;
    }
    float outer = fi.cross + fi.marginCrossStart + fi.marginCrossEnd;
    if (row_ && fi.align == FlexAlign::Baseline) {
      maxBaseline = std::max(maxBaseline, fi.marginCrossStart + fi.baseline);
      maxBelowBaseline = std::max(maxBelowBaseline, outer - fi.marginCrossStart - fi.baseline);
    }
    lineCross = std::max(lineCross, outer);
  }
  // Aligned baselines can need more than the tallest item. Without margins, heights of 30 and 40
  // with baselines at 20 and 10 need 20 above and 30 below, so the line is 50.
  lineCross = std::max(lineCross, maxBaseline + maxBelowBaseline);
  if (row_ && definite_ >= 0) lineCross = definite_;
  if (!row_) lineCross = contentWidth_;
  lineCross_ = lineCross;
  maxBaseline_ = maxBaseline;
}

// Lays stretched items out again now that the tallest one is known. The forced width is the same
// as in CrossSizes, so only the height changes; items already at the line's height are skipped.
void FlexLayout::StretchToLine() {
  for (auto& fi : items_) {
    if (!fi.box) continue;
    const ComputedStyle& cs = *fi.box->style;
    if (fi.align != FlexAlign::Stretch || !cs.height.IsAuto() || fi.autoCrossStart || fi.autoCrossEnd) continue;
    float target = std::max(0.0f, lineCross_ - fi.marginCrossStart - fi.marginCrossEnd);
    if (std::abs(target - fi.cross) < kEpsilon) continue;
    Constraints c;
    c.availableWidth = contentWidth_;
    c.forcedWidth = fi.main;
    c.forcedHeight = target;
    pass_.LayoutBox(*fi.item->element, c);
    fi.cross = fi.box->height;
  }
}

// Expects start at 0 and between at the gap. Auto margins take positive free space first: 90 left
// over and three auto margins add 30 to each, and justify-content is then not consulted.
void FlexLayout::JustifyMain(float& start, float& between) {
  float free = mainSize_;
  int autoMargins = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    free -= items_[i].main + items_[i].marginMainStart + items_[i].marginMainEnd + (i ? gap_ : 0);
    autoMargins += items_[i].autoMainStart + items_[i].autoMainEnd;
  }
  if (autoMargins > 0 && free > 0) {
    float each = free / autoMargins;
    for (auto& fi : items_) {
      if (fi.autoMainStart) fi.marginMainStart += each;
      if (fi.autoMainEnd) fi.marginMainEnd += each;
    }
  } else if (free > 0 || s_.justifyContent == Justify::Center || s_.justifyContent == Justify::FlexEnd) {
    // Center and flex-end also get here with negative free space: items 40 too long are centred
    // from -20. The space-sharing values get here only with space to share.
    std::size_t n = items_.size();
    switch (s_.justifyContent) {
      case Justify::FlexEnd: start = free; break;
      case Justify::Center: start = free / 2; break;
      case Justify::SpaceBetween:
        if (n > 1) between += free / (n - 1);
        break;
      case Justify::SpaceAround:
        if (n) {
          // Half a share at either end and a whole one between items: 90 over three items gives
          // 15, 30, 30, 15.
          start = free / n / 2;
          between += free / n;
        }
        break;
      case Justify::SpaceEvenly:
        if (n) {
          start = free / (n + 1);
          between += free / (n + 1);
        }
        break;
      default: break;
    }
  }
  if (reverse_) {
    // The main start of a reversed container is its right or bottom edge, and the items are
    // placed from the left or top in reverse order: the offset from the main start becomes
    // the same offset from the other edge.
    float total = 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
      total += items_[i].main + items_[i].marginMainStart + items_[i].marginMainEnd + (i ? between : 0);
    // With a main size of 500 and a total of 200, flex-start (offset 0) starts at 300 and flex-end
    // (offset 300) starts at 0.
    start = mainSize_ - start - total;
  }
}

float FlexLayout::Place(float start, float between) {
  float pos = start;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    FlexItem& fi = items_[i];
    if (i) pos += between;
    pos += fi.marginMainStart;
    float crossFree = lineCross_ - fi.cross - fi.marginCrossStart - fi.marginCrossEnd;
    float crossPos = fi.marginCrossStart;
    // Auto cross margins replace alignment: two centre the item, one at the start pushes it to the
    // far edge, one at the end leaves it at the start. An item too big for the line is held at the
    // start, while center and flex-end alignment may move it before the start.
    if (fi.autoCrossStart && fi.autoCrossEnd) crossPos += std::max(0.0f, crossFree) / 2;
    else if (fi.autoCrossStart) crossPos += std::max(0.0f, crossFree);
    else if (!fi.autoCrossEnd) {
      switch (fi.align) {
        case FlexAlign::FlexEnd: crossPos += crossFree; break;
        case FlexAlign::Center: crossPos += crossFree / 2; break;
        case FlexAlign::Baseline:
          // maxBaseline_ already counts the margin, so it replaces crossPos instead of adding to
          // it: baselines at 20 and 10 give offsets 0 and 10.
          if (row_) crossPos = maxBaseline_ - fi.baseline;
          break;
        default: break;
      }
    }
    float ix = row_ ? left_ + pos : left_ + crossPos;
    float iy = row_ ? top_ + crossPos : top_ + pos;
    if (fi.box) {
      fi.box->x = ix;
      fi.box->y = iy;
      if (fi.box->hasBaseline && !b_.hasBaseline) {
        b_.firstBaseline = iy + fi.box->firstBaseline;
        b_.lastBaseline = iy + fi.box->lastBaseline;
        b_.hasBaseline = true;
      }
    } else {
      Item& it = *fi.item;
      it.x = ix;
      it.y = iy;
      it.width = row_ ? fi.main : fi.cross;
      it.height = row_ ? fi.cross : fi.main;
      // Inline content stores its positions relative to the container, so the text is laid out
      // again at its final place. Its line baseline therefore needs no iy added, unlike a box's.
      pass_.LayoutInline(*it.inlines, b_, ix, iy, it.width);
      if (!it.inlines->lines.empty() && !b_.hasBaseline) {
        b_.firstBaseline = b_.lastBaseline = it.inlines->lines.front().baseline;
        b_.hasBaseline = true;
      }
    }
    pos += fi.main + fi.marginMainEnd;
  }
  return pos;
}

}  // namespace

void LayoutPass::LayoutFlex(Box& b, float contentWidth, float definiteContentHeight, float& contentHeight) {
  contentHeight = FlexLayout(*this, b, contentWidth, definiteContentHeight).Run();
}

}  // namespace UiEngine::layout
