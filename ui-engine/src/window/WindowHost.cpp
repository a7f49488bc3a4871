/*
 * Joins a window's document to layout, painting and input. For finds or builds the host of the
 * current page, and Handle turns window messages into calls on the input controller, mostly after
 * EnsureLayout so that hit tests see current boxes. Painting lays out, draws into an off-screen
 * surface and copies the damaged part to the window. Events go back to the application through
 * Deliver, which may change the page or destroy the window, so Alive compares the document's
 * serial before the page is used again.
 */
#include "window/WindowHost.h"

#include <windowsx.h>

#include <cmath>
#include <vector>

#include "gdi/GdiHandles.h"
#include "gdi/GdiPlus.h"
#include "paint/DibPainter.h"

namespace UiEngine::window {

namespace {
// Hosts replaced by a new page while a dispatch of their window was running.
std::vector<std::unique_ptr<WindowExtension>>& Retired() {
  static std::vector<std::unique_ptr<WindowExtension>> retired;
  return retired;
}

// Accepts bold, normal or a number: "650" gives 650, while a word such as "bolder" parses to 0 and
// falls back to 400.
int FontWeight(const std::string& text) {
  if (text == "bold") return 700;
  if (text.empty() || text == "normal") return 400;
  int v = std::atoi(text.c_str());
  return v > 0 ? v : 400;
}

UINT WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  // Looked up at run time because older Windows versions have no GetDpiForWindow; the screen's
  // DPI, then 96, stand in for it.
  static Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = fn && hwnd ? fn(hwnd) : 0;
  if (!dpi) {
    WindowDc screen(nullptr);
    if (screen.Get()) dpi = static_cast<UINT>(GetDeviceCaps(screen.Get(), LOGPIXELSX));
  }
  return dpi ? dpi : 96;
}

UINT AltState() {
  UINT s = 0;
  // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the result
  // negative.
  if (GetKeyState(VK_CONTROL) < 0) s |= CONTROL_KEY_PRESSED;
  if (GetKeyState(VK_SHIFT) < 0) s |= SHIFT_KEY_PRESSED;
  if (GetKeyState(VK_MENU) < 0) s |= ALT_KEY_PRESSED;
  return s;
}

LPCWSTR CursorId(style::Cursor c) {
  switch (c) {
    case style::Cursor::Pointer: return IDC_HAND;
    case style::Cursor::Text: return IDC_IBEAM;
    case style::Cursor::Move: return IDC_SIZEALL;
    case style::Cursor::NotAllowed: return IDC_NO;
    case style::Cursor::Wait: return IDC_WAIT;
    case style::Cursor::Progress: return IDC_APPSTARTING;
    case style::Cursor::Crosshair: return IDC_CROSS;
    case style::Cursor::Help: return IDC_HELP;
    case style::Cursor::EwResize: return IDC_SIZEWE;
    case style::Cursor::NsResize: return IDC_SIZENS;
    case style::Cursor::NeswResize: return IDC_SIZENESW;
    case style::Cursor::NwseResize: return IDC_SIZENWSE;
    default: return IDC_ARROW;
  }
}

// The signed macros matter: with the mouse captured, a point left of or above the client area has
// negative coordinates.
PointF ClientPoint(LPARAM lp) { return {static_cast<float>(GET_X_LPARAM(lp)), static_cast<float>(GET_Y_LPARAM(lp))}; }
}  // namespace

