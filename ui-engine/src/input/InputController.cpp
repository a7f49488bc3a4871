#include "input/InputController.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace UiEngine::input {

using layout::Box;
using layout::BoxOf;

InputController::InputController(Document& doc, layout::LayoutEngine& layout, InputHost& host)
    : doc_(doc), layout_(layout), host_(host) {}

bool InputController::IsDisabled(const Element& e) {
  for (const Element* p = &e; p; p = p->parent())
    if (p->state() & STATE_DISABLED) return true;
  return false;
}

bool InputController::IsButton(const Element& e) {
  if (e.tag() == "button") return true;
  if (e.tag() == "input") {
    const std::string* type = e.GetAttribute("type");
    return type && (*type == "button" || *type == "submit" || *type == "reset");
  }
  return false;
}

Element* InputController::ControlOf(Element* e) const {
  for (Element* p = e; p; p = p->parent())
    if (IsButton(*p) || IsSelect(*p)) return p;
  return nullptr;
}

bool InputController::Focusable(const Element& e) const {
  if (!e.inDocument() || IsDisabled(e)) return false;
  const Box* b = BoxOf(&e);
  if (!b || !b->style || b->style->display == style::Display::None || !b->laidOut) return false;
  if (b->style->visibility != style::Visibility::Visible) return false;
  return IsButton(e) || IsSelect(e) || e.HasAttribute("tabindex");
}

// ---------------------------------------------------------------- events

