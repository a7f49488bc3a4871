// The calls, records and constants a host of the UI engine sees. Everything else of the
// engine is private to ui-engine/src.
//
// A host fetches the call table once (UiEngine::Api()) and calls the engine only through
// it; tests of a host may put a table of their own in place before the first fetch
// (UiEngine::SetApiForTesting). Every call runs on the thread that owns the window.
#pragma once

#include <windows.h>

#include <cstdint>

// Not in every SDK's headers.
#ifndef _LPCBYTE_DEFINED
#define _LPCBYTE_DEFINED
typedef const BYTE* LPCBYTE;
#endif

// An element of a page. Valid while the engine holds it: a parent holds its children, and
// Sciter_UseElement / Sciter_UnuseElement add and drop a host's references.
typedef struct UiElement* HELEMENT;

// A value passed between host and engine: integers live in the low 32 bits of d; strings,
// arrays and maps are reference-counted engine objects behind d.
struct VALUE {
  UINT t;
  UINT u;
  std::uint64_t d;
};

// Results of the element calls.
enum : int {
  SCDOM_OK = 0,
  SCDOM_INVALID_HWND = 1,
  SCDOM_INVALID_HANDLE = 2,
  SCDOM_PASSIVE_HANDLE = 3,
  SCDOM_INVALID_PARAMETER = 4,
  SCDOM_OPERATION_FAILED = 5,
  SCDOM_OK_NOT_HANDLED = -1,
};
typedef int SCDOM_RESULT;

// VALUE::t
enum : UINT {
  T_UNDEFINED = 0,
  T_NULL = 1,
  T_BOOL = 2,
  T_INT = 3,
  T_FLOAT = 4,
  T_STRING = 5,
  T_ARRAY = 9,
  T_MAP = 10,
};

// Results of the value calls.
enum : UINT {
  HV_OK_TRUE = static_cast<UINT>(-1),
  HV_OK = 0,
  HV_BAD_PARAMETER = 1,
  HV_INCOMPATIBLE_TYPE = 2,
};

// SciterSetOption
enum : UINT {
  SCITER_SET_SCRIPT_RUNTIME_FEATURES = 8,
  SCITER_SET_DEBUG_MODE = 10,
  SCITER_ALPHA_WINDOW = 12,
};

// Element state bits (SciterSetElementState).
enum : UINT {
  STATE_LINK = 0x00000001,
  STATE_HOVER = 0x00000002,
  STATE_ACTIVE = 0x00000004,
  STATE_FOCUS = 0x00000008,
  STATE_VISITED = 0x00000010,
  STATE_CURRENT = 0x00000020,
  STATE_CHECKED = 0x00000040,
  STATE_DISABLED = 0x00000080,
  STATE_READONLY = 0x00000100,
  STATE_EXPANDED = 0x00000200,
  STATE_COLLAPSED = 0x00000400,
};

// SciterSetElementHtml's where.
enum : UINT {
  SIH_REPLACE_CONTENT = 0,
  SIH_INSERT_AT_START = 1,
  SIH_APPEND_AFTER_LAST = 2,
};

// Event groups of the element procedure (and its subscription bits).
enum : UINT {
  HANDLE_INITIALIZATION = 0x0000,
  HANDLE_MOUSE = 0x0001,
  HANDLE_KEY = 0x0002,
  HANDLE_FOCUS = 0x0004,
  HANDLE_SCROLL = 0x0008,
  HANDLE_TIMER = 0x0010,
  HANDLE_SIZE = 0x0020,
  HANDLE_DRAW = 0x0040,
  HANDLE_DATA_ARRIVED = 0x0080,
  HANDLE_BEHAVIOR_EVENT = 0x0100,
  HANDLE_METHOD_CALL = 0x0200,
  HANDLE_SCRIPTING_METHOD_CALL = 0x0400,
  HANDLE_EXCHANGE = 0x1000,
  HANDLE_GESTURE = 0x2000,
  HANDLE_ALL = 0xFFFF,
  SUBSCRIPTIONS_REQUEST = 0xFFFFFFFF,
};