// Built from the bottom up: registry, measurer, layout, then renderer and input. The members are
// declared in that order too, so destruction runs in reverse and users go before what they use.
WindowHost::WindowHost(WindowState& ws, Document& doc)
    : hwnd_(ws.hwnd), ws_(&ws), doc_(&doc), docSerial_(doc.serial()), root_(&doc.root()) {
  EnsureGdiPlus();
  fonts_ = std::make_shared<FontRegistry>();
  for (const FontFace& face : doc.fontFaces()) {
    if (!face.bytes || face.bytes->empty()) continue;
    fonts_->AddFontFace(face.family, FontWeight(face.weight),
                        face.style == "italic" || face.style == "oblique" ? FontStyle::Italic : FontStyle::Normal,
                        face.bytes->data(), face.bytes->size());
  }
  // Counts the skipped faces too, because For compares this with the document's full face count;
  // counting just the loaded ones would rebuild the host on every call.
  fontFacesSeen_ = doc.fontFaces().size();
  measurer_ = std::make_unique<GdiTextMeasurer>(fonts_);
  layout_ = std::make_unique<layout::LayoutEngine>(*measurer_, images_);
  layout_->SetDipScale(DipScale());
  renderer_ = std::make_unique<render::Renderer>(*layout_);
  input_ = std::make_unique<input::InputController>(doc, *layout_, *this);
}

WindowHost::~WindowHost() = default;

WindowHost* WindowHost::For(HWND hwnd) {
  WindowState* ws = FindWindowState(hwnd);
  if (!ws || !ws->document) return nullptr;
  auto* host = static_cast<WindowHost*>(ws->ext.get());
  // The depth includes the caller's own scope, so 1 means no outer window call is left that could
  // still be running in a retired host.
  if (CallScope::depth() <= 1) Retired().clear();
  if (host && host->docSerial_ == ws->document->serial() && host->fontFacesSeen_ == ws->document->fontFaces().size())
    return host;
  // A new page (or fonts that arrived late): everything of the old one goes.
  if (ws->ext) {
    // The old host may have a method on the stack, so it is parked instead of deleted and freed by
    // a later call at depth 1.
    if (CallScope::depth() > 1 || ws->dispatchDepth > 0) Retired().push_back(std::move(ws->ext));
    else ws->ext.reset();
  }
  auto made = std::make_unique<WindowHost>(*ws, *ws->document);
  host = made.get();
  ws->ext = std::move(made);
  return host;
}

float WindowHost::DipScale() const { return static_cast<float>(WindowDpi(hwnd_)) / 96.0f; }

bool WindowHost::Alive() { return !ws_->destroyed && ws_->document && ws_->document->serial() == docSerial_; }

bool WindowHost::Deliver(Element& he, UINT group, void* params) {
  if (!Alive() || !ws_->elementProc) return false;
  // Initialization events pass whatever the subscription says; other groups need their bit in it.
  if (group != HANDLE_INITIALIZATION && !(ws_->subscription & group)) return false;
  // The application may remove the element during the call, so a reference keeps it alive. The
  // result is taken before the scope ends and no member is read after that, because ending the
  // outermost dispatch can free a dropped window's state together with this host.
  RefPtr<Element> hold(&he);
  DispatchScope scope(*ws_);
  return ws_->elementProc(ws_->elementTag, he.handle(), group, params) != FALSE;
}

// Releases the capture just when this window has it, so another window's capture is left alone.
void WindowHost::Capture(bool on) {
  if (on) SetCapture(hwnd_);
  else if (GetCapture() == hwnd_) ReleaseCapture();
}

void WindowHost::Invalidate() { InvalidateRect(hwnd_, nullptr, FALSE); }

void WindowHost::InvalidateArea(const RectF& area) {
  // Rounds outwards and adds a pixel on each side: a span from 10.4 to 15.4 invalidates 9 to 17.
  RECT r{static_cast<LONG>(std::floor(area.x)) - 1, static_cast<LONG>(std::floor(area.y)) - 1,
         static_cast<LONG>(std::ceil(area.Right())) + 1, static_cast<LONG>(std::ceil(area.Bottom())) + 1};
  InvalidateRect(hwnd_, &r, FALSE);
}

void WindowHost::EnsureLayout() {
  if (!Alive()) return;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  layout_->SetDipScale(DipScale());
  layout_->Layout(*doc_, static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top));
  // Input is synced against fresh boxes, and that can dirty styles again, hence the second layout
  // pass below.
  input_->Sync();
  // States the sync changed restyle before the next paint.
  if (Any(doc_->dirty() & (DirtyFlags::Style | DirtyFlags::Layout)))
    layout_->Layout(*doc_, static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top));
}

