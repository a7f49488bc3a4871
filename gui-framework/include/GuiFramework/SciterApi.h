/*
 * Callers use the engine's plain function names while every call goes through the table that SAPI
 * returns. The wrappers forward their arguments unchanged and add no checks, so result codes reach
 * the caller as the engine gave them. Windows are addressed by HWND, page elements by HELEMENT and
 * script values by VALUE. The callback struct at the end turns the engine's C-style element
 * enumeration into a virtual call.
 */
#pragma once
// The UI engine as the framework and the application call it: the engine's call table,
// fetched once and kept, behind one inline wrapper per call under the call's own name.
#include <UiEngine/Api.h>

namespace GuiFramework {
// The table of the first call, for the rest of the process.
const SciterAPI* SAPI();
} // namespace GuiFramework

// One call serves both directions: TRUE starts the engine, FALSE stops it.
inline void SciterStartStop(BOOL start) { GuiFramework::SAPI()->SciterStartStop(start); }
inline BOOL SciterSetOption(HWND hwnd, UINT option, UINT_PTR value) {
  return GuiFramework::SAPI()->SciterSetOption(hwnd, option, value);
}
inline BOOL SciterGraphicsCaps(LPUINT caps) { return GuiFramework::SAPI()->SciterGraphicsCaps(caps); }
// cbParam comes back as the second argument of cb; with HostCallback it must be the View pointer.
inline void SciterSetCallback(HWND hwnd, LPSciterHostCallback cb, LPVOID cbParam) {
  GuiFramework::SAPI()->SciterSetCallback(hwnd, cb, cbParam);
}
// The tag is handed to pep with every event, so it must outlive the attachment; subscription is a
// mask of the event groups wanted.
inline SCDOM_RESULT SciterWindowAttachEventHandler(HWND hwnd, LPELEMENT_EVENT_PROC pep, LPVOID tag, UINT subscription) {
  return GuiFramework::SAPI()->SciterWindowAttachEventHandler(hwnd, pep, tag, subscription);
}
inline BOOL SciterLoadHtml(HWND hwnd, LPCBYTE html, UINT htmlSize, LPCWSTR baseUrl) {
  return GuiFramework::SAPI()->SciterLoadHtml(hwnd, html, htmlSize, baseUrl);
}
inline BOOL SciterLoadFile(HWND hwnd, LPCWSTR url) { return GuiFramework::SAPI()->SciterLoadFile(hwnd, url); }
inline BOOL SciterDataReady(HWND hwnd, LPCWSTR uri, LPCBYTE data, UINT dataLength) {
  return GuiFramework::SAPI()->SciterDataReady(hwnd, uri, data, dataLength);
}
// The returned value is meant as the message's answer only when *handled was set; otherwise the
// caller goes on processing the message.
inline LRESULT SciterProcND(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  return GuiFramework::SAPI()->SciterProcND(hwnd, msg, wParam, lParam, handled);
}
inline BOOL SciterUpdateWindow(HWND hwnd) { return GuiFramework::SAPI()->SciterUpdateWindow(hwnd); }
inline UINT SciterGetMinWidth(HWND hwnd) { return GuiFramework::SAPI()->SciterGetMinWidth(hwnd); }
inline UINT SciterGetMinHeight(HWND hwnd, UINT width) { return GuiFramework::SAPI()->SciterGetMinHeight(hwnd, width); }
inline BOOL SciterSetMediaVars(HWND hwnd, const VALUE* mediaVars) {
  return GuiFramework::SAPI()->SciterSetMediaVars(hwnd, mediaVars);
}

