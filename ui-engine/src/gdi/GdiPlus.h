// GDI+ with what its headers need before them.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>

namespace UiEngine {

// GDI+ (image decoding, the pages' fonts) is started once per process on first use and kept
// until the process ends.
bool EnsureGdiPlus();

// Copies a decoded bitmap's width x height pixels as premultiplied 0xAARRGGBB into out
// (width * height of them); false when GDI+ can't give them.
bool ReadPremultipliedPixels(Gdiplus::Bitmap& bitmap, int width, int height, std::uint32_t* out);

}  // namespace UiEngine
