// A tiny host for window tests: a window class of the test's own whose procedure asks the
// engine first (SciterProcND), an element procedure that records what reaches it, and a
// message pump.
#pragma once

#include <UiEngine/Api.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dom/Document.h"
#include "image/PngCodec.h"
#include "window/WindowHost.h"

namespace WindowTestSupport {

// A flat copy of what a call carried, as the parameter block belongs to the caller. The target is
// filled for behavior events only and is null otherwise. The handles are plain values that do not
// keep their elements alive.
struct Event {
  UINT group;
  UINT cmd;
  HELEMENT he;
  HELEMENT target;
};

// Messages enter through Proc, which offers them to the engine; the engine reports events to
// ElementProc, which records them and asks onEvent. The window and the engine both hold this
// object's address, so it must stay where it is while the window lives. The window may die first,
// leaving hwnd set to a handle that is no longer valid.
class TestWindow {
 public:
  // Called for every event before it is recorded; the answer goes back to the engine.
  std::function<BOOL(HELEMENT he, UINT group, void* params)> onEvent;
  std::vector<Event> events;
  HWND hwnd = nullptr;
  int destroyed = 0;

  TestWindow(int width, int height, DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr) {
    // A class name can be registered once per process, so a static initializer does it for the
    // first window and later ones reuse it.
    static ATOM atom = [] {
      WNDCLASSEXW wc{sizeof(wc)};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &TestWindow::Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"UiEngineTestWindow";
      return RegisterClassExW(&wc);
    }();
    (void)atom;
    hwnd = CreateWindowExW(0, L"UiEngineTestWindow", L"test", style, 40, 40, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), this);
    if (!hwnd) return;
    // Attached after creation, so events raised while the window is being created are not
    // recorded.
    UiEngine::Api()->SciterWindowAttachEventHandler(hwnd, &TestWindow::ElementProc, this, HANDLE_ALL);
  }
  ~TestWindow() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }

  // A page of the application, its resources served from C:\fixtures\ui-engine-pages (the
  // pages' fonts from the Roboto files of the drawing tests).
  bool LoadPage(const std::wstring& page) {
    // Set before loading, since the page's resources are requested through this callback.
    UiEngine::Api()->SciterSetCallback(hwnd, &TestWindow::HostCallback, this);
    std::vector<char> bytes = ReadAll(L"C:\\fixtures\\ui-engine-pages\\" + page);
    if (bytes.empty()) return false;
    return UiEngine::Api()->SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(bytes.data()),
                                           static_cast<UINT>(bytes.size()), (L"app://base/" + page).c_str()) != FALSE;
  }
  // A missing, empty or unreadable file gives an empty vector, so callers cannot tell these cases
  // apart.
  static std::vector<char> ReadAll(const std::wstring& path) {
    std::vector<char> out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    DWORD size = GetFileSize(f, nullptr), got = 0;
    out.resize(size);
    if (size && !ReadFile(f, out.data(), size, &got, nullptr)) out.clear();
    CloseHandle(f);
    return out;
  }
  // The addresses as the engine asked for them, in order and before any rewriting into file paths.
  std::vector<std::wstring> requested;

  bool Load(const std::string& html) {
    return UiEngine::Api()->SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(html.data()),
                                           static_cast<UINT>(html.size()), L"app://base/test.htm") != FALSE;
  }

  // Looked up by handle on each call rather than kept, because loading a page from a handler can
  // replace what an earlier call returned.
  UiEngine::window::WindowHost* Host() const { return UiEngine::window::WindowHost::For(hwnd); }
  UiEngine::Document* Doc() const {
    UiEngine::WindowState* ws = UiEngine::FindWindowState(hwnd);
    return ws ? ws->document.get() : nullptr;
  }
  UiEngine::Element* Find(const std::string& id) const {
    UiEngine::Document* d = Doc();
    return d ? FindIn(d->root(), id) : nullptr;
  }
  // Searches depth first in document order, so of several elements with the same id the first one
  // is found.
  static UiEngine::Element* FindIn(UiEngine::Element& e, const std::string& id) {
    if (e.id() == id) return &e;
    for (auto& c : e.children())
      if (UiEngine::Element* ce = c->AsElement())
        if (UiEngine::Element* r = FindIn(*ce, id)) return r;
    return nullptr;
  }
  // The centre of an element's box in client coordinates.
  POINT Centre(const std::string& id) {
    UiEngine::Element* e = Find(id);
    // An unknown id fails the test but does not stop it: the caller goes on with the point 0,0.
    EXPECT_TRUE(e) << id;
    if (!e) return {};
    // Boxes are only current after layout, which may not have run since the last load or change.
    // The cast then drops fractions: a box at 12 with width 51 has its centre at 37.5, giving 37.
    Host()->EnsureLayout();
    UiEngine::RectF r = Host()->layout().BorderBoxInViewport(*e);
    return {static_cast<LONG>(r.x + r.width / 2), static_cast<LONG>(r.y + r.height / 2)};
  }

  // Mouse messages as the system sends them for a click at a client point.
  void Click(POINT p) {
    LPARAM lp = MAKELPARAM(p.x, p.y);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, lp);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lp);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, lp);
  }
  void Key(UINT vk, bool alt = false) {
    // Bit 29 of lParam is the context code, which the system sets when Alt is held down.
    SendMessageW(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? (1 << 29) : 0);
    SendMessageW(hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, vk, alt ? (1 << 29) : 0);
  }

  // With 0 the queue is emptied once; otherwise it is emptied repeatedly until the time is up.
  // Messages of every window of this thread are dispatched, not only those of one test window.
  static void Pump(DWORD ms = 0) {
    DWORD end = GetTickCount() + ms;
    do {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (ms) Sleep(5);
    } while (ms && GetTickCount() < end);
  }

  // Paints through WM_PAINT and gives back what the window's DIB holds.
  const UiEngine::DibSurface& Paint() {
    // UpdateWindow sends nothing when no area is invalid, so the whole client area is marked
    // first. The surface returned belongs to the host and is not a copy.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return Host()->surface();
  }

  std::vector<Event> Behavior(UINT cmdWithoutFlags) const {
    std::vector<Event> out;
    // The phase flags lie above the low byte, so masking it finds the sinking and the bubbling
    // event of one command alike.
    for (const auto& e : events)
      if (e.group == HANDLE_BEHAVIOR_EVENT && (e.cmd & 0xFF) == cmdWithoutFlags) out.push_back(e);
    return out;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // WM_NCCREATE arrives while CreateWindowExW is still running, before hwnd is assigned, so
      // the object is found through the window's user data.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    BOOL handled = FALSE;
    LRESULT r = UiEngine::Api()->SciterProcND(hwnd, msg, wp, lp, &handled);
    // Counted after the engine has seen the message and whether or not it handled it.
    if (msg == WM_DESTROY)
      if (auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) ++self->destroyed;
    if (handled) return r;
    // Claims the background as erased, leaving the drawing to WM_PAINT.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  static UINT CALLBACK HostCallback(SCITER_CALLBACK_NOTIFICATION* n, LPVOID param) {
    auto* self = static_cast<TestWindow*>(param);
    if (n->code != SC_LOAD_DATA) return 0;
    auto* ld = reinterpret_cast<SCN_LOAD_DATA*>(n);
    std::wstring uri = ld->uri ? ld->uri : L"";
    self->requested.push_back(uri);
    std::wstring name = uri.rfind(L"app://base/", 0) == 0 ? uri.substr(11) : uri;
    while (!name.empty() && name[0] == L'/') name.erase(0, 1);
    for (auto& c : name)
      if (c == L'/') c = L'\\';
    std::wstring path = L"C:\\fixtures\\ui-engine-pages\\" + name;
    // Font files are named differently on disk: "fonts\roboto-bold.ttf" loses its first 13
    // characters, "bold.ttf" becomes "Bold.ttf", and the path ends in "Roboto-Bold.ttf".
    if (name.rfind(L"fonts\\roboto-", 0) == 0) {
      std::wstring face = name.substr(13);
      face[0] = static_cast<wchar_t>(towupper(face[0]));
      path = L"C:\\fixtures\\ui-engine\\fonts\\Roboto-" + face;
    }
    std::vector<char> bytes = ReadAll(path);
    // Delivered under the original address, which is how the engine matches data to its request. A
    // file that could not be read is answered with zero bytes.
    UiEngine::Api()->SciterDataReady(n->hwnd, ld->uri, reinterpret_cast<LPCBYTE>(bytes.data()),
                                     static_cast<UINT>(bytes.size()));
    return LOAD_DISCARD;
  }

  static BOOL CALLBACK ElementProc(LPVOID tag, HELEMENT he, UINT group, LPVOID params) {
    auto* self = static_cast<TestWindow*>(tag);
    // The command is read as the first UINT of the parameter block, whatever the group, and is 0
    // when there is no block.
    Event e{group, params ? *static_cast<UINT*>(params) : 0, he, nullptr};
    if (group == HANDLE_BEHAVIOR_EVENT) e.target = static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->heTarget;
    if (group == HANDLE_MOUSE && (e.cmd & 0xFF) == MOUSE_MOVE) return FALSE;  // too many to keep
    // Recorded before the handler runs, so a handler that loads a page or destroys the window
    // still leaves its event in the list. Mouse moves have already returned above and reach
    // neither the list nor the handler.
    self->events.push_back(e);
    return self->onEvent ? self->onEvent(he, group, params) : FALSE;
  }
};

// Keeps a screenshot of a window's DIB in the build tree's prefix (C:\ui-engine-screens).
inline std::wstring SaveScreenshot(const UiEngine::DibSurface& surface, const std::wstring& name) {
  // Fails without harm when the directory already exists.
  CreateDirectoryW(L"C:\\ui-engine-screens", nullptr);
  std::wstring path = L"C:\\ui-engine-screens\\" + name + L".png";
  UiEngine::SavePng(path, surface.Pixels(), surface.Width(), surface.Height());
  return path;
}

inline int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
inline bool Near(std::uint32_t argb, int r, int g, int b, int tolerance = 10) {
  // Alpha is ignored. With the default tolerance a red of 0xC9, or 201, accepts 191 to 211.
  return std::abs(Channel(argb, 16) - r) <= tolerance && std::abs(Channel(argb, 8) - g) <= tolerance &&
         std::abs(Channel(argb, 0) - b) <= tolerance;
}

}  // namespace WindowTestSupport