// Phase flags or-ed into an event's command: the sinking copy goes from the root down to
// the target, then the bubbling copy goes back up; HANDLED marks a copy some handler took.
enum : UINT {
  SINKING = 0x08000,
  HANDLED = 0x10000,
};

// BEHAVIOR_EVENT_PARAMS::cmd (without the phase flags).
enum : UINT {
  BUTTON_CLICK = 0,
  BUTTON_PRESS = 1,
  BUTTON_STATE_CHANGED = 2,
  EDIT_VALUE_CHANGING = 3,
  EDIT_VALUE_CHANGED = 4,
  SELECT_SELECTION_CHANGED = 5,
  SELECT_STATE_CHANGED = 6,
  POPUP_REQUEST = 7,
  POPUP_READY = 8,
  POPUP_DISMISSED = 9,
};

// Group HANDLE_INITIALIZATION.
enum : UINT { BEHAVIOR_DETACH = 0, BEHAVIOR_ATTACH = 1 };
struct INITIALIZATION_PARAMS {
  UINT cmd;
};

// Group HANDLE_MOUSE.
enum : UINT {
  MOUSE_ENTER = 0,
  MOUSE_LEAVE = 1,
  MOUSE_MOVE = 2,
  MOUSE_UP = 3,
  MOUSE_DOWN = 4,
  MOUSE_DCLICK = 5,
  MOUSE_WHEEL = 6,
  MOUSE_CLICK = 0xFF,
};
enum : UINT { MAIN_MOUSE_BUTTON = 1, PROP_MOUSE_BUTTON = 2, MIDDLE_MOUSE_BUTTON = 4 };
enum : UINT { CONTROL_KEY_PRESSED = 1, SHIFT_KEY_PRESSED = 2, ALT_KEY_PRESSED = 4 };
struct MOUSE_PARAMS {
  UINT cmd;
  HELEMENT target;
  POINT pos;       // in the target's coordinates
  POINT pos_view;  // in the window's client coordinates
  UINT button_state;
  UINT alt_state;
  UINT cursor_type;
  BOOL is_on_icon;
  HELEMENT dragging;
  UINT dragging_mode;
};

// Group HANDLE_KEY.
enum : UINT { KEY_DOWN = 0, KEY_UP = 1, KEY_CHAR = 2 };
struct KEY_PARAMS {
  UINT cmd;
  HELEMENT target;
  UINT key_code;
  UINT alt_state;
};

// Group HANDLE_FOCUS.
enum : UINT { FOCUS_LOST = 0, FOCUS_GOT = 1 };
struct FOCUS_PARAMS {
  UINT cmd;
  HELEMENT target;
  BOOL by_mouse_click;
  BOOL cancel;
};

// Group HANDLE_SCROLL.
struct SCROLL_PARAMS {
  UINT cmd;
  HELEMENT target;
  INT pos;
  BOOL vertical;
};

// Group HANDLE_TIMER.
struct TIMER_PARAMS {
  UINT_PTR timerId;
};

// Group HANDLE_DRAW.
struct DRAW_PARAMS {
  UINT cmd;
  HDC hdc;
  RECT area;
  UINT reserved;
};

// Group HANDLE_DATA_ARRIVED.
struct DATA_ARRIVED_PARAMS {
  HELEMENT initiator;
  LPCBYTE data;
  UINT dataSize;
  UINT dataType;
  UINT status;
  LPCWSTR uri;
};

// Group HANDLE_BEHAVIOR_EVENT.
struct BEHAVIOR_EVENT_PARAMS {
  UINT cmd;          // BUTTON_CLICK, SELECT_SELECTION_CHANGED, ... with the phase flags
  HELEMENT heTarget; // the element the event started at
  HELEMENT he;       // the element that raised it (the control)
  UINT_PTR reason;
  VALUE data;
  LPCWSTR name;
};

// Group HANDLE_METHOD_CALL: the first field is the method id.
enum : UINT { XCALL = 0xFF, FIRST_APPLICATION_METHOD_ID = 0x100, LOCALIZE_METHOD_ID = 257 };
struct METHOD_PARAMS {
  UINT methodID;
};

