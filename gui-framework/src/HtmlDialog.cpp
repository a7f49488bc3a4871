/*
 * Shows an existing view as a modal popup by wrapping its window in an empty Win32 dialog. Run
 * builds the dialog template in memory and blocks in the system's modal loop; on WM_INITDIALOG the
 * dialog is tied to its object, and the view is placed, sized and shown. Closing then goes through
 * the view: the dialog forwards WM_CLOSE to it and ends when that child window is destroyed. A
 * layered view takes another path: it stays outside a hidden dialog and is moved by its own
 * handle.
 */
#include "GuiFramework/HtmlDialog.h"

#include "CaughtException.h"
#include "GuiFramework/HtmlMoveWindowStrategy2.h"
#include "GuiFramework/SciterApi.h"

#include <Log/Statement.h>

#include <cstring>

namespace GuiFramework {

namespace {

const DWORD kViewChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

} // namespace

// SendExitStrategy swallows WM_CLOSE with wParam 0; the 1 lets this one past it.
BOOL PostCloseMessage(HWND window) { return PostMessageW(window, WM_CLOSE, 1, 0); }

HtmlDialogImpl::HtmlDialogImpl()
    : dialogStyle(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), dialogExStyle(WS_EX_TOOLWINDOW) {}

void HtmlDialogImpl::Run(bool close) {
  // The dialog ends when its child, the view's window, is destroyed: without that window
  // it would never end and would leave its owner disabled.
  if (!view || !IsWindow(view->GetHwnd())) {
    LOG_ERROR(L"GuiFramework", L"the popup's view has no window, the popup is not shown");
    return;
  }
  // Both flags must be set before the modal call below, because OnInitDialog and CenterWindow read
  // them inside it.
  closeOwner = close;
  layered = (view->GetExStyle() & WS_EX_LAYERED) != 0;
  // In transparent mode the view's caption areas pass the hit test to the dialog beneath, so a
  // drag moves the whole popup.
  view->AddStrategy(boost::shared_ptr<IHtmlViewStrategy>(new HtmlMoveWindowStrategy2(true)));

  // DLGTEMPLATE and its empty menu, class and title arrays: no controls, no size.
  alignas(4) WORD dialogTemplate[12] = {};
  DLGTEMPLATE header = {};
  header.style = dialogStyle;
  header.dwExtendedStyle = dialogExStyle;
  header.cdit = 0;
  header.x = header.y = header.cx = header.cy = 0;
  static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is packed");
  std::memcpy(dialogTemplate, &header, sizeof header);

  const HWND ownerWindow = owner ? owner->GetHwnd() : view->GetParentWindow();
  const HINSTANCE instance = view->GetContext().instance;
  // Returns only after EndDialog, so this object must stay alive until then.
  DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate), ownerWindow,
                          &HtmlDialogImpl::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK HtmlDialogImpl::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing may unwind through the system's modal loop.
  try {
    return HandleDialogMessage(dialog, message, wParam, lParam);
  } catch (...) {
    LOG_ERROR(L"GuiFramework", L"the popup's dialog threw on message " << message << L": " << DescribeCaughtException());
    return FALSE;
  }
}

INT_PTR HtmlDialogImpl::HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    HtmlDialogImpl* host = reinterpret_cast<HtmlDialogImpl*>(lParam);
    // Stored first, because the sizing in OnInitDialog sends messages back into this procedure.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    host->dialogHwnd = dialog;
    // Lets HtmlView::Destroy find the dialog and move a layered view into it.
    host->view->dialogHwnd = dialog;
    host->OnInitDialog();
    return TRUE;
  }
  HtmlDialogImpl* host = reinterpret_cast<HtmlDialogImpl*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  // Before WM_INITDIALOG: the dialog manager's own default processing. A non-zero answer
  // would read as "handled" with its result 0, which ends the creation at WM_NCCREATE.
  if (!host)
    return FALSE;

  switch (message) {
  case WM_NCHITTEST:
    // Every point of the dialog is caption: the view lets its caption areas through.
    SetWindowLongPtrW(host->dialogHwnd, DWLP_MSGRESULT, HTCAPTION);
    return TRUE;
  // Does not end the dialog itself: the view may refuse, and if it is destroyed WM_PARENTNOTIFY
  // follows.
  case WM_CLOSE:
    SendMessageW(host->view->GetHwnd(), WM_CLOSE, 0, 0);
    return TRUE;
  case WM_ERASEBKGND:
    return TRUE;
  case WM_DISPLAYCHANGE:
    if (host->view)
      host->view->OnDisplayChange(lParam);
    return TRUE;
  case WM_PARENTNOTIFY:
    if (wParam == WM_DESTROY) {
      // The view, the only child, is gone.
      EndDialog(host->dialogHwnd, 0);
      return TRUE;
    }
    return FALSE;
  default:
    return FALSE;
  }
}

