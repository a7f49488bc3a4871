// Lays a document out: computed styles for what changed, then block, inline, flex and
// positioned layout of the boxes whose inputs changed, one file per formatting context behind
// LayoutPass::LayoutBox. Also answers the intrinsic sizes a host asks for, hit tests, and the
// geometry of scrollbars and the open drop-down list.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/Graphics.h"
#include "dom/Document.h"
#include "layout/Box.h"
#include "layout/TextCache.h"
#include "resources/ImageSource.h"

namespace UiEngine::layout {

struct ScrollbarGeometry {
  RectF track;  // in the box's border-box coordinates
  RectF thumb;
  bool visible = false;
};

// The open list of a select, in window coordinates.
struct DropDownGeometry {
  RectF rect;
  std::vector<RectF> rows;       // one per option, unscrolled
  std::vector<Element*> options;
  float contentHeight = 0;
  float scrollY = 0;
};

class LayoutEngine {
 public:
  LayoutEngine(TextMeasurer& text, ImageSource& images);

  // Device pixels per dip. Changing it restyles everything.
  void SetDipScale(float scale);
  float dipScale() const { return units_.dipScale; }
  TextMeasurer& text() { return text_; }
  ImageSource& images() { return images_; }

  // Styles and lays out the document for a viewport (the window's client size). A height of
  // 0 lays out without a definite height (the page's own height).
  void Layout(Document& doc, float viewportWidth, float viewportHeight);
  // Restyle and compute styles only (no geometry).
  void UpdateStyles(Document& doc);

  // The page's narrowest width in device pixels (min-content of the root's margin box).
  float MinWidth(Document& doc);
  // The page's height at a width, lines broken at that width.
  float HeightAt(Document& doc, float width);

  // Where boxes are, in viewport coordinates (scrolling and relative offsets included).
  RectF BorderBoxInViewport(const Element& e) const;
  // The deepest element at a viewport point (clipping and scrolling honoured; text counts
  // as its element). Null outside every box.
  Element* HitTest(Document& doc, PointF point) const;
  // The scroll container whose scrollbar is at the point, or null.
  Element* ScrollbarAt(Document& doc, PointF point) const;

  ScrollbarGeometry Scrollbar(const Box& box) const;
  // Scrolls a box (clamped); true when it moved.
  bool ScrollTo(Element& e, float y);

  // The drop-down list of a select, placed under it (above when there is no room below).
  DropDownGeometry DropDown(Element& select, float viewportHeight);

  // The option a select shows: the one marked selected, else the first.
  static Element* SelectedOption(const Element& select);
  static void Options(const Element& select, std::vector<Element*>& out);

  const ComputedStyle* StyleOf(const Element& e) const;
  float viewportWidth() const { return viewportWidth_; }
  float viewportHeight() const { return viewportHeight_; }
  // Counts of work done, for tests of incremental layout.
  struct Stats {
    unsigned boxesLaidOut = 0;
    unsigned stylesComputed = 0;
    double syncMs = 0, layoutMs = 0;
  };
  Stats& stats() { return stats_; }

 private:
  friend class LayoutPass;
  void SyncStyles(Document& doc);
  void SyncElement(Element& e, const ComputedStyle* parentStyle, bool parentChanged);
  std::shared_ptr<const ComputedStyle> StyleFor(const Element& e, const ComputedStyle* parent);
  Box& EnsureBox(Element& e);

  TextMeasurer& text_;
  ImageSource& images_;
  TextCache cache_;
  style::UnitContext units_;
  bool restyleAll_ = true;
  float viewportWidth_ = 0, viewportHeight_ = 0;
  // Computed styles shared by elements with the same specified style and parent style.
  std::map<std::pair<const SpecifiedStyle*, const ComputedStyle*>,
           std::pair<std::shared_ptr<const SpecifiedStyle>, std::shared_ptr<const ComputedStyle>>>
      styleCache_;
  // The last entry found or made (its key's pointers are kept alive by the entry itself).
  std::pair<const SpecifiedStyle*, const ComputedStyle*> lastStyleKey_{};
  std::pair<std::shared_ptr<const SpecifiedStyle>, std::shared_ptr<const ComputedStyle>> lastStyle_;
  std::vector<std::shared_ptr<const ComputedStyle>> parentKeepAlive_;
  Stats stats_;
};

}  // namespace UiEngine::layout