// Group HANDLE_SCRIPTING_METHOD_CALL.
struct SCRIPTING_METHOD_PARAMS {
  LPCSTR name;
  const VALUE* argv;
  UINT argc;
  VALUE result;
};

// Group HANDLE_EXCHANGE and HANDLE_GESTURE: not raised by this engine.
struct EXCHANGE_PARAMS {
  UINT cmd;
  HELEMENT target;
};
struct GESTURE_PARAMS {
  UINT cmd;
  HELEMENT target;
};

// Notifications of the host callback: every record begins with the code and the window.
enum : UINT {
  SC_LOAD_DATA = 1,
  SC_DATA_LOADED = 2,
  SC_ATTACH_BEHAVIOR = 4,
  SC_ENGINE_DESTROYED = 5,
  SC_POSTED_NOTIFICATION = 6,
  SC_GRAPHICS_CRITICAL_FAILURE = 7,
};
// Answers to SC_LOAD_DATA.
enum : UINT { LOAD_OK = 0, LOAD_DISCARD = 1 };

struct SCITER_CALLBACK_NOTIFICATION {
  UINT code;
  HWND hwnd;
};

// SC_LOAD_DATA: the engine asks for a resource of the page. The host answers by calling
// SciterDataReady inside the callback (size 0: no data) and returning LOAD_DISCARD, or
// returns LOAD_OK to leave it to the engine (which loads nothing but http(s) itself).
struct SCN_LOAD_DATA {
  UINT code;
  HWND hwnd;
  LPCWSTR uri;
  LPCBYTE outData;
  UINT outDataSize;
  UINT dataType;
  LPVOID requestId;
  HELEMENT principal;
  HELEMENT initiator;
};

// Resource kinds of SCN_LOAD_DATA::dataType.
enum : UINT {
  RT_DATA_HTML = 0,
  RT_DATA_IMAGE = 1,
  RT_DATA_STYLE = 2,
  RT_DATA_CURSOR = 3,
  RT_DATA_SCRIPT = 4,
  RT_DATA_RAW = 5,
  RT_DATA_FONT = 6,
  RT_DATA_SOUND = 7,
};

struct SCN_DATA_LOADED {
  UINT code;
  HWND hwnd;
  LPCWSTR uri;
  LPCBYTE data;
  UINT dataSize;
  UINT dataType;
  UINT status;
};

struct SCN_ATTACH_BEHAVIOR {
  UINT code;
  HWND hwnd;
  HELEMENT element;
  LPCSTR behaviorName;
};

struct SCN_ENGINE_DESTROYED {
  UINT code;
  HWND hwnd;
};

struct SCN_POSTED_NOTIFICATION {
  UINT code;
  HWND hwnd;
  UINT_PTR wparam;
  UINT_PTR lparam;
  UINT_PTR lreturn;
};

struct SCN_GRAPHICS_CRITICAL_FAILURE {
  UINT code;
  HWND hwnd;
};

typedef UINT(CALLBACK* LPSciterHostCallback)(SCITER_CALLBACK_NOTIFICATION* pns, LPVOID callbackParam);
// The element procedure: every event of a window's elements, for the groups subscribed.
typedef BOOL(CALLBACK* LPELEMENT_EVENT_PROC)(LPVOID tag, HELEMENT he, UINT evtg, LPVOID prms);
// SciterSelectElements: one call per match; TRUE stops the walk.
typedef BOOL(CALLBACK* SciterElementCallback)(HELEMENT he, LPVOID param);
// SciterGetElementTextCB: the text, once.
typedef void(CALLBACK* LPCWSTR_RECEIVER)(LPCWSTR str, UINT num_chars, LPVOID param);

struct SciterAPI {
  UINT version;

  // The engine's application object: TRUE makes it (once), FALSE releases it.
  void(WINAPI* SciterStartStop)(BOOL start);

  BOOL(WINAPI* SciterSetOption)(HWND hwnd, UINT option, UINT_PTR value);
  BOOL(WINAPI* SciterGraphicsCaps)(LPUINT caps);

