// What the engine keeps per window: made on the first call that names the window
// (SciterSetCallback, SciterWindowAttachEventHandler, WM_CREATE through SciterProcND),
// dropped at WM_DESTROY.
//
// Dropping is deferred while an event dispatch of that window is on the stack (the host's
// element procedure may destroy the window from inside a click): DropWindowState then
// clears the host's callbacks at once, so nothing calls the host for that window again,
// marks the state `destroyed`, and the state itself is freed when the outermost
// dispatch ends. Code that called the host re-checks `destroyed` before it goes on.
#pragma once

#include <UiEngine/Api.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dom/Document.h"

namespace UiEngine {

// A resource asked of the host and not answered yet (SciterDataReady fills it).
struct PendingLoad {
  std::wstring url;
  bool delivered = false;
  std::vector<std::uint8_t> bytes;
};

// The layout/paint/input stage's per-window data.
class WindowExtension {
 public:
  virtual ~WindowExtension() = default;
};

struct WindowState {
  explicit WindowState(HWND h) : hwnd(h) {}
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;
  ~WindowState();

  HWND hwnd;

  LPSciterHostCallback callback = nullptr;
  LPVOID callbackParam = nullptr;

  LPELEMENT_EVENT_PROC elementProc = nullptr;
  LPVOID elementTag = nullptr;
  UINT subscription = 0;

  // SciterSetOption per window (accepted; only what the stages read has an effect).
  std::map<UINT, UINT_PTR> options;

  // Null until a page is loaded; each SciterLoadHtml puts a new one in place (elements of
  // the old one that are still held stay valid, detached).
  std::unique_ptr<Document> document;
  std::wstring baseUrl;

  // The innermost load-data request in progress (null when none).
  PendingLoad* pendingLoad = nullptr;

  std::unique_ptr<WindowExtension> ext;

  // Set by DropWindowState while a dispatch is running; the host is not called again.
  bool destroyed = false;
  // Dispatches of this window on the stack (BeginDispatch/EndDispatch).
  int dispatchDepth = 0;
};

// The state of a window, or null (also null once the window was dropped).
WindowState* FindWindowState(HWND hwnd);
// The state of a window, made on first use.
WindowState& WindowStateFor(HWND hwnd);
// At WM_DESTROY: frees the state now, or (during a dispatch) clears its callbacks and
// frees it when the outermost dispatch ends.
void DropWindowState(HWND hwnd);

// Engine-wide options set with no window (before or after start).
std::map<UINT, UINT_PTR>& EngineOptions();

// Around every call into the host that may re-enter the engine for this window.
void BeginDispatch(WindowState& ws);
// Frees the state if it was dropped and this was the outermost dispatch. `ws` may not be
// used afterwards when it was destroyed.
void EndDispatch(WindowState& ws);

class DispatchScope {
 public:
  explicit DispatchScope(WindowState& ws) : ws_(&ws) { BeginDispatch(ws); }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
  ~DispatchScope() { EndDispatch(*ws_); }
  // True once the window was dropped under this dispatch.
  bool destroyed() const { return ws_->destroyed; }

 private:
  WindowState* ws_;
};

}  // namespace UiEngine
