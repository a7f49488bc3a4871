// GDI+ with what its headers need before them.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>

namespace UiEngine {

// GDI+ (image decoding, the pages' fonts) is started once per process on first use and kept
// until the process ends.
bool EnsureGdiPlus();

}  // namespace UiEngine