bool InputController::SendMouse(Element& target, UINT cmd, PointF p, UINT buttons, UINT alt) {
  RefPtr<Element> hold(&target);
  MOUSE_PARAMS mp{};
  mp.cmd = cmd | SINKING;
  mp.target = target.handle();
  RectF r = layout_.BorderBoxInViewport(target);
  mp.pos = {static_cast<LONG>(std::lround(p.x - r.x)), static_cast<LONG>(std::lround(p.y - r.y))};
  mp.pos_view = {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  mp.button_state = buttons;
  mp.alt_state = alt;
  bool handled = host_.Deliver(target, HANDLE_MOUSE, &mp);
  if (!host_.Alive()) return true;
  mp.cmd = cmd | (handled ? static_cast<UINT>(HANDLED) : 0u);
  handled = host_.Deliver(target, HANDLE_MOUSE, &mp) || handled;
  return handled || !host_.Alive();
}

bool InputController::SendKey(Element& target, UINT cmd, UINT code, UINT alt) {
  RefPtr<Element> hold(&target);
  KEY_PARAMS kp{};
  kp.cmd = cmd | SINKING;
  kp.target = target.handle();
  kp.key_code = code;
  kp.alt_state = alt;
  bool handled = host_.Deliver(target, HANDLE_KEY, &kp);
  if (!host_.Alive()) return true;
  kp.cmd = cmd | (handled ? static_cast<UINT>(HANDLED) : 0u);
  handled = host_.Deliver(target, HANDLE_KEY, &kp) || handled;
  return handled || !host_.Alive();
}

void InputController::SendFocus(Element& target, UINT cmd, bool byMouse) {
  RefPtr<Element> hold(&target);
  FOCUS_PARAMS fp{};
  fp.cmd = cmd | SINKING;
  fp.target = target.handle();
  fp.by_mouse_click = byMouse;
  bool handled = host_.Deliver(target, HANDLE_FOCUS, &fp);
  if (!host_.Alive()) return;
  fp.cmd = cmd | (handled ? static_cast<UINT>(HANDLED) : 0u);
  host_.Deliver(target, HANDLE_FOCUS, &fp);
}

void InputController::RaiseBehavior(Element& control, Element& target, UINT cmd) {
  RefPtr<Element> holdControl(&control), holdTarget(&target);
  BEHAVIOR_EVENT_PARAMS bp{};
  bp.cmd = cmd | SINKING;
  bp.heTarget = target.handle();
  bp.he = control.handle();
  bool handled = host_.Deliver(control, HANDLE_BEHAVIOR_EVENT, &bp);
  if (!host_.Alive()) return;
  bp.cmd = cmd | (handled ? static_cast<UINT>(HANDLED) : 0u);
  bp.heTarget = target.handle();
  bp.he = control.handle();
  host_.Deliver(control, HANDLE_BEHAVIOR_EVENT, &bp);
}

void InputController::Click(Element& control, Element& target) {
  // Checked again now: a handler or posted call may have disabled or removed it.
  if (!control.inDocument() || IsDisabled(control)) return;
  RaiseBehavior(control, target, BUTTON_CLICK);
}

// ---------------------------------------------------------------- states

void InputController::SetHover(Element* target) {
  if (target == hover_.get()) return;
  std::vector<RefPtr<Element>> chain;
  for (Element* e = target; e; e = e->parent()) chain.push_back(RefPtr<Element>(e));
  for (auto& old : hoverChain_)
    if (std::find(chain.begin(), chain.end(), old) == chain.end()) old->SetState(0, STATE_HOVER);
  for (auto& e : chain)
    if (!(e->state() & STATE_HOVER)) e->SetState(STATE_HOVER, 0);
  hoverChain_ = std::move(chain);
  hover_ = RefPtr<Element>(target);
  host_.Invalidate();
}

void InputController::SetFocus(Element* e, bool byMouse) {
  if (e == focus_.get()) return;
  RefPtr<Element> old = focus_;
  focus_ = RefPtr<Element>(e);
  if (old) old->SetState(0, STATE_FOCUS);
  if (e) e->SetState(STATE_FOCUS, 0);
  host_.Invalidate();
  if (old) {
    SendFocus(*old, FOCUS_LOST, byMouse);
    if (!host_.Alive()) return;
  }
  if (e && focus_.get() == e) SendFocus(*e, FOCUS_GOT, byMouse);
}

void InputController::Press(Element* control) {
  pressed_ = RefPtr<Element>(control);
  pressedInside_ = true;
  control->SetState(STATE_ACTIVE, 0);
  captured_ = true;
  host_.Capture(true);
  host_.Invalidate();
}

void InputController::ReleasePress() {
  if (pressed_) {
    pressed_->SetState(0, STATE_ACTIVE);
    pressed_ = nullptr;
  }
  if (captured_) {
    captured_ = false;
    host_.Capture(false);
  }
  host_.Invalidate();
}

void InputController::Sync() {
  if (focus_ && (!focus_->inDocument() || IsDisabled(*focus_))) {
    // Focus leaves a disabled or removed element.
    focus_->SetState(0, STATE_FOCUS);
    focus_ = nullptr;
    host_.Invalidate();
  }
  if (pressed_ && (!pressed_->inDocument() || IsDisabled(*pressed_))) ReleasePress();
  if (keyPressed_ && (!keyPressed_->inDocument() || IsDisabled(*keyPressed_))) {
    keyPressed_->SetState(0, STATE_ACTIVE);
    keyPressed_ = nullptr;
  }
  if (dropSelect_) {
    // The list closes when its select goes away or is disabled, or its options changed.
    bool stale = !dropSelect_->inDocument() || IsDisabled(*dropSelect_);
    std::vector<Element*> now;
    if (!stale) layout::LayoutEngine::Options(*dropSelect_, now);
    if (!stale && now.size() != dropHeld_.size()) stale = true;
    for (std::size_t i = 0; !stale && i < now.size(); ++i) stale = now[i] != dropHeld_[i].get();
    if (stale) CloseDropDown();
  }
  if (scrollDrag_ && !scrollDrag_->inDocument()) {
    scrollDrag_ = nullptr;
    if (captured_) {
      captured_ = false;
      host_.Capture(false);
    }
  }
  if (hover_ && !hover_->inDocument()) {
    for (auto& e : hoverChain_) e->SetState(0, STATE_HOVER);
    hoverChain_.clear();
    hover_ = nullptr;
  }
}

render::Overlay InputController::Overlay() {
  render::Overlay o;
  o.hoveredScrollbar = scrollHover_.get();
  o.draggedScrollbar = scrollDrag_.get();
  if (dropSelect_) {
    o.dropDown = &drop_;
    o.dropDownHighlight = dropHighlight_;
    o.dropDownSelected = layout::LayoutEngine::SelectedOption(*dropSelect_);
  }
  return o;
}

style::Cursor InputController::CursorAt(PointF p) {
  if (dropSelect_ && drop_.rect.Contains(p)) return style::Cursor::Default;
  Element* e = layout_.HitTest(doc_, p);
  const style::ComputedStyle* s = e ? layout_.StyleOf(*e) : nullptr;
  if (!s) return style::Cursor::Default;
  if (s->cursor == style::Cursor::Auto && layout_.ScrollbarAt(doc_, p)) return style::Cursor::Default;
  return s->cursor;
}

// ---------------------------------------------------------------- drop-down

void InputController::LayoutDropDown() {
  if (!dropSelect_) return;
  float keepScroll = drop_.scrollY;
  // Held before the layout update: its sync checks the list against them.
  std::vector<Element*> options;
  layout::LayoutEngine::Options(*dropSelect_, options);
  dropHeld_.clear();
  for (Element* o : options) dropHeld_.push_back(RefPtr<Element>(o));
  host_.UpdateLayout();
  if (!dropSelect_) return;
  drop_ = layout_.DropDown(*dropSelect_, layout_.viewportHeight());
  dropHeld_.clear();
  for (Element* o : drop_.options) dropHeld_.push_back(RefPtr<Element>(o));
  float inner = drop_.rect.height - 2 * std::round(5 * layout_.dipScale());
  drop_.scrollY = std::clamp(keepScroll, 0.0f, std::max(0.0f, drop_.contentHeight - inner));
}

void InputController::OpenDropDown(Element& select) {
  if (IsDisabled(select)) return;
  dropSelect_ = RefPtr<Element>(&select);
  select.SetState(STATE_EXPANDED, STATE_COLLAPSED);
  drop_ = {};
  LayoutDropDown();
  dropHighlight_ = -1;
  Element* chosen = layout::LayoutEngine::SelectedOption(select);
  for (std::size_t i = 0; i < drop_.options.size(); ++i)
    if (drop_.options[i] == chosen) dropHighlight_ = static_cast<int>(i);
  host_.Invalidate();
}

void InputController::CloseDropDown() {
  if (!dropSelect_) return;
  RefPtr<Element> select = dropSelect_;
  dropSelect_ = nullptr;
  for (auto& o : dropHeld_) o->SetState(0, STATE_HOVER | STATE_CURRENT);
  drop_ = {};
  dropHeld_.clear();
  dropHighlight_ = -1;
  dropPressInside_ = false;
  select->SetState(STATE_COLLAPSED, STATE_EXPANDED);
  if (captured_ && !pressed_ && !scrollDrag_) {
    captured_ = false;
    host_.Capture(false);
  }
  host_.Invalidate();
}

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

void InputController::MoveDropHighlight(int step) {
  int n = static_cast<int>(drop_.options.size());
  for (int i = dropHighlight_ + step; i >= 0 && i < n; i += step) {
    if (IsDisabled(*drop_.options[static_cast<std::size_t>(i)])) continue;
    dropHighlight_ = i;
    const RectF& row = drop_.rows[static_cast<std::size_t>(i)];
    float view = drop_.rect.height;
    if (row.y - drop_.scrollY < 0) drop_.scrollY = std::max(0.0f, row.y - row.x);
    else if (row.Bottom() - drop_.scrollY > view) drop_.scrollY = row.Bottom() - view + row.x;
    host_.Invalidate();
    return;
  }
}

// ---------------------------------------------------------------- scrolling

Element* InputController::ScrollContainerAt(Element* e) const {
  for (Element* p = e; p; p = p->parent()) {
    const Box* b = BoxOf(p);
    if (b && b->style && b->style->ScrollsY() && b->MaxScrollY() > 0) return p;
  }
  return nullptr;
}

void InputController::ScrollBy(Element& container, float dy) {
  Box* b = BoxOf(&container);
  if (!b) return;
  if (layout_.ScrollTo(container, b->scrollY + dy)) host_.InvalidateArea(layout_.BorderBoxInViewport(container));
}

// ---------------------------------------------------------------- pointer

void InputController::MouseMove(PointF p, UINT altState) {
  ++pointerMoves_;
  Sync();
  lastPoint_ = p;
  if (scrollDrag_) {
    Box* b = BoxOf(scrollDrag_.get());
    if (b) {
      layout::ScrollbarGeometry g = layout_.Scrollbar(*b);
      float range = g.track.height - g.thumb.height;
      if (range > 0) {
        float y = dragStartScroll_ + (p.y - dragStartY_) * b->MaxScrollY() / range;
        if (layout_.ScrollTo(*scrollDrag_, y)) host_.InvalidateArea(layout_.BorderBoxInViewport(*scrollDrag_));
      }
    }
    return;
  }
  if (dropSelect_) {
    int row = DropDownRowAt(p);
    if (row >= 0 && row != dropHighlight_) {
      dropHighlight_ = row;
      host_.Invalidate();
    }
    if (drop_.rect.Contains(p)) return;
  }
  Element* target = layout_.HitTest(doc_, p);
  Element* bar = layout_.ScrollbarAt(doc_, p);
  if (bar != scrollHover_.get()) {
    scrollHover_ = RefPtr<Element>(bar);
    host_.Invalidate();
  }
  if (!pressed_) SetHover(target);
  if (pressed_) {
    // A held button looks pressed only while the pointer is over it.
    bool inside = ControlOf(target) == pressed_.get();
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      if (inside) pressed_->SetState(STATE_ACTIVE, 0);
      else pressed_->SetState(0, STATE_ACTIVE);
      host_.Invalidate();
    }
  }
  if (target) SendMouse(*target, MOUSE_MOVE, p, 0, altState);
}

