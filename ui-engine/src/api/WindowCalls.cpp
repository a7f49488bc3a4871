// Placeholder until the window stage lands: the window calls answer "nothing done"; the
// window's state is made at WM_CREATE and dropped at WM_DESTROY.
#include "api/Calls.h"
#include "core/WindowState.h"

namespace UiEngine {
namespace {
LRESULT WINAPI ProcND(HWND hwnd, UINT msg, WPARAM, LPARAM, BOOL* handled) {
  if (handled) *handled = FALSE;
  if (msg == WM_CREATE) WindowStateFor(hwnd);
  if (msg == WM_DESTROY) DropWindowState(hwnd);
  return 0;
}
BOOL WINAPI UpdateWindowCall(HWND) { return FALSE; }
UINT WINAPI GetMinWidth(HWND) { return 0; }
UINT WINAPI GetMinHeight(HWND, UINT) { return 0; }
SCDOM_RESULT WINAPI FindElementCall(HWND, POINT, HELEMENT* phe) {
  if (phe) *phe = nullptr;
  return SCDOM_OK;
}
BOOL WINAPI SetMediaVars(HWND, const VALUE*) { return TRUE; }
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
