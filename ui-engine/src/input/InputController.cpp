/*
 * Turns mouse input into element states, scrolling, focus and events for the elements' handlers.
 * The move, press, release and wheel entry points first call Sync, which lets go of elements that
 * were removed or disabled, and then give a scrollbar drag or an open list precedence over the
 * page. Otherwise the element under the pointer gets the event through DeliverPhases, and a press,
 * release or wheel has its default action only if no handler took it. Handlers can change the
 * document or end the view, so elements are held by reference across a delivery and host_.Alive()
 * is asked before going on. Presses and scrollbar drags share the one captured_ flag.
 */
#include "input/InputController.h"

#include <algorithm>
#include <cmath>

namespace UiEngine::input {

using layout::Box;
using layout::BoxOf;

InputController::InputController(Document& doc, layout::LayoutEngine& layout, InputHost& host)
    : doc_(doc), layout_(layout), host_(host) {}

// A disabled ancestor counts too, so disabling a container disables everything in it.
bool InputController::IsDisabled(const Element& e) {
  for (const Element* p = &e; p; p = p->parent())
    if (p->state() & STATE_DISABLED) return true;
  return false;
}

// An input without a type attribute is no button, and the type is compared with exact case.
bool InputController::IsButton(const Element& e) {
  if (e.tag() == "button") return true;
  if (e.tag() == "input") {
    const std::string* type = e.GetAttribute("type");
    return type && (*type == "button" || *type == "submit" || *type == "reset");
  }
  return false;
}

// Takes a hit on something inside a button to the button itself. Null in gives null out.
Element* InputController::ControlOf(Element* e) const {
  for (Element* p = e; p; p = p->parent())
    if (IsButton(*p) || IsSelect(*p)) return p;
  return nullptr;
}

// The element must have been laid out and be visible. For tabindex only its presence counts, not
// its value.
bool InputController::Focusable(const Element& e) const {
  if (!e.inDocument() || IsDisabled(e)) return false;
  const Box* b = BoxOf(&e);
  if (!b || !b->style || b->style->display == style::Display::None || !b->laidOut) return false;
  if (b->style->visibility != style::Visibility::Visible) return false;
  return IsButton(e) || IsSelect(e) || e.HasAttribute("tabindex");
}

// ---------------------------------------------------------------- events

namespace {

// An event's two phases at `to`: sinking, then bubbling, marked HANDLED when the sinking phase
// handled it; beforeBubbling(params) runs between them. True when a phase handled it or the
// view went away under one.
template <class Params, class BeforeBubbling>
bool DeliverPhases(InputHost& host, Element& to, UINT group, UINT cmd, Params& params, BeforeBubbling beforeBubbling) {
  params.cmd = cmd | SINKING;
  bool handled = host.Deliver(to, group, &params);
  if (!host.Alive()) return true;
  // Bubbling runs even when sinking handled the event; its handlers learn of that from the HANDLED
  // bit.
  params.cmd = cmd | (handled ? static_cast<UINT>(HANDLED) : 0u);
  beforeBubbling(params);
  // Deliver stands left of the || so that it is called even when handled is already true.
  handled = host.Deliver(to, group, &params) || handled;
  return handled || !host.Alive();
}

template <class Params>
bool DeliverPhases(InputHost& host, Element& to, UINT group, UINT cmd, Params& params) {
  return DeliverPhases(host, to, group, cmd, params, [](Params&) {});
}

}  // namespace

bool InputController::SendMouse(Element& target, UINT cmd, PointF p, UINT buttons, UINT alt) {
  RefPtr<Element> hold(&target);
  MOUSE_PARAMS mp{};
  mp.target = target.handle();
  RectF r = layout_.BorderBoxInViewport(target);
  mp.pos = {static_cast<LONG>(std::lround(p.x - r.x)), static_cast<LONG>(std::lround(p.y - r.y))};
  mp.pos_view = {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  mp.button_state = buttons;
  mp.alt_state = alt;
  return DeliverPhases(host_, target, HANDLE_MOUSE, cmd, mp);
}

bool InputController::SendKey(Element& target, UINT cmd, UINT code, UINT alt) {
  RefPtr<Element> hold(&target);
  KEY_PARAMS kp{};
  kp.target = target.handle();
  kp.key_code = code;
  kp.alt_state = alt;
  return DeliverPhases(host_, target, HANDLE_KEY, cmd, kp);
}

// The result is dropped: a handler can react to a focus change but cannot refuse it by handling
// the event.
void InputController::SendFocus(Element& target, UINT cmd, bool byMouse) {
  RefPtr<Element> hold(&target);
  FOCUS_PARAMS fp{};
  fp.target = target.handle();
  fp.by_mouse_click = byMouse;
  DeliverPhases(host_, target, HANDLE_FOCUS, cmd, fp);
}

void InputController::RaiseBehavior(Element& control, Element& target, UINT cmd) {
  RefPtr<Element> holdControl(&control), holdTarget(&target);
  BEHAVIOR_EVENT_PARAMS bp{};
  // Also run between the two phases, because a sinking handler gets a pointer to the params and
  // may have overwritten these fields.
  auto address = [&](BEHAVIOR_EVENT_PARAMS& params) {
    params.heTarget = target.handle();
    params.he = control.handle();
  };
  address(bp);
  DeliverPhases(host_, control, HANDLE_BEHAVIOR_EVENT, cmd, bp, address);
}

void InputController::Click(Element& control, Element& target) {
  // Checked again now: a handler or posted call may have disabled or removed it.
  if (!control.inDocument() || IsDisabled(control)) return;
  RaiseBehavior(control, target, BUTTON_CLICK);
}

// ---------------------------------------------------------------- states

void InputController::SetHover(Element* target) {
  // Hover belongs to the target and all its ancestors. An unchanged target returns at once, so
  // repeated moves over one element cost nothing more.
  if (target == hover_.get()) return;
  std::vector<RefPtr<Element>> chain;
  for (Element* e = target; e; e = e->parent()) chain.push_back(RefPtr<Element>(e));
  // Only elements that are not in the new chain lose the state. Going from one button to its
  // sibling leaves their common parents untouched.
  for (auto& old : hoverChain_)
    if (std::find(chain.begin(), chain.end(), old) == chain.end()) old->SetState(0, STATE_HOVER);
  for (auto& e : chain)
    if (!(e->state() & STATE_HOVER)) e->SetState(STATE_HOVER, 0);
  hoverChain_ = std::move(chain);
  hover_ = RefPtr<Element>(target);
  host_.Invalidate();
}

// focus_ and both states are settled before any event goes out, so handlers see the new situation.
// Null takes the focus away from everything.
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
  // The FOCUS_LOST handler may have moved the focus elsewhere; then e no longer has it and must
  // not be told that it does.
  if (e && focus_.get() == e) SendFocus(*e, FOCUS_GOT, byMouse);
}

// Capture keeps moves and the release coming when the pointer leaves the view with the button
// held. The control must not be null.
void InputController::Press(Element* control) {
  pressed_ = RefPtr<Element>(control);
  pressedInside_ = true;
  control->SetState(STATE_ACTIVE, 0);
  captured_ = true;
  host_.Capture(true);
  host_.Invalidate();
}

// Also called with nothing pressed, where it still gives up a capture that is held.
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

// Brings the kept elements in line with the document as it is now. It sends no events itself, so
// an element that loses the focus here gets no FOCUS_LOST.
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
    // Options are compared by identity and order, so a reordered list counts as changed. Testing
    // the size first keeps the index below within dropHeld_.
    if (!stale && now.size() != dropHeld_.size()) stale = true;
    for (std::size_t i = 0; !stale && i < now.size(); ++i) stale = now[i] != dropHeld_[i].get();
    if (stale) CloseDropDown();
  }
  // Being disabled does not end a scrollbar drag; only removal from the document does.
  if (scrollDrag_ && !scrollDrag_->inDocument()) {
    scrollDrag_ = nullptr;
    if (captured_) {
      captured_ = false;
      host_.Capture(false);
    }
  }
  if (hover_ && !hover_->inDocument()) {
    // The whole chain is cleared, including ancestors that remain; the next SetHover marks those
    // again.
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
    // Points at the member itself, so the overlay is good only until the list is next laid out or
    // closed.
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
  // A scrollbar overrides only an automatic cursor; one set explicitly in the style also shows
  // over the bar.
  if (s->cursor == style::Cursor::Auto && layout_.ScrollbarAt(doc_, p)) return style::Cursor::Default;
  return s->cursor;
}