void InputController::MouseDown(PointF p, UINT button, UINT altState) {
  Sync();
  lastPoint_ = p;
  if (dropSelect_) {
    if (drop_.rect.Contains(p)) {
      dropPressInside_ = true;
      int row = DropDownRowAt(p);
      if (row >= 0) dropHighlight_ = row;
      host_.Invalidate();
      return;
    }
    // A press outside closes the list and does nothing else.
    CloseDropDown();
    return;
  }
  if (button == MAIN_MOUSE_BUTTON) {
    if (Element* bar = layout_.ScrollbarAt(doc_, p)) {
      Box* b = BoxOf(bar);
      RectF r = layout_.BorderBoxInViewport(*bar);
      layout::ScrollbarGeometry g = layout_.Scrollbar(*b);
      float thumbTop = r.y + g.thumb.y, thumbBottom = thumbTop + g.thumb.height;
      if (p.y >= thumbTop && p.y < thumbBottom) {
        scrollDrag_ = RefPtr<Element>(bar);
        dragStartY_ = p.y;
        dragStartScroll_ = b->scrollY;
        captured_ = true;
        host_.Capture(true);
        host_.Invalidate();
      } else {
        float page = std::max(16.0f, b->PaddingBoxHeight() - 24 * layout_.dipScale());
        ScrollBy(*bar, p.y < thumbTop ? -page : page);
      }
      return;
    }
  }
  Element* target = layout_.HitTest(doc_, p);
  if (!target) return;
  RefPtr<Element> hold(target);
  if (SendMouse(*target, MOUSE_DOWN, p, button, altState)) return;
  if (!target->inDocument() || button != MAIN_MOUSE_BUTTON) return;
  Element* control = ControlOf(target);
  RefPtr<Element> holdControl(control);
  Element* focusTarget = nullptr;
  for (Element* e = target; e; e = e->parent())
    if (Focusable(*e)) {
      focusTarget = e;
      break;
    }
  SetFocus(focusTarget, true);
  if (!host_.Alive()) return;
  if (!control || !control->inDocument() || IsDisabled(*control)) return;
  if (IsSelect(*control)) {
    OpenDropDown(*control);
    return;
  }
  Press(control);
}

