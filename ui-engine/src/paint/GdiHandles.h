// Owning holders of the GDI handles the painter and the measurer make: each is released
// exactly once.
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

// Selects an object into a DC for a scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
  ~SelectedObject() { SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace UiEngine
