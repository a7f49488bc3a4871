#pragma once
// A pluggable window behaviour: a view asks its strategies, in descending priority, about
// every window message (after the engine) and every engine mouse event.
#include <UiEngine/Api.h>

namespace GuiFramework {

struct IHtmlViewStrategy {
  virtual unsigned int Priority() = 0;
  // *handled starts FALSE; a strategy that sets it answers the message with its result.
  virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) = 0;
  // true consumes the mouse event.
  virtual bool OnMouse(HWND hwnd, HELEMENT he, MOUSE_PARAMS* params) = 0;
  // Told the view's window when added and when the view completes its initialisation.
  virtual bool Attach(HWND hwnd) = 0;

protected:
  // Owned through boost::shared_ptr made from the concrete class.
  ~IHtmlViewStrategy() = default;
};

// The defaults: priority 0, no mouse handling, nothing to attach.
struct HtmlViewStrategyDummy : IHtmlViewStrategy {
  unsigned int Priority() override { return 0; }
  bool OnMouse(HWND, HELEMENT, MOUSE_PARAMS*) override { return false; }
  bool Attach(HWND) override { return false; }

protected:
  ~HtmlViewStrategyDummy() = default;
};

} // namespace GuiFramework
