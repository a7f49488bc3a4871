#include "image/RasterSize.h"

#include <algorithm>
#include <cstring>

namespace UiEngine {
namespace {

// Bounds-checked reads of the header bytes.
class Bytes {
 public:
  Bytes(const void* data, std::size_t size) : p_(static_cast<const unsigned char*>(data)), size_(size) {}
  bool Has(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
  unsigned U8(std::size_t at) const { return p_[at]; }
  std::uint32_t Be16(std::size_t at) const { return p_[at] << 8 | p_[at + 1]; }
  std::uint32_t Be32(std::size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
  std::uint32_t Le16(std::size_t at) const { return p_[at] | p_[at + 1] << 8; }
  std::uint32_t Le32(std::size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
  bool Equals(std::size_t at, const char* text, std::size_t count) const {
    return Has(at, count) && std::memcmp(p_ + at, text, count) == 0;
  }

 private:
  const unsigned char* p_;
  std::size_t size_;
};

std::optional<RasterSize> Sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return RasterSize{width, height};
}

// The first chunk is IHDR: width and height, big-endian, below 2^31.
std::optional<RasterSize> PngSize(const Bytes& b) {
  if (!b.Has(8, 16) || b.Be32(8) != 13 || !b.Equals(12, "IHDR", 4)) return std::nullopt;
  const std::uint32_t w = b.Be32(16), h = b.Be32(20);
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return Sized(w, h);
}

// The frame header (SOF0..SOF15 but DHT, JPG and DAC) before the first scan. A height of 0
// (given later by a DNL marker) is not read by GDI+'s decoder either.
std::optional<RasterSize> JpegSize(const Bytes& b) {
  std::size_t at = 2;
  while (b.Has(at, 2)) {
    if (b.U8(at) != 0xFF) return std::nullopt;
    const unsigned marker = b.U8(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || !b.Has(at + 2, 2)) return std::nullopt;
    const std::size_t length = b.Be16(at + 2);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8 || !b.Has(at + 4, 5)) return std::nullopt;
      return Sized(b.Be16(at + 7), b.Be16(at + 5));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The logical screen, and the first image descriptor after the extensions before it.
std::optional<RasterSize> GifSize(const Bytes& b) {
  if (!b.Has(6, 7)) return std::nullopt;
  std::uint32_t w = b.Le16(6), h = b.Le16(8);
  std::size_t at = 13;
  if (b.U8(10) & 0x80) at += 3u << ((b.U8(10) & 7) + 1);  // global colour table
  while (b.Has(at, 1)) {
    const unsigned block = b.U8(at);
    if (block == 0x2C) {
      if (!b.Has(at, 10)) return std::nullopt;
      return Sized(std::max(w, b.Le16(at + 5)), std::max(h, b.Le16(at + 7)));
    }
    if (block != 0x21 || !b.Has(at, 2)) return std::nullopt;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    while (b.Has(at, 1) && b.U8(at) != 0) at += 1 + b.U8(at);
    ++at;
  }
  return std::nullopt;
}

// The info header after the 14-byte file header: 16-bit sides in the old 12-byte core header,
// signed 32-bit ones in every later one (a negative height runs top-down).
std::optional<RasterSize> BmpSize(const Bytes& b) {
  if (!b.Has(14, 4)) return std::nullopt;
  const std::uint32_t header = b.Le32(14);
  if (header == 12) {
    if (!b.Has(18, 4)) return std::nullopt;
    return Sized(b.Le16(18), b.Le16(20));
  }
  if (header < 16 || !b.Has(18, 8)) return std::nullopt;
  const std::int32_t w = static_cast<std::int32_t>(b.Le32(18)), h = static_cast<std::int32_t>(b.Le32(22));
  if (w <= 0 || h == INT32_MIN) return std::nullopt;
  return Sized(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h));
}

}  // namespace

std::optional<RasterSize> ReadRasterSize(const void* data, std::size_t size) {
  if (!data) return std::nullopt;
  const Bytes b(data, size);
  if (b.Equals(0, "\x89PNG\r\n\x1A\n", 8)) return PngSize(b);
  if (b.Equals(0, "\xFF\xD8\xFF", 3)) return JpegSize(b);
  if (b.Equals(0, "GIF87a", 6) || b.Equals(0, "GIF89a", 6)) return GifSize(b);
  if (b.Equals(0, "BM", 2)) return BmpSize(b);
  return std::nullopt;
}

}  // namespace UiEngine
