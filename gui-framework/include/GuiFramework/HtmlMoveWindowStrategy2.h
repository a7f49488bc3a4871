#pragma once
// Drags a window by the page elements that carry "caption-area"; a right click in the
// caption opens the system menu.
#include "GuiFramework/IHtmlViewStrategy.h"

namespace GuiFramework {

class HtmlMoveWindowStrategy2 final : public HtmlViewStrategyDummy {
public:
  // transparent: answer HTTRANSPARENT so the hosting dialog below is dragged instead.
  explicit HtmlMoveWindowStrategy2(bool transparent);
  ~HtmlMoveWindowStrategy2() = default;

  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

private:
  const bool transparent;
};

} // namespace GuiFramework