void InputController::MouseUp(PointF p, UINT button, UINT altState) {
  Sync();
  lastPoint_ = p;
  if (scrollDrag_) {
    scrollDrag_ = nullptr;
    if (captured_) {
      captured_ = false;
      host_.Capture(false);
    }
    host_.Invalidate();
    return;
  }
  if (dropSelect_) {
    if (drop_.rect.Contains(p) && dropPressInside_) {
      int row = DropDownRowAt(p);
      if (row >= 0) {
        RefPtr<Element> select = dropSelect_;
        RefPtr<Element> option(drop_.options[static_cast<std::size_t>(row)]);
        CloseDropDown();
        ChooseOption(*select, *option);
      }
    }
    dropPressInside_ = false;
    return;
  }
  RefPtr<Element> control = pressed_;
  // Capture and the pressed look go before anything is dispatched: the handler may open a
  // modal loop of its own.
  ReleasePress();
  Element* target = layout_.HitTest(doc_, p);
  RefPtr<Element> hold(target);
  const unsigned moves = pointerMoves_;
  if (target) {
    if (SendMouse(*target, MOUSE_UP, p, button, altState)) return;
    if (!host_.Alive()) return;
  }
  // A modal loop in the handler may have moved the hover on: what was hit before is stale.
  if (moves == pointerMoves_) SetHover(target);
  if (control && button == MAIN_MOUSE_BUTTON && target && ControlOf(target) == control.get() &&
      IsButton(*control))
    Click(*control, *target);
}