// ---------------------------------------------------------------- scrolling

Element* InputController::ScrollContainerAt(Element* e) const {
  // Containers whose content already fits are passed over, so the wheel reaches the next outer one
  // that can move.
  for (Element* p = e; p; p = p->parent()) {
    const Box* b = BoxOf(p);
    if (b && b->style && b->style->ScrollsY() && b->MaxScrollY() > 0) return p;
  }
  return nullptr;
}

void InputController::ScrollBy(Element& container, float dy) {
  Box* b = BoxOf(&container);
  if (!b) return;
  // Redraws the container's own area only, and nothing when ScrollTo returns false.
  if (layout_.ScrollTo(container, b->scrollY + dy)) host_.InvalidateArea(layout_.BorderBoxInViewport(container));
}

// ---------------------------------------------------------------- pointer

void InputController::MouseMove(PointF p, UINT altState) {
  // Lets MouseUp find out whether the pointer moved while its handler was running.
  ++pointerMoves_;
  Sync();
  lastPoint_ = p;
  if (scrollDrag_) {
    Box* b = BoxOf(scrollDrag_.get());
    if (b) {
      layout::ScrollbarGeometry g = layout_.Scrollbar(*b);
      float range = g.track.height - g.thumb.height;
      if (range > 0) {
        // Measured from where the drag began, so rounding does not add up over many moves. With a
        // track of 200, a thumb of 50 and 600 to scroll, 15 pixels of pointer travel scroll 15 *
        // 600 / 150 = 60. A thumb that fills the track leaves range 0 and is excluded above.
        float y = dragStartScroll_ + (p.y - dragStartY_) * b->MaxScrollY() / range;
        if (layout_.ScrollTo(*scrollDrag_, y)) host_.InvalidateArea(layout_.BorderBoxInViewport(*scrollDrag_));
      }
    }
    return;
  }
  if (dropSelect_) {
    int row = DropDownRowAt(p);
    // Over a disabled row or a gap the previous highlight stays.
    if (row >= 0 && row != dropHighlight_) {
      dropHighlight_ = row;
      host_.Invalidate();
    }
    // The page beneath the list gets no hover and no move event; outside the list it still does.
    if (drop_.rect.Contains(p)) return;
  }
  Element* target = layout_.HitTest(doc_, p);
  Element* bar = layout_.ScrollbarAt(doc_, p);
  if (bar != scrollHover_.get()) {
    scrollHover_ = RefPtr<Element>(bar);
    host_.Invalidate();
  }
  // While a button is held, hover stays where it was.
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
  // Comes last because the handler may change or end anything used above.
  if (target) SendMouse(*target, MOUSE_MOVE, p, 0, altState);
}

