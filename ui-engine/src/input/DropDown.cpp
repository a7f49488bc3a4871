// A select's drop-down list: its rows laid out, opening and closing it, a row at a point,
// choosing an option and moving the selection or the highlight.
#include "input/InputController.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::input {

// Lays the open list out again while keeping its scroll position as far as the new height allows.
void InputController::LayoutDropDown() {
  if (!dropSelect_) return;
  float keepScroll = drop_.scrollY;
  // Held before the layout update: its sync checks the list against them.
  std::vector<Element*> options;
  layout::LayoutEngine::Options(*dropSelect_, options);
  dropHeld_.clear();
  for (Element* o : options) dropHeld_.push_back(RefPtr<Element>(o));
  host_.UpdateLayout();
  // The update can end in Sync closing the list, so the select is tested again before use.
  if (!dropSelect_) return;
  drop_ = layout_.DropDown(*dropSelect_, layout_.viewportHeight());
  // drop_.options holds bare pointers; these references keep the options alive and are what Sync
  // compares with.
  dropHeld_.clear();
  for (Element* o : drop_.options) dropHeld_.push_back(RefPtr<Element>(o));
  // The list has 5 dips of padding above and below. At scale 1 a 210 high list shows 200, so 500
  // of content scrolls at most 300.
  float inner = drop_.rect.height - 2 * std::round(5 * layout_.dipScale());
  drop_.scrollY = std::clamp(keepScroll, 0.0f, std::max(0.0f, drop_.contentHeight - inner));
}

void InputController::OpenDropDown(Element& select) {
  if (IsDisabled(select)) return;
  dropSelect_ = RefPtr<Element>(&select);
  select.SetState(STATE_EXPANDED, STATE_COLLAPSED);
  // Emptied first so that LayoutDropDown finds no old scroll position to keep.
  drop_ = {};
  LayoutDropDown();
  // Set after the layout because it indexes the new options; it stays -1 when none of them is
  // selected.
  dropHighlight_ = -1;
  Element* chosen = layout::LayoutEngine::SelectedOption(select);
  for (std::size_t i = 0; i < drop_.options.size(); ++i)
    if (drop_.options[i] == chosen) dropHighlight_ = static_cast<int>(i);
  host_.Invalidate();
}

void InputController::CloseDropDown() {
  if (!dropSelect_) return;
  // The local reference keeps the select usable for its state change after the member is cleared.
  RefPtr<Element> select = dropSelect_;
  dropSelect_ = nullptr;
  for (auto& o : dropHeld_) o->SetState(0, STATE_HOVER | STATE_CURRENT);
  drop_ = {};
  dropHeld_.clear();
  dropHighlight_ = -1;
  dropPressInside_ = false;
  select->SetState(STATE_COLLAPSED, STATE_EXPANDED);
  // Capture is shared with button presses and scrollbar drags, so it is given up only when neither
  // is under way.
  if (captured_ && !pressed_ && !scrollDrag_) {
    captured_ = false;
    host_.Capture(false);
  }
  host_.Invalidate();
}

// Rows are stored relative to the list, so its origin is added and the scroll taken off: list at
// 100, row at 45 and scroll 20 give 125. Disabled rows and gaps yield -1.
int InputController::DropDownRowAt(PointF p) const {
  if (!dropSelect_ || !drop_.rect.Contains(p)) return -1;
  for (std::size_t i = 0; i < drop_.rows.size(); ++i) {
    RectF r{drop_.rect.x + drop_.rows[i].x, drop_.rect.y + drop_.rows[i].y - drop_.scrollY, drop_.rows[i].width,
            drop_.rows[i].height};
    if (p.y >= r.y && p.y < r.Bottom()) return IsDisabled(*drop_.options[i]) ? -1 : static_cast<int>(i);
  }
  return -1;
}

void InputController::ChooseOption(Element& select, Element& option) {
  RefPtr<Element> holdSelect(&select), holdOption(&option);
  Element* before = layout::LayoutEngine::SelectedOption(select);
  // An option can be the shown one without carrying the attribute. In that case the attribute is
  // still written below, but no event is raised.
  if (before == &option && option.HasAttribute("selected")) return;
  std::vector<Element*> options;
  layout::LayoutEngine::Options(select, options);
  bool changed = before != &option;
  for (Element* o : options) {
    if (o == &option) continue;
    if (o->HasAttribute("selected")) o->RemoveAttribute("selected");
    o->SetState(0, STATE_CHECKED);
  }
  option.SetAttribute("selected", "selected");
  option.SetState(STATE_CHECKED, 0);
  host_.Invalidate();
  // Only a real change is an event (choosing the shown option again is none).
  if (changed) RaiseBehavior(select, select, SELECT_SELECTION_CHANGED);
}

// Steps from the selected option, passing over disabled ones, and stops at either end without
// wrapping. From A in A, disabled B, C, a step of 1 chooses C. step must not be 0, or a disabled
// option would be tried forever.
void InputController::MoveSelection(Element& select, int step) {
  std::vector<Element*> options;
  layout::LayoutEngine::Options(select, options);
  if (options.empty()) return;
  Element* current = layout::LayoutEngine::SelectedOption(select);
  int index = 0;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == current) index = static_cast<int>(i);
  for (int i = index + step; i >= 0 && i < static_cast<int>(options.size()); i += step) {
    if (IsDisabled(*options[static_cast<std::size_t>(i)])) continue;
    ChooseOption(select, *options[static_cast<std::size_t>(i)]);
    return;
  }
}

// Moves only the highlight; the selection stays until an option is chosen. From -1 a step of 1
// lands on the first row.
void InputController::MoveDropHighlight(int step) {
  int n = static_cast<int>(drop_.options.size());
  for (int i = dropHighlight_ + step; i >= 0 && i < n; i += step) {
    if (IsDisabled(*drop_.options[static_cast<std::size_t>(i)])) continue;
    dropHighlight_ = i;
    const RectF& row = drop_.rows[static_cast<std::size_t>(i)];
    float view = drop_.rect.height;
    // Scrolls just far enough to show the row, with its x inset as margin. With a view of 200, a
    // row ending at 250 and an inset of 5, scrollY becomes 55.
    if (row.y - drop_.scrollY < 0) drop_.scrollY = std::max(0.0f, row.y - row.x);
    else if (row.Bottom() - drop_.scrollY > view) drop_.scrollY = row.Bottom() - view + row.x;
    host_.Invalidate();
    return;
  }
}

}  // namespace UiEngine::input
