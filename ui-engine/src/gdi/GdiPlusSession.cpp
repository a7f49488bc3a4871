#include "gdi/GdiPlus.h"

namespace UiEngine {

namespace {

// The bitmap's pixels locked into a buffer of ours, unlocked when the holder goes.
class LockedBits {
 public:
  LockedBits(Gdiplus::Bitmap& bitmap, const Gdiplus::Rect& rect, Gdiplus::BitmapData& data)
      : bitmap_(bitmap),
        data_(data),
        locked_(bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {}
  ~LockedBits() {
    if (locked_) bitmap_.UnlockBits(&data_);
  }
  LockedBits(const LockedBits&) = delete;
  LockedBits& operator=(const LockedBits&) = delete;
  bool locked() const { return locked_; }

 private:
  Gdiplus::Bitmap& bitmap_;
  Gdiplus::BitmapData& data_;
  bool locked_;
};

}  // namespace

bool ReadPremultipliedPixels(Gdiplus::Bitmap& bitmap, int width, int height, std::uint32_t* out) {
  Gdiplus::BitmapData data{};
  data.Width = static_cast<UINT>(width);
  data.Height = static_cast<UINT>(height);
  data.Stride = width * 4;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = out;
  Gdiplus::Rect rect(0, 0, width, height);
  return LockedBits(bitmap, rect, data).locked();
}

bool EnsureGdiPlus() {
  // Never shut down: images, fonts and brushes of GDI+ may live in statics until exit.
  static bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

}  // namespace UiEngine