void WindowHost::PaintSurface(const RECT& dirty) {
  EnsureLayout();
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // A minimised window has an empty client area; there is nothing to draw then.
  if (w <= 0 || h <= 0) return;
  if (surface_.Width() != w || surface_.Height() != h) {
    if (!surface_.Resize(w, h)) return;
  }
  DibPainter painter(surface_, *measurer_);
  RectF clip{static_cast<float>(dirty.left), static_cast<float>(dirty.top), static_cast<float>(dirty.right - dirty.left),
             static_cast<float>(dirty.bottom - dirty.top)};
  painter.ClipRect(clip);
  renderer_->Paint(*doc_, painter, {0, 0, static_cast<float>(w), static_cast<float>(h)}, input_->Overlay());
}

void WindowHost::Paint() {
  PaintDc dc(hwnd_);
  const RECT& dirty = dc.Dirty();
  if (dc.Get() && dirty.right > dirty.left && dirty.bottom > dirty.top) {
    PaintSurface(dirty);
    // The width is still 0 if no surface could be made yet, for instance after an early return
    // from PaintSurface.
    if (surface_.Width() > 0) surface_.BlitTo(dc.Get(), dirty);  // one blit of the damaged area
  }
}

void WindowHost::UpdateNow() {
  EnsureLayout();
  // UpdateWindow sends WM_PAINT at once, but just for a non-empty update region, so the whole
  // client area is marked first.
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
}

UINT WindowHost::MinWidth() {
  layout_->SetDipScale(DipScale());
  // Rounds up but forgives float noise: 200.004 gives 200, while 200.3 gives 201.
  return static_cast<UINT>(std::ceil(layout_->MinWidth(*doc_) - 0.01f));
}

UINT WindowHost::MinHeight(UINT width) {
  layout_->SetDipScale(DipScale());
  float h = layout_->HeightAt(*doc_, static_cast<float>(width));
  // The height was computed for the given width, which may not be the client's; the next paint
  // lays out at the client size again.
  Invalidate();
  return static_cast<UINT>(std::ceil(h - 0.01f));
}

Element* WindowHost::ElementAt(POINT client) {
  EnsureLayout();
  PointF p{static_cast<float>(client.x), static_cast<float>(client.y)};
  // An open drop-down lies over the page, so its rectangle is tested first and a hit there belongs
  // to its select, not to the element underneath.
  if (input_->dropDownOpen()) {
    render::Overlay o = input_->Overlay();
    if (o.dropDown && o.dropDown->rect.Contains(p)) return input_->dropDownSelect();
  }
  return layout_->HitTest(*doc_, p);
}

bool WindowHost::IsCaption(POINT client) {
  Element* e = ElementAt(client);
  if (!e) return false;
  PointF p{static_cast<float>(client.x), static_cast<float>(client.y)};
  if (layout_->ScrollbarAt(*doc_, p)) return false;
  // Walks from the innermost element outwards, so a control or scrolling box refuses the drag
  // before a caption around it can grant it. A button in a caption body ends the walk at the
  // button.
  for (Element* x = e; x; x = x->parent()) {
    const std::string& tag = x->tag();
    if (tag == "button" || tag == "select" || tag == "input" || tag == "textarea" || tag == "a" || tag == "option")
      return false;
    if (const layout::Box* b = layout::BoxOf(x))
      if (b->style && b->style->ScrollsY()) return false;
    if (const std::string* role = x->GetAttribute("role"))
      if (*role == "window-caption") return true;
  }
  return false;
}

void WindowHost::OnDestroy() {
  if (GetCapture() == hwnd_) ReleaseCapture();
}

