// A 32-bit top-down DIB section with its own memory DC: what a window paints into and blits
// from. Pixels are premultiplied BGRA (0xAARRGGBB as a uint32_t).
#pragma once

#include "gdi/GdiHandles.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace UiEngine {

class DibSurface {
 public:
  // An empty surface (0x0) is valid; Resize makes the pixels. Contents after a resize are
  // undefined until painted.
  DibSurface() = default;
  DibSurface(int width, int height);
  ~DibSurface();
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  // False when the bitmap can't be made (the surface is then 0x0).
  bool Resize(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  HDC Dc() const { return dc_.Get(); }
  std::uint32_t* Pixels() const { return pixels_; }
  int StrideBytes() const { return width_ * 4; }
  std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  void Clear(std::uint32_t argb);

  // Copies the part of the surface inside rect (surface coordinates) to the same place on dc.
  void BlitTo(HDC dc, const RECT& rect) const;

  // Pixels of the surface's size for the layer at depth (0 = the first) of the one painter
  // drawing into the surface; kept with the surface, so that repaints take no fresh memory.
  // Contents undefined; null when the memory can't be had.
  std::uint32_t* LayerPixels(std::size_t depth);

 private:
  void Release();

  int width_ = 0;
  int height_ = 0;
  UniqueMemoryDc dc_;
  UniqueBitmap bitmap_;
  SelectedObject selected_;  // bitmap_ in dc_; ends before both
  std::uint32_t* pixels_ = nullptr;
  std::vector<std::unique_ptr<std::uint32_t[]>> layers_;
};

}  // namespace UiEngine
