// The window half of the call table: message processing, painting now, minimum sizes and
// the element under a point.
#include "api/Calls.h"
#include "core/Failure.h"
#include "window/WindowHost.h"

namespace UiEngine {
namespace {
using window::WindowHost;

LRESULT Process(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  if (msg == WM_CREATE) {
    WindowStateFor(hwnd);
    return 0;  // the framework's own creation handling runs too
  }
  WindowState* ws = FindWindowState(hwnd);
  if (!ws) return 0;
  window::CallScope call;
  DispatchScope scope(*ws);
  if (msg == WM_DESTROY) {
    // Torn down now, or when the dispatch on the stack ends; the framework still handles it.
    if (auto* host = static_cast<WindowHost*>(ws->ext.get())) host->OnDestroy();
    DropWindowState(hwnd);
    return 0;
  }
  WindowHost* host = WindowHost::For(hwnd);
  if (!host) return 0;
  return host->Handle(msg, wParam, lParam, handled);
}

LRESULT WINAPI ProcND(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  BOOL ignored = FALSE;
  if (!handled) handled = &ignored;
  *handled = FALSE;
  LRESULT r = 0;
  // A message whose work found no memory is left to the system's default handling; the
  // window goes on with the next one.
  if (!Guarded("SciterProcND", false, [&] {
        r = Process(hwnd, msg, wParam, lParam, handled);
        return true;
      })) {
    *handled = FALSE;
    r = 0;
  }
  return r;
}

// f(host) for the window's host (null until the window's first page), under the call's and
// the window's dispatch scopes; `unknown` for a window the engine does not know.
template <class R, class F>
R WithHost(HWND hwnd, R unknown, F&& f) {
  window::CallScope call;
  WindowState* ws = FindWindowState(hwnd);
  if (!ws) return unknown;
  DispatchScope scope(*ws);
  return f(WindowHost::For(hwnd));
}

BOOL WINAPI UpdateWindowCall(HWND hwnd) {
  return Guarded("SciterUpdateWindow", FALSE, [&] {
    return WithHost(hwnd, BOOL{FALSE}, [](WindowHost* host) -> BOOL {
      if (!host) return FALSE;
      host->UpdateNow();
      return TRUE;
    });
  });
}

UINT WINAPI GetMinWidth(HWND hwnd) {
  return Guarded("SciterGetMinWidth", 0u, [&] {
    return WithHost(hwnd, 0u, [](WindowHost* host) { return host ? host->MinWidth() : 0u; });
  });
}

UINT WINAPI GetMinHeight(HWND hwnd, UINT width) {
  return Guarded("SciterGetMinHeight", 0u, [&] {
    return WithHost(hwnd, 0u, [&](WindowHost* host) { return host ? host->MinHeight(width) : 0u; });
  });
}

SCDOM_RESULT WINAPI FindElementCall(HWND hwnd, POINT pt, HELEMENT* phe) {
  return Guarded("SciterFindElement", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    if (!phe) return SCDOM_INVALID_PARAMETER;
    *phe = nullptr;
    return WithHost(hwnd, SCDOM_RESULT{SCDOM_INVALID_HWND}, [&](WindowHost* host) -> SCDOM_RESULT {
      if (host)
        if (Element* e = host->ElementAt(pt)) *phe = e->handle();
      return SCDOM_OK;
    });
  });
}

// Media variables are accepted; no style sheet of ours tests them.
BOOL WINAPI SetMediaVars(HWND hwnd, const VALUE*) { return hwnd && FindWindowState(hwnd) ? TRUE : FALSE; }
}  // namespace

void FillWindowCalls(SciterAPI& api) {
  api.SciterProcND = ProcND;
  api.SciterUpdateWindow = UpdateWindowCall;
  api.SciterGetMinWidth = GetMinWidth;
  api.SciterGetMinHeight = GetMinHeight;
  api.SciterFindElement = FindElementCall;
  api.SciterSetMediaVars = SetMediaVars;
}

}  // namespace UiEngine
