#pragma once
// Swallows the system close (WM_CLOSE with wParam 0) of a view while attached; the
// application's own close (wParam 1, PostCloseMessage) always passes.
#include "GuiFramework/IHtmlViewStrategy.h"

namespace GuiFramework {

class HtmlView;

class SendExitStrategy : public HtmlViewStrategyDummy {
public:
  explicit SendExitStrategy(HtmlView* view);
  virtual ~SendExitStrategy();

  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

  // The exit step, on the view's window thread.
  void SendExit();
  void Detach();

private:
  HtmlView* view;  // not owned; null when detached
};

} // namespace GuiFramework