void InputController::MouseWheel(PointF p, int delta) {
  Sync();
  float step = -static_cast<float>(delta) / WHEEL_DELTA * 48 * layout_.dipScale();
  if (dropSelect_) {
    if (drop_.rect.Contains(p)) {
      float inner = drop_.rect.height;
      float max = std::max(0.0f, drop_.contentHeight + 10 * layout_.dipScale() - inner);
      float y = std::clamp(drop_.scrollY + step, 0.0f, max);
      if (y != drop_.scrollY) {
        drop_.scrollY = y;
        host_.Invalidate();
      }
      return;
    }
    CloseDropDown();
  }
  Element* target = layout_.HitTest(doc_, p);
  // Held: the handler may replace what is under the pointer, and the scroll below walks up
  // from the target.
  RefPtr<Element> hold(target);
  if (target && SendMouse(*target, MOUSE_WHEEL, p, 0, 0)) return;
  if (!host_.Alive()) return;
  if (Element* container = ScrollContainerAt(target)) ScrollBy(*container, step);
  // What is under the pointer changed with the content (and the handler may have changed the page).
  host_.UpdateLayout();
  Element* now = layout_.HitTest(doc_, p);
  if (!pressed_) SetHover(now);
}

void InputController::MouseLeave() {
  ++pointerMoves_;
  if (pressed_ || scrollDrag_) return;
  SetHover(nullptr);
  if (scrollHover_) {
    scrollHover_ = nullptr;
    host_.Invalidate();
  }
}

void InputController::CaptureLost() {
  captured_ = false;
  if (pressed_) {
    pressed_->SetState(0, STATE_ACTIVE);
    pressed_ = nullptr;
  }
  scrollDrag_ = nullptr;
  host_.Invalidate();
}

void InputController::WindowFocusLost() {
  CloseDropDown();
  if (keyPressed_) {
    keyPressed_->SetState(0, STATE_ACTIVE);
    keyPressed_ = nullptr;
  }
}

// ---------------------------------------------------------------- keys

void InputController::FocusNext(bool backwards) {
  std::vector<Element*> order;
  // Document order.
  std::function<void(Element&)> walk = [&](Element& e) {
    if (Focusable(e)) order.push_back(&e);
    if (IsSelect(e)) return;
    for (const auto& c : e.children())
      if (Element* ce = c->AsElement()) walk(*ce);
  };
  walk(doc_.root());
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_.get());
  Element* next;
  if (it == order.end()) next = backwards ? order.back() : order.front();
  else if (backwards) next = it == order.begin() ? order.back() : *(it - 1);
  else next = it + 1 == order.end() ? order.front() : *(it + 1);
  SetFocus(next, false);
}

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
      case Key::Home: dropHighlight_ = -1; MoveDropHighlight(1); return true;
      case Key::End: dropHighlight_ = static_cast<int>(drop_.options.size()); MoveDropHighlight(-1); return true;
      case Key::Enter:
      case Key::Space: {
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
      case Key::Tab: CloseDropDown(); break;
      default: return true;
    }
  }
  Element* target = focus_ ? focus_.get() : &doc_.root();
  RefPtr<Element> hold(target);
  if (SendKey(*target, KEY_DOWN, vk, altState)) return true;
  if (!host_.Alive()) return true;
  Element* focus = focus_.get();
  if (static_cast<Key>(vk) == Key::Tab) {
    FocusNext(shift);
    return true;
  }
  if (!focus || IsDisabled(*focus)) {
    if (static_cast<Key>(vk) == Key::Down || static_cast<Key>(vk) == Key::Up || vk == VK_NEXT || vk == VK_PRIOR) {
      if (Element* container = ScrollContainerAt(hover_.get())) {
        Box* b = BoxOf(container);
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
    keyPressed_ = nullptr;
    button->SetState(0, STATE_ACTIVE);
    host_.Invalidate();
    if (button.get() == focus_.get()) Click(*button, *button);
    return true;
  }
  return SendKey(*target, KEY_UP, vk, altState);
}

}  // namespace UiEngine::input
