// Compares what a test drew with an expected PNG of the repository
// (ui-engine/tests/golden/expected/<name>.png, staged as C:\fixtures\ui-engine\golden).
//
// Every comparison leaves what was drawn in C:\ui-engine-golden\actual\<name>.png of the
// test prefix; a failing one also writes <name>.diff.png beside it (differing pixels red over
// a faded copy of the expected image) and names both files in its message.
// With UI_ENGINE_GOLDEN_UPDATE=1 in the environment the comparison passes and writes the
// drawing as the new expected image into C:\ui-engine-golden\new\ instead;
// tests/golden/update-expected copies those into the repository.
#pragma once

#include "image/PngCodec.h"
#include "paint/DibSurface.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#ifndef UI_ENGINE_GOLDEN_HOST_DIR
#define UI_ENGINE_GOLDEN_HOST_DIR "C:/ui-engine-golden"
#endif

namespace Golden {

// Drawing is deterministic here: over five runs, each in a fresh prefix with every test
// program running at once, no expected image differed from its drawing in any pixel (after
// the PNG round trip). So a channel may differ by one level, the rounding of an equal
// computation done another way, and no pixel by more.
struct Tolerance {
  int perChannel = 1;          // a channel may differ this much and still count as equal
  int maxDifferentPixels = 0;  // pixels beyond perChannel allowed
};

inline const wchar_t* ExpectedDir() { return L"C:\\fixtures\\ui-engine\\golden\\"; }
inline const wchar_t* OutputDir() { return L"C:\\ui-engine-golden\\"; }

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

inline bool UpdateRequested() {
  const char* v = std::getenv("UI_ENGINE_GOLDEN_UPDATE");
  return v && *v && std::string(v) != "0";
}

inline void MakeDirs() {
  CreateDirectoryW(OutputDir(), nullptr);
  CreateDirectoryW((std::wstring(OutputDir()) + L"actual").c_str(), nullptr);
  CreateDirectoryW((std::wstring(OutputDir()) + L"new").c_str(), nullptr);
}

inline int ChannelDifference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    worst = std::max(worst, d);
  }
  return worst;
}

// Compares with the expected image `expectedName` and leaves what was drawn (and the
// difference) under `name`: tests that fail comparisons on purpose write under a name of
// their own, as another test program may be reading what its comparison under the expected
// image's name wrote.
inline ::testing::AssertionResult MatchesExpectedAs(const std::string& expectedName, const std::string& name,
                                                    const std::uint32_t* pixels, int width, int height,
                                                    Tolerance tolerance = {}) {
  MakeDirs();
  const std::wstring actualPath = std::wstring(OutputDir()) + L"actual\\" + Wide(name) + L".png";
  // The expected image went through a PNG round trip: the drawing is compared after the same
  // round trip, so premultiplication rounding never counts. It goes through a file of this
  // thread alone, as other tests may be comparing under the same name at the same time.
  const std::wstring ownPath = std::wstring(OutputDir()) + L"actual\\" + Wide(name) + L"." +
                               std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetCurrentThreadId()) +
                               L".png";
  UiEngine::PixelImage actual;
  const bool readBack = UiEngine::SavePng(ownPath, pixels, width, height) && UiEngine::LoadPng(ownPath, actual);
  if (!MoveFileExW(ownPath.c_str(), actualPath.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(ownPath.c_str());
  const std::string hostDir = UI_ENGINE_GOLDEN_HOST_DIR;
  if (UpdateRequested()) {
    const std::wstring newPath = std::wstring(OutputDir()) + L"new\\" + Wide(name) + L".png";
    if (!UiEngine::SavePng(newPath, pixels, width, height))
      return ::testing::AssertionFailure() << "could not write " << hostDir << "/new/" << name << ".png";
    return ::testing::AssertionSuccess() << "wrote " << hostDir << "/new/" << name << ".png";
  }
  UiEngine::PixelImage expected;
  if (!UiEngine::LoadPng(std::wstring(ExpectedDir()) + Wide(expectedName) + L".png", expected))
    return ::testing::AssertionFailure()
           << "no expected image tests/golden/expected/" << expectedName << ".png; what was drawn is in " << hostDir
           << "/actual/" << name << ".png (UI_ENGINE_GOLDEN_UPDATE=1 makes new ones)";
  if (expected.width != width || expected.height != height)
    return ::testing::AssertionFailure() << name << ": drawn " << width << "x" << height << ", expected "
                                         << expected.width << "x" << expected.height << "; drawn: " << hostDir
                                         << "/actual/" << name << ".png";
  if (!readBack)
    return ::testing::AssertionFailure() << "could not read back " << hostDir << "/actual/" << name << ".png";
  int different = 0, worst = 0, firstX = -1, firstY = -1;
  UiEngine::PixelImage diff;
  diff.width = width;
  diff.height = height;
  diff.pixels.resize(expected.pixels.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t e = expected.At(x, y), a = actual.At(x, y);
      const int d = ChannelDifference(e, a);
      worst = std::max(worst, d);
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (d > tolerance.perChannel) {
        if (different++ == 0) {
          firstX = x;
          firstY = y;
        }
        diff.pixels[i] = 0xFFFF0000u;
      } else {
        // A faded grey copy of the expected picture, so the red marks can be placed.
        const std::uint32_t grey = (((e >> 16) & 0xFF) + ((e >> 8) & 0xFF) + (e & 0xFF)) / 3;
        const std::uint32_t v = 192 + grey / 4;
        diff.pixels[i] = 0xFF000000u | v << 16 | v << 8 | v;
      }
    }
  }
  if (different <= tolerance.maxDifferentPixels) return ::testing::AssertionSuccess();
  UiEngine::SavePng(std::wstring(OutputDir()) + L"actual\\" + Wide(name) + L".diff.png", diff);
  std::ostringstream first;
  first << std::hex << "expected 0x" << expected.At(firstX, firstY) << ", drawn 0x" << actual.At(firstX, firstY);
  return ::testing::AssertionFailure()
         << name << ": " << different << " pixels differ by more than " << tolerance.perChannel << " (allowed "
         << tolerance.maxDifferentPixels << ", worst " << worst << "; first at " << firstX << "," << firstY << ": "
         << first.str() << ")\n  drawn: " << hostDir << "/actual/" << name << ".png\n  diff:  " << hostDir
         << "/actual/" << name << ".diff.png";
}

inline ::testing::AssertionResult MatchesExpected(const std::string& name, const std::uint32_t* pixels, int width,
                                                  int height, Tolerance tolerance = {}) {
  return MatchesExpectedAs(name, name, pixels, width, height, tolerance);
}

inline ::testing::AssertionResult MatchesExpected(const std::string& name, const UiEngine::DibSurface& surface,
                                                  Tolerance tolerance = {}) {
  GdiFlush();
  return MatchesExpected(name, surface.Pixels(), surface.Width(), surface.Height(), tolerance);
}

}  // namespace Golden