void InputController::MouseDown(PointF p, UINT button, UINT altState) {
  Sync();
  lastPoint_ = p;
  if (dropSelect_) {
    if (drop_.rect.Contains(p)) {
      // The release chooses an option only after a press inside the list. Without this, letting go
      // of the click that opened the list could already choose one.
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
        // A click beside the thumb scrolls by nearly a page, keeping 24 dips of the old content in
        // view: 276 for a height of 300 at scale 1. The floor of 16 keeps very low boxes moving.
        float page = std::max(16.0f, b->PaddingBoxHeight() - 24 * layout_.dipScale());
        ScrollBy(*bar, p.y < thumbTop ? -page : page);
      }
      // A press on a scrollbar sends no event and leaves the focus alone.
      return;
    }
  }
  Element* target = layout_.HitTest(doc_, p);
  if (!target) return;
  RefPtr<Element> hold(target);
  // A handler that takes the press prevents the focus change, the opening of a list and the
  // pressed state.
  if (SendMouse(*target, MOUSE_DOWN, p, button, altState)) return;
  if (!target->inDocument() || button != MAIN_MOUSE_BUTTON) return;
  Element* control = ControlOf(target);
  RefPtr<Element> holdControl(control);
  Element* focusTarget = nullptr;
  // The nearest focusable element at or above the target gets the focus; if there is none, the
  // current focus is cleared.
  for (Element* e = target; e; e = e->parent())
    if (Focusable(*e)) {
      focusTarget = e;
      break;
    }
  SetFocus(focusTarget, true);
  if (!host_.Alive()) return;
  // The focus handlers have just run and may have removed or disabled the control.
  if (!control || !control->inDocument() || IsDisabled(*control)) return;
  if (IsSelect(*control)) {
    // A select opens on the press and never enters the pressed state, so its release is no click.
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
        // Both are copied first, since CloseDropDown empties dropSelect_ and drop_.
        RefPtr<Element> select = dropSelect_;
        RefPtr<Element> option(drop_.options[static_cast<std::size_t>(row)]);
        CloseDropDown();
        ChooseOption(*select, *option);
      }
    }
    dropPressInside_ = false;
    return;
  }
  // Kept for the click test below, because ReleasePress clears the member.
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
  // A click needs the main button released over the same button that was pressed. Sliding off and
  // letting go elsewhere cancels it, as does a handler that took MOUSE_UP.
  if (control && button == MAIN_MOUSE_BUTTON && target && ControlOf(target) == control.get() &&
      IsButton(*control))
    Click(*control, *target);
}

