#include "paint/GdiPlus.h"

namespace UiEngine {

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
