// PNG files of premultiplied 32-bit pixels (what DibSurface holds), through GDI+.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UiEngine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, rows top-down
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool SavePng(const std::wstring& path, const std::uint32_t* pixels, int width, int height);
bool SavePng(const std::wstring& path, const PixelImage& image);
// False when the file is missing or no picture.
bool LoadPng(const std::wstring& path, PixelImage& out);

}  // namespace UiEngine
