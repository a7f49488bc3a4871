/*
 * Two message handlers that a view asks before its own default handling. One makes elements marked
 * caption-area act as a title bar, the other swallows system close requests. A result counts only
 * if the handler also sets handled.
 */
#include "GuiFramework/HtmlMoveWindowStrategy2.h"
#include "GuiFramework/HtmlView.h"
#include "GuiFramework/SciterApi.h"
#include "GuiFramework/SendExitStrategy.h"

#include <boost/bind/bind.hpp>

namespace GuiFramework {

namespace {

// Screen coordinates are signed: left of the primary monitor a low word of 0xFF9C means -100, and
// without the SHORT cast it would read as 65436.
POINT PointOf(LPARAM lParam) {
  POINT point;
  point.x = static_cast<SHORT>(LOWORD(lParam));
  point.y = static_cast<SHORT>(HIWORD(lParam));
  return point;
}

} // namespace

HtmlMoveWindowStrategy2::HtmlMoveWindowStrategy2(bool transparent) : transparent(transparent) {}

LRESULT HtmlMoveWindowStrategy2::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  if (message == WM_NCHITTEST) {
    POINT point = PointOf(lParam);
    ScreenToClient(hwnd, &point);
    HELEMENT element = nullptr;
    SciterFindElement(hwnd, point, &element);
    if (!element || Sciter_UseElement(element) != SCDOM_OK)
      return HTCLIENT;
    // The element itself only: a button inside a caption area stays a button.
    HELEMENT caption = nullptr;
    SciterSelectParent(element, "[caption-area]", 1, &caption);
    Sciter_UnuseElement(element);
    if (!caption)
      return HTCLIENT;
    *handled = TRUE;
    // HTCAPTION has the system drag this window; HTTRANSPARENT leaves the point to the window
    // beneath.
    return transparent ? HTTRANSPARENT : HTCAPTION;
  }
  if (message == WM_NCRBUTTONUP && wParam == HTCAPTION) {
    // TPM_RETURNCMD makes the menu return the chosen command instead of sending it; 0 means
    // nothing was chosen.
    const POINT point = PointOf(lParam);
    const int command = static_cast<int>(TrackPopupMenu(GetSystemMenu(hwnd, FALSE),
                                                        TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, point.x,
                                                        point.y, 0, hwnd, nullptr));
    if (command != 0)
      SendMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    return 0;
  }
  return 0;
}

SendExitStrategy::SendExitStrategy(HtmlView* view) : view(view) {}

SendExitStrategy::~SendExitStrategy() { Detach(); }

LRESULT SendExitStrategy::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM, BOOL* handled) {
  if (message != WM_CLOSE || wParam != 0 || !view)
    return 0;
  // Either way SendExit runs on the window's own thread.
  if (!view->InvokeRequired())
    SendExit();
  else
    view->InvokeAsync(boost::bind(&SendExitStrategy::SendExit, this));
  *handled = TRUE;
  return 0;
}

void SendExitStrategy::SendExit() {
  // The system close is only ignored.
}

void SendExitStrategy::Detach() {
  if (view)
    view = nullptr;
}

} // namespace GuiFramework
