// The pixel size a PNG, JPEG, GIF or BMP declares in its header, read from the bytes before
// anything is decoded: a small file may declare a picture far larger than memory (a run-length
// BMP, a cut-short JPEG), and GDI+ makes all its pixels as it decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace UiEngine {

struct RasterSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Nothing when the bytes are none of these formats, or their header is cut short or holds no
// usable size. A GIF gives the larger of its screen's and its first frame's sides.
std::optional<RasterSize> ReadRasterSize(const void* data, std::size_t size);

// Decoded pictures hold at most 4096 x 4096 pixels: 64 MB of our own and as much again in
// GDI+ while it decodes, which a 32-bit process can still find room for.
constexpr std::uint64_t kMaxRasterPixels = 4096ull * 4096;

inline bool FitsPixelCap(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxRasterPixels && height <= kMaxRasterPixels &&
         width * height <= kMaxRasterPixels;
}

}  // namespace UiEngine
