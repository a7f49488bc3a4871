/*
 * Keeps one memory DC for the surface's life and swaps the DIB section selected into it when the
 * size changes. Painters write through the raw pixel pointer, and BlitTo reads the same memory
 * through the DC. Bitmap, pointer, size and layer buffers go together in Release, so none outlives
 * the size it was made for.
 */
#include "paint/DibSurface.h"

#include <algorithm>
#include <new>

namespace UiEngine {

DibSurface::DibSurface(int width, int height) { Resize(width, height); }

DibSurface::~DibSurface() { Release(); }

void DibSurface::Release() {
  // The bitmap leaves the DC first: GDI does not delete a bitmap that is still selected.
  selected_.Reset();
  bitmap_.Reset();
  pixels_ = nullptr;
  layers_.clear();
  width_ = height_ = 0;
}

bool DibSurface::Resize(int width, int height) {
  if (width == width_ && height == height_ && (pixels_ || width == 0 || height == 0)) return true;
  Release();
  if (width <= 0 || height <= 0) return true;
  if (!dc_) dc_.Reset(CreateCompatibleDC(nullptr));
  if (!dc_) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || !bits) {
    bitmap_.Reset();
    return false;
  }
  selected_.Select(dc_.Get(), bitmap_.Get());
  pixels_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

void DibSurface::Clear(std::uint32_t argb) {
  if (!pixels_) return;
  // GDI may still hold batched drawing for the bitmap; it has to land before the direct writes.
  GdiFlush();
  std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, argb);
}

std::uint32_t* DibSurface::LayerPixels(std::size_t depth) {
  if (!pixels_) return nullptr;
  if (depth < layers_.size() && layers_[depth]) return layers_[depth].get();
  if (depth >= layers_.size()) layers_.resize(depth + 1);
  // A failed allocation stores null here, and the next call for this depth tries again.
  layers_[depth].reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width_) * height_]);
  return layers_[depth].get();
}

void DibSurface::BlitTo(HDC dc, const RECT& rect) const {
  if (!pixels_) return;
  RECT r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width_),
         std::min<LONG>(rect.bottom, height_)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc_.Get(), r.left, r.top, SRCCOPY);
}

}  // namespace UiEngine