LRESULT WindowHost::Handle(UINT msg, WPARAM wp, LPARAM lp, BOOL* handled) {
  // Marks the message as consumed. Branches that return 0 without it leave the message to the
  // caller, even if they did some work of their own.
  auto done = [&](LRESULT r) {
    *handled = TRUE;
    return r;
  };
  switch (msg) {
    case WM_PAINT:
      Paint();
      return done(0);
    case WM_SIZE:
      Invalidate();
      return 0;
    case WM_DPICHANGED:
      // dip lengths follow the monitor: the page's own size scales with the system's suggestion.
      if (!(GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) && lp) {
        const RECT* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Invalidate();
      return 0;
    case WM_MOUSEMOVE:
      // Windows ends leave tracking after one WM_MOUSELEAVE, so it is armed again on the next
      // move; a failed request is retried the same way.
      if (!trackingLeave_) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd_, 0};
        trackingLeave_ = TrackMouseEvent(&t) != FALSE;
      }
      EnsureLayout();
      input_->MouseMove(ClientPoint(lp), AltState());
      return done(0);
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      input_->MouseLeave();
      return done(0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // Keys go to the window the user clicked (a popup's view is a dialog's child).
      if (GetFocus() != hwnd_) SetFocus(hwnd_);
      // SetFocus sends focus messages synchronously, and their handlers may replace the page or
      // destroy the window before it returns.
      if (!Alive()) return done(0);
      EnsureLayout();
      input_->MouseDown(ClientPoint(lp), msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK ? MAIN_MOUSE_BUTTON
                                                                                         : PROP_MOUSE_BUTTON,
                        AltState());
      return done(0);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      EnsureLayout();
      input_->MouseUp(ClientPoint(lp), msg == WM_LBUTTONUP ? MAIN_MOUSE_BUTTON : PROP_MOUSE_BUTTON, AltState());
      return done(0);
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the button and move messages above.
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(hwnd_, &pt);
      EnsureLayout();
      input_->MouseWheel({static_cast<float>(pt.x), static_cast<float>(pt.y)}, GET_WHEEL_DELTA_WPARAM(wp));
      return done(0);
    }
    case WM_CAPTURECHANGED:
      // lp is the window that gains the capture; anything but this one means a drag here is over.
      if (reinterpret_cast<HWND>(lp) != hwnd_) input_->CaptureLost();
      return 0;
    case WM_KEYDOWN:
      EnsureLayout();
      input_->KeyDown(static_cast<UINT>(wp), AltState());
      return done(0);
    case WM_KEYUP:
      input_->KeyUp(static_cast<UINT>(wp), AltState());
      return done(0);
    case WM_SYSKEYDOWN:
      // Alt+Down / Alt+Up belong to a focused select; every other system key is the framework's.
      if ((wp == VK_DOWN || wp == VK_UP) &&
          (input_->dropDownOpen() || (input_->focused() && input::InputController::IsSelect(*input_->focused())))) {
        EnsureLayout();
        input_->KeyDown(static_cast<UINT>(wp), AltState() | ALT_KEY_PRESSED);
        return done(0);
      }
      return 0;
    case WM_CHAR:
      return done(0);
    case WM_KILLFOCUS:
      input_->WindowFocusLost();
      return 0;
    case WM_SETCURSOR: {
      // Cursors over the frame or over a child window are left to default handling.
      if (LOWORD(lp) != HTCLIENT || reinterpret_cast<HWND>(wp) != hwnd_) return 0;
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(hwnd_, &pt);
      EnsureLayout();
      style::Cursor c = input_->CursorAt({static_cast<float>(pt.x), static_cast<float>(pt.y)});
      SetCursor(LoadCursorW(nullptr, CursorId(c)));
      return done(TRUE);
    }
    case WM_GETDLGCODE:
      return done(DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
    case WM_NCHITTEST: {
      // A child window (a popup's view) never drags by itself.
      if (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) return 0;
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(hwnd_, &pt);
      RECT rc;
      GetClientRect(hwnd_, &rc);
      // Points outside the client area keep their default hit test.
      if (!PtInRect(&rc, pt)) return 0;
      // Answering HTCAPTION makes Windows itself move the window when this area is dragged.
      if (IsCaption(pt)) return done(HTCAPTION);
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      // The caption area does not maximise the frameless window.
      if (wp == HTCAPTION && !(GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD)) return done(0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace UiEngine::window
