// Owning holders of the GDI handles the painter, the measurer and the window make: each is
// released exactly once. The handles released with one call are held as win-common holds
// its kernel handles; a DC's selection and a window's DCs keep more than a handle.
#pragma once

#include <WinCommon/Handles.h>

#include <windows.h>

namespace UiEngine {

// A handle that one call releases; null is none.
template <class Handle, auto Release>
struct ReleasedBy {
  using Type = Handle;
  static Type Empty() { return nullptr; }
  static bool Valid(Type h) { return h != nullptr; }
  static void Close(Type h) { Release(h); }
};
using UniqueFont = WinCommon::UniqueHandle<ReleasedBy<HFONT, DeleteObject>>;
using UniqueBitmap = WinCommon::UniqueHandle<ReleasedBy<HBITMAP, DeleteObject>>;
using UniqueMemoryDc = WinCommon::UniqueHandle<ReleasedBy<HDC, DeleteDC>>;
// AddFontMemResourceEx registrations.
using UniqueFontMemResource = WinCommon::UniqueHandle<ReleasedBy<HANDLE, RemoveFontMemResourceEx>>;

// An object selected into a DC: the object it replaced goes back when this ends or is reset.
class SelectedObject {
 public:
  SelectedObject() = default;
  SelectedObject(HDC dc, HGDIOBJ obj) { Select(dc, obj); }
  ~SelectedObject() { Reset(); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

  void Select(HDC dc, HGDIOBJ obj) {
    Reset();
    dc_ = dc;
    old_ = SelectObject(dc, obj);
  }
  void Reset() {
    if (dc_ && old_) SelectObject(dc_, old_);
    dc_ = nullptr;
    old_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// GetDC's DC of a window (null: the screen), released with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint's DC and damaged area for one WM_PAINT; EndPaint follows whatever BeginPaint
// returned, so the update region is validated either way.
class PaintDc {
 public:
  explicit PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintDc() { EndPaint(hwnd_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC Get() const { return dc_; }
  const RECT& Dirty() const { return ps_.rcPaint; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

}  // namespace UiEngine