  void(WINAPI* SciterSetCallback)(HWND hwnd, LPSciterHostCallback cb, LPVOID cbParam);
  SCDOM_RESULT(WINAPI* SciterWindowAttachEventHandler)(HWND hwnd, LPELEMENT_EVENT_PROC pep, LPVOID tag,
                                                       UINT subscription);

  // Loads synchronously: every resource the page refers to is asked for through the host
  // callback before the call returns.
  BOOL(WINAPI* SciterLoadHtml)(HWND hwnd, LPCBYTE html, UINT htmlSize, LPCWSTR baseUrl);
  BOOL(WINAPI* SciterLoadFile)(HWND hwnd, LPCWSTR url);
  BOOL(WINAPI* SciterDataReady)(HWND hwnd, LPCWSTR uri, LPCBYTE data, UINT dataLength);

  // The engine's part of a window procedure; *handled says whether it answered.
  LRESULT(WINAPI* SciterProcND)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
  BOOL(WINAPI* SciterUpdateWindow)(HWND hwnd);
  UINT(WINAPI* SciterGetMinWidth)(HWND hwnd);
  UINT(WINAPI* SciterGetMinHeight)(HWND hwnd, UINT width);
  BOOL(WINAPI* SciterSetMediaVars)(HWND hwnd, const VALUE* mediaVars);

  SCDOM_RESULT(WINAPI* Sciter_UseElement)(HELEMENT he);
  SCDOM_RESULT(WINAPI* Sciter_UnuseElement)(HELEMENT he);
  SCDOM_RESULT(WINAPI* SciterGetRootElement)(HWND hwnd, HELEMENT* phe);
  SCDOM_RESULT(WINAPI* SciterSelectElements)(HELEMENT he, LPCSTR cssSelectors, SciterElementCallback callback,
                                             LPVOID param);
  SCDOM_RESULT(WINAPI* SciterSelectParent)(HELEMENT he, LPCSTR selector, UINT depth, HELEMENT* heFound);
  SCDOM_RESULT(WINAPI* SciterFindElement)(HWND hwnd, POINT pt, HELEMENT* phe);
  SCDOM_RESULT(WINAPI* SciterGetElementTextCB)(HELEMENT he, LPCWSTR_RECEIVER rcv, LPVOID rcvParam);
  SCDOM_RESULT(WINAPI* SciterSetElementText)(HELEMENT he, LPCWSTR utf16, UINT length);
  SCDOM_RESULT(WINAPI* SciterSetElementHtml)(HELEMENT he, const BYTE* html, UINT htmlLength, UINT where);
  SCDOM_RESULT(WINAPI* SciterSetElementState)(HELEMENT he, UINT stateBitsToSet, UINT stateBitsToClear,
                                              BOOL updateView);
  SCDOM_RESULT(WINAPI* SciterGetElementState)(HELEMENT he, UINT* pstateBits);
  SCDOM_RESULT(WINAPI* SciterGetValue)(HELEMENT he, VALUE* pval);
  SCDOM_RESULT(WINAPI* SciterSetValue)(HELEMENT he, const VALUE* pval);

  UINT(WINAPI* ValueInit)(VALUE* pval);
  UINT(WINAPI* ValueClear)(VALUE* pval);
  UINT(WINAPI* ValueCopy)(VALUE* pdst, const VALUE* psrc);
  UINT(WINAPI* ValueStringDataSet)(VALUE* pval, LPCWSTR chars, UINT numChars, UINT units);
  UINT(WINAPI* ValueStringData)(const VALUE* pval, LPCWSTR* pChars, UINT* pNumChars);
  UINT(WINAPI* ValueIntData)(const VALUE* pval, INT* pData);
  UINT(WINAPI* ValueIntDataSet)(VALUE* pval, INT data, UINT type, UINT units);
  UINT(WINAPI* ValueSetValueToKey)(VALUE* pval, const VALUE* pkey, const VALUE* pval_to_set);
};

namespace UiEngine {

// The engine's call table, made on the first call and kept for the process.
const SciterAPI* Api();

// Tests of a host: the table Api() gives from now on (null: the engine's own again).
// Call it before the host's first fetch.
void SetApiForTesting(const SciterAPI* api);

}  // namespace UiEngine