void HtmlDialogImpl::OnInitDialog() {
  const HWND viewWindow = view->GetHwnd();
  if (layered)
    ShowWindow(dialogHwnd, SW_HIDE);
  else
    SetParent(viewWindow, dialogHwnd);
  SetWindowLongW(viewWindow, GWL_STYLE, static_cast<LONG>(kViewChildStyle));

  // The height is asked for at this width, since narrower content may wrap and grow taller.
  const UINT w = SciterGetMinWidth(viewWindow);
  const UINT h = SciterGetMinHeight(viewWindow, w);
  if (!layered)
    SetWindowPos(dialogHwnd, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOZORDER);
  SetWindowPos(viewWindow, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOZORDER);

  // Needs the final size, so it comes after the resizing above.
  CenterWindow(owner ? owner->GetHwnd() : nullptr);
  if (layered)
    ShowWindow(dialogHwnd, SW_HIDE);
  if (closeOwner && owner)
    owner->Close();
  // Runs before the view is shown but after measuring, so content added here does not change the
  // size chosen above.
  if (initCall)
    initCall();
  view->Show();
  view->OnShownModal();
}

// Popups are placed in screen coordinates within a monitor's work area, children in their parent's
// client coordinates. A null centre falls back to the parent or owner window.
void HtmlDialogImpl::CenterWindow(HWND centre) {
  const HWND moving = layered ? view->GetHwnd() : dialogHwnd;
  const bool child = (dialogStyle & WS_CHILD) != 0;
  if (!centre)
    centre = child ? GetParent(moving) : GetWindow(moving, GW_OWNER);

  RECT window = {};
  GetWindowRect(moving, &window);
  const LONG w = window.right - window.left;
  const LONG h = window.bottom - window.top;

  RECT area = {};
  RECT around = {};
  if (!child) {
    const LONG centreStyle = centre ? GetWindowLongW(centre, GWL_STYLE) : 0;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    // A hidden or minimized window has no useful rectangle, so the popup is then centred on the
    // work area itself.
    if (centre && (centreStyle & WS_VISIBLE) && !(centreStyle & WS_MINIMIZE)) {
      GetMonitorInfoW(MonitorFromWindow(centre, MONITOR_DEFAULTTONEAREST), &monitor);
      area = monitor.rcWork;
      GetWindowRect(centre, &around);
    } else {
      GetMonitorInfoW(MonitorFromWindow(moving, MONITOR_DEFAULTTONEAREST), &monitor);
      area = monitor.rcWork;
      around = monitor.rcWork;
    }
  } else {
    const HWND parent = GetParent(moving);
    GetClientRect(parent, &area);
    GetClientRect(centre, &around);
    MapWindowPoints(centre, parent, reinterpret_cast<POINT*>(&around), 2);
  }

  // With around 100..900 and w 400, x is 500 - 200 = 300. The left and top limits are applied
  // last, so an oversized window keeps its top left corner in view: area 0..1000 and w 1200 give
  // -200, then 0.
  LONG x = (around.left + around.right) / 2 - w / 2;
  LONG y = (around.top + around.bottom) / 2 - h / 2;
  if (x + w > area.right)
    x = area.right - w;
  if (x < area.left)
    x = area.left;
  if (y + h > area.bottom)
    y = area.bottom - h;
  if (y < area.top)
    y = area.top;
  SetWindowPos(moving, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace GuiFramework