// References are counted: each successful Sciter_UseElement needs exactly one Sciter_UnuseElement.
inline SCDOM_RESULT Sciter_UseElement(HELEMENT he) { return GuiFramework::SAPI()->Sciter_UseElement(he); }
inline SCDOM_RESULT Sciter_UnuseElement(HELEMENT he) { return GuiFramework::SAPI()->Sciter_UnuseElement(he); }
inline SCDOM_RESULT SciterGetRootElement(HWND hwnd, HELEMENT* phe) {
  return GuiFramework::SAPI()->SciterGetRootElement(hwnd, phe);
}
// The callback runs during this call, once per match until it asks to stop, so param may point at
// a local object.
inline SCDOM_RESULT SciterSelectElements(HELEMENT he, LPCSTR cssSelectors, SciterElementCallback callback,
                                         LPVOID param) {
  return GuiFramework::SAPI()->SciterSelectElements(he, cssSelectors, callback, param);
}
inline SCDOM_RESULT SciterSelectParent(HELEMENT he, LPCSTR selector, UINT depth, HELEMENT* heFound) {
  return GuiFramework::SAPI()->SciterSelectParent(he, selector, depth, heFound);
}
inline SCDOM_RESULT SciterFindElement(HWND hwnd, POINT pt, HELEMENT* phe) {
  return GuiFramework::SAPI()->SciterFindElement(hwnd, pt, phe);
}
// The text is delivered to rcv instead of being returned; the receiver has to copy what it wants
// to keep.
inline SCDOM_RESULT SciterGetElementTextCB(HELEMENT he, LPCWSTR_RECEIVER rcv, LPVOID rcvParam) {
  return GuiFramework::SAPI()->SciterGetElementTextCB(he, rcv, rcvParam);
}
// The length counts UTF-16 units, not bytes.
inline SCDOM_RESULT SciterSetElementText(HELEMENT he, LPCWSTR utf16, UINT length) {
  return GuiFramework::SAPI()->SciterSetElementText(he, utf16, length);
}
// The length counts bytes of UTF-8 markup, unlike SciterSetElementText: the single letter "é" is 1
// unit there but 2 bytes here.
inline SCDOM_RESULT SciterSetElementHtml(HELEMENT he, const BYTE* html, UINT htmlLength, UINT where) {
  return GuiFramework::SAPI()->SciterSetElementHtml(he, html, htmlLength, where);
}
// Bits in neither mask keep their state.
inline SCDOM_RESULT SciterSetElementState(HELEMENT he, UINT stateBitsToSet, UINT stateBitsToClear, BOOL updateView) {
  return GuiFramework::SAPI()->SciterSetElementState(he, stateBitsToSet, stateBitsToClear, updateView);
}
inline SCDOM_RESULT SciterGetElementState(HELEMENT he, UINT* pstateBits) {
  return GuiFramework::SAPI()->SciterGetElementState(he, pstateBits);
}
inline SCDOM_RESULT SciterGetValue(HELEMENT he, VALUE* pval) { return GuiFramework::SAPI()->SciterGetValue(he, pval); }
inline SCDOM_RESULT SciterSetValue(HELEMENT he, const VALUE* pval) {
  return GuiFramework::SAPI()->SciterSetValue(he, pval);
}

// A VALUE must be initialised before any other value call touches it, and cleared at the end to
// release what it holds.
inline UINT ValueInit(VALUE* pval) { return GuiFramework::SAPI()->ValueInit(pval); }
inline UINT ValueClear(VALUE* pval) { return GuiFramework::SAPI()->ValueClear(pval); }
inline UINT ValueCopy(VALUE* pdst, const VALUE* psrc) { return GuiFramework::SAPI()->ValueCopy(pdst, psrc); }
inline UINT ValueStringDataSet(VALUE* pval, LPCWSTR chars, UINT numChars, UINT units) {
  return GuiFramework::SAPI()->ValueStringDataSet(pval, chars, numChars, units);
}
// The characters still belong to the value: copy them before it is changed or cleared.
inline UINT ValueStringData(const VALUE* pval, LPCWSTR* pChars, UINT* pNumChars) {
  return GuiFramework::SAPI()->ValueStringData(pval, pChars, pNumChars);
}
inline UINT ValueIntData(const VALUE* pval, INT* pData) { return GuiFramework::SAPI()->ValueIntData(pval, pData); }
inline UINT ValueIntDataSet(VALUE* pval, INT data, UINT type, UINT units) {
  return GuiFramework::SAPI()->ValueIntDataSet(pval, data, type, units);
}
// The key is a VALUE too, so it needs the same ValueInit and ValueClear as the value stored under
// it.
inline UINT ValueSetValueToKey(VALUE* pval, const VALUE* pkey, const VALUE* pval_to_set) {
  return GuiFramework::SAPI()->ValueSetValueToKey(pval, pkey, pval_to_set);
}

namespace sciter {
namespace dom {

// The element callback of SciterSelectElements as an object: on_element answers true to stop.
struct callback {
  virtual bool on_element(HELEMENT he) = 0;

  // A static function because the engine takes a plain function pointer. param must have been
  // converted from a callback pointer: passing a derived object's address directly could miss this
  // base when the class has several.
  static BOOL CALLBACK element_callback(HELEMENT he, LPVOID param) {
    return static_cast<callback*>(param)->on_element(he) ? TRUE : FALSE;
  }

protected:
  // Keeps the engine-side interface from being used to delete the object.
  ~callback() = default;
};

} // namespace dom
} // namespace sciter
