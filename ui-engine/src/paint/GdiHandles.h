// Owning holders of the GDI handles the painter, the measurer and the window make: each is
// released exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace UiEngine {

template <class Traits>
class UniqueGdi {
 public:
  using Type = typename Traits::Type;
  UniqueGdi() = default;
  explicit UniqueGdi(Type h) : h_(h) {}
  ~UniqueGdi() { Reset(); }
  UniqueGdi(const UniqueGdi&) = delete;
  UniqueGdi& operator=(const UniqueGdi&) = delete;
  UniqueGdi(UniqueGdi&& o) noexcept : h_(std::exchange(o.h_, Type{})) {}
  UniqueGdi& operator=(UniqueGdi&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, Type{}));
    return *this;
  }
  Type Get() const { return h_; }
  explicit operator bool() const { return h_ != Type{}; }
  void Reset(Type h = Type{}) {
    if (h_ != Type{}) Traits::Close(h_);
    h_ = h;
  }

 private:
  Type h_{};
};

struct FontTraits {
  using Type = HFONT;
  static void Close(HFONT h) { DeleteObject(h); }
};
using UniqueFont = UniqueGdi<FontTraits>;

struct BitmapTraits {
  using Type = HBITMAP;
  static void Close(HBITMAP h) { DeleteObject(h); }
};
using UniqueBitmap = UniqueGdi<BitmapTraits>;

struct MemoryDcTraits {
  using Type = HDC;
  static void Close(HDC h) { DeleteDC(h); }
};
using UniqueMemoryDc = UniqueGdi<MemoryDcTraits>;

// AddFontMemResourceEx registrations.
struct FontMemResourceTraits {
  using Type = HANDLE;
  static void Close(HANDLE h) { RemoveFontMemResourceEx(h); }
};
using UniqueFontMemResource = UniqueGdi<FontMemResourceTraits>;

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
