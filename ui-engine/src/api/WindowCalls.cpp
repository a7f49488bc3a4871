// Placeholder until the window stage lands: the window calls answer "nothing done".
#include "api/Calls.h"

namespace UiEngine {
namespace {
LRESULT WINAPI ProcND(HWND, UINT, WPARAM, LPARAM, BOOL* handled) {
  if (handled) *handled = FALSE;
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