void InputController::MouseWheel(PointF p, int delta) {
  Sync();
  // A positive delta scrolls up: one full WHEEL_DELTA gives -48 at scale 1.
  float step = -static_cast<float>(delta) / WHEEL_DELTA * 48 * layout_.dipScale();
  if (dropSelect_) {
    if (drop_.rect.Contains(p)) {
      float inner = drop_.rect.height;
      // The 10 dips are the list's padding above and below, the same amount that LayoutDropDown
      // takes off the height.
      float max = std::max(0.0f, drop_.contentHeight + 10 * layout_.dipScale() - inner);
      float y = std::clamp(drop_.scrollY + step, 0.0f, max);
      if (y != drop_.scrollY) {
        drop_.scrollY = y;
        host_.Invalidate();
      }
      // The wheel stays with the list even at its end, so the page behind does not start to move.
      return;
    }
    // Outside the list the wheel closes it and then goes on to scroll the page.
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
  // Hit again instead of reusing target, which may have scrolled away from under the pointer.
  Element* now = layout_.HitTest(doc_, p);
  if (!pressed_) SetHover(now);
}

void InputController::MouseLeave() {
  // Counted as a move, so a MouseUp still waiting on its handler does not put the hover back.
  ++pointerMoves_;
  // A press or drag goes on outside the view under capture, so its states are kept.
  if (pressed_ || scrollDrag_) return;
  SetHover(nullptr);
  if (scrollHover_) {
    scrollHover_ = nullptr;
    host_.Invalidate();
  }
}

// The capture is already gone, so the host is not asked to release it. With pressed_ cleared, a
// later release makes no click.
void InputController::CaptureLost() {
  captured_ = false;
  if (pressed_) {
    pressed_->SetState(0, STATE_ACTIVE);
    pressed_ = nullptr;
  }
  scrollDrag_ = nullptr;
  host_.Invalidate();
}

// Drops the open list and a button held by key, but leaves focus_ as it is.
void InputController::WindowFocusLost() {
  CloseDropDown();
  if (keyPressed_) {
    keyPressed_->SetState(0, STATE_ACTIVE);
    keyPressed_ = nullptr;
  }
}

}  // namespace UiEngine::input
