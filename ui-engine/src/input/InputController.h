// Turns pointer and key input into element states (hover, active, focus), events for the
// host's element procedure and the behaviours of buttons, drop-down selects and scroll
// containers. Works on a document without a window: the host supplies delivery, capture and
// repaint.
//
// Every delivery may re-enter: the host's handler can run a modal loop that paints, changes
// the document, or destroys the window. So state is re-read after each delivery, elements on
// the way are held, and nothing continues once the host reports the view gone.
//
// InputController.cpp holds the events, the states and the pointer; DropDown.cpp a select's
// open list; Keys.cpp the focus order and the keys.
#pragma once

#include <UiEngine/Api.h>

#include <memory>
#include <vector>

#include "dom/Document.h"
#include "layout/LayoutEngine.h"
#include "render/Renderer.h"

namespace UiEngine::input {

class InputHost {
 public:
  virtual ~InputHost() = default;
  // One call of the element procedure; true when the handler marked it handled.
  virtual bool Deliver(Element& he, UINT group, void* params) = 0;
  // False once the window or its document went away under a delivery.
  virtual bool Alive() = 0;
  virtual void Capture(bool on) = 0;
  virtual void Invalidate() = 0;
  // Only a part of the view changed (a scrolled box); its viewport rectangle.
  virtual void InvalidateArea(const RectF&) { Invalidate(); }
  // Brings styles and layout up to date (after state changes), at the current viewport.
  virtual void UpdateLayout() = 0;
};

enum class Key : UINT { Tab = 0x09, Enter = 0x0D, Escape = 0x1B, Space = 0x20, PageUp = 0x21, PageDown = 0x22,
                        End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, F4 = 0x73 };

class InputController {
 public:
  InputController(Document& doc, layout::LayoutEngine& layout, InputHost& host);

  void MouseMove(PointF p, UINT altState = 0);
  void MouseDown(PointF p, UINT button, UINT altState = 0);
  void MouseUp(PointF p, UINT button, UINT altState = 0);
  // delta in WHEEL_DELTA units (120 a notch), positive away from the user.
  void MouseWheel(PointF p, int delta);
  void MouseLeave();
  // Capture taken away by the system (another window, a modal loop).
  void CaptureLost();
  // True when the key was used.
  bool KeyDown(UINT vk, UINT altState);
  bool KeyUp(UINT vk, UINT altState);
  void WindowFocusLost();

  // After changes the host made: focus, press and the open list leave elements that were
  // disabled or removed.
  void Sync();

  Element* hovered() const { return hover_.get(); }
  Element* focused() const { return focus_.get(); }
  Element* pressed() const { return pressed_.get(); }
  bool dropDownOpen() const { return static_cast<bool>(dropSelect_); }
  Element* dropDownSelect() const { return dropSelect_.get(); }
  // What render draws on top.
  render::Overlay Overlay();
  // The cursor over a point (element style, or the default).
  style::Cursor CursorAt(PointF p);

  static bool IsDisabled(const Element& e);
  static bool IsButton(const Element& e);
  static bool IsSelect(const Element& e) { return e.tag() == "select"; }

 private:
  Element* ControlOf(Element* e) const;
  bool Focusable(const Element& e) const;
  void SetHover(Element* target);
  void SetFocus(Element* e, bool byMouse);
  void Press(Element* control);
  void ReleasePress();
  // Sinking then bubbling copies to the element procedure; true when a handler took it.
  bool SendMouse(Element& target, UINT cmd, PointF p, UINT buttons, UINT alt);
  bool SendKey(Element& target, UINT cmd, UINT code, UINT alt);
  void SendFocus(Element& target, UINT cmd, bool byMouse);
  void RaiseBehavior(Element& control, Element& target, UINT cmd);
  void Click(Element& control, Element& target);

  void OpenDropDown(Element& select);
  void CloseDropDown();
  void LayoutDropDown();
  int DropDownRowAt(PointF p) const;
  void ChooseOption(Element& select, Element& option);
  void MoveSelection(Element& select, int step);
  void MoveDropHighlight(int step);

  Element* ScrollContainerAt(Element* e) const;
  void ScrollBy(Element& container, float dy);
  void FocusNext(bool backwards);

  Document& doc_;
  layout::LayoutEngine& layout_;
  InputHost& host_;

  RefPtr<Element> hover_;
  std::vector<RefPtr<Element>> hoverChain_;
  RefPtr<Element> focus_;
  RefPtr<Element> pressed_;      // a button held down by the mouse
  bool pressedInside_ = false;
  RefPtr<Element> keyPressed_;   // a button held down by Space
  RefPtr<Element> dropSelect_;
  layout::DropDownGeometry drop_;
  std::vector<RefPtr<Element>> dropHeld_;  // the options drop_ points at, kept alive
  int dropHighlight_ = -1;
  bool dropPressInside_ = false;
  RefPtr<Element> scrollDrag_;   // its thumb is dragged
  float dragStartY_ = 0, dragStartScroll_ = 0;
  RefPtr<Element> scrollHover_;
  PointF lastPoint_{-1, -1};
  unsigned pointerMoves_ = 0;  // moves and leaves seen, to tell a dispatch the pointer went on
  bool captured_ = false;
};

}  // namespace UiEngine::input
