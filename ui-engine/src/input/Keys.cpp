// Keys: the focus order for Tab, and what the keys do in an open list, a select and a button.
#include "input/InputController.h"

#include <algorithm>
#include <functional>

namespace UiEngine::input {

using layout::Box;
using layout::BoxOf;

void InputController::FocusNext(bool backwards) {
  std::vector<Element*> order;
  // Document order.
  std::function<void(Element&)> walk = [&](Element& e) {
    if (Focusable(e)) order.push_back(&e);
    // A select is a single stop: its children are not walked, so nothing inside it enters the
    // order.
    if (IsSelect(e)) return;
    for (const auto& c : e.children())
      if (Element* ce = c->AsElement()) walk(*ce);
  };
  walk(doc_.root());
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_.get());
  Element* next;
  // When the focus is empty or on an element outside the list, Tab starts from an end: the first
  // going forwards, the last going backwards. Otherwise the step wraps, so a forward Tab from the
  // last of three lands on the first.
  if (it == order.end()) next = backwards ? order.back() : order.front();
  else if (backwards) next = it == order.begin() ? order.back() : *(it - 1);
  else next = it + 1 == order.end() ? order.front() : *(it + 1);
  SetFocus(next, false);
}

// The open list sees the key first, then the element procedure through SendKey; only what neither
// took reaches the built-in scrolling, select and button behaviour.
bool InputController::KeyDown(UINT vk, UINT altState) {
  Sync();
  bool alt = (altState & ALT_KEY_PRESSED) != 0;
  bool shift = (altState & SHIFT_KEY_PRESSED) != 0;
  if (dropSelect_) {
    switch (static_cast<Key>(vk)) {
      case Key::Up:
        if (alt) {
          CloseDropDown();
          return true;
        }
        MoveDropHighlight(-1);
        return true;
      case Key::Down: MoveDropHighlight(1); return true;
      // The highlight is parked just outside the list and stepped inwards, so Home and End share
      // the arrows' stepping: with 5 options, End sets 5 and moves by -1.
      case Key::Home: dropHighlight_ = -1; MoveDropHighlight(1); return true;
      case Key::End: dropHighlight_ = static_cast<int>(drop_.options.size()); MoveDropHighlight(-1); return true;
      case Key::Enter:
      case Key::Space: {
        // Select and option are held in locals, because the members describing the open list can't
        // be relied on after CloseDropDown. A highlight of -1 closes the list without choosing.
        RefPtr<Element> select = dropSelect_;
        RefPtr<Element> option;
        if (dropHighlight_ >= 0 && dropHighlight_ < static_cast<int>(drop_.options.size()))
          option = RefPtr<Element>(drop_.options[static_cast<std::size_t>(dropHighlight_)]);
        CloseDropDown();
        if (option) ChooseOption(*select, *option);
        return true;
      }
      case Key::Escape:
      case Key::F4: CloseDropDown(); return true;
      // Tab closes the list and carries on below, so the same press can still move the focus; keys
      // not listed here are swallowed.
      case Key::Tab: CloseDropDown(); break;
      default: return true;
    }
  }
  Element* target = focus_ ? focus_.get() : &doc_.root();
  RefPtr<Element> hold(target);
  if (SendKey(*target, KEY_DOWN, vk, altState)) return true;
  if (!host_.Alive()) return true;
  // Read again instead of reusing target, since a handler may have moved or cleared the focus.
  Element* focus = focus_.get();
  if (static_cast<Key>(vk) == Key::Tab) {
    FocusNext(shift);
    return true;
  }
  if (!focus || IsDisabled(*focus)) {
    if (static_cast<Key>(vk) == Key::Down || static_cast<Key>(vk) == Key::Up || vk == VK_NEXT || vk == VK_PRIOR) {
      if (Element* container = ScrollContainerAt(hover_.get())) {
        Box* b = BoxOf(container);
        // At scale 1 a box 300 high pages by 276, and one 30 high by the minimum of 16.
        float page = std::max(16.0f, b->PaddingBoxHeight() - 24 * layout_.dipScale());
        float line = 40 * layout_.dipScale();
        float dy = vk == VK_NEXT ? page : vk == VK_PRIOR ? -page : static_cast<Key>(vk) == Key::Down ? line : -line;
        ScrollBy(*container, dy);
        return true;
      }
    }
    return false;
  }
  if (IsSelect(*focus)) {
    RefPtr<Element> select(focus);
    switch (static_cast<Key>(vk)) {
      case Key::Down:
        if (alt) OpenDropDown(*select);
        else MoveSelection(*select, 1);
        return true;
      case Key::Up:
        if (alt) OpenDropDown(*select);
        else MoveSelection(*select, -1);
        return true;
      case Key::F4:
      case Key::Space:
      case Key::Enter: OpenDropDown(*select); return true;
      default: return false;
    }
  }
  if (IsButton(*focus)) {
    if (static_cast<Key>(vk) == Key::Space) {
      // Holding Space repeats the key down; only the first one starts the press, and the click
      // waits for KeyUp.
      if (!keyPressed_) {
        keyPressed_ = RefPtr<Element>(focus);
        focus->SetState(STATE_ACTIVE, 0);
        host_.Invalidate();
      }
      return true;
    }
    if (static_cast<Key>(vk) == Key::Enter) {
      RefPtr<Element> button(focus);
      Click(*button, *button);
      return true;
    }
  }
  return false;
}

bool InputController::KeyUp(UINT vk, UINT altState) {
  Sync();
  Element* target = focus_ ? focus_.get() : &doc_.root();
  RefPtr<Element> hold(target);
  if (static_cast<Key>(vk) == Key::Space && keyPressed_) {
    RefPtr<Element> button = keyPressed_;
    // Cleared before the click, whose handlers may re-enter and must not find the press still
    // pending.
    keyPressed_ = nullptr;
    button->SetState(0, STATE_ACTIVE);
    host_.Invalidate();
    // If the focus left the button while Space was down, the release only drops the active state.
    if (button.get() == focus_.get()) Click(*button, *button);
    return true;
  }
  return SendKey(*target, KEY_UP, vk, altState);
}

}  // namespace UiEngine::input
