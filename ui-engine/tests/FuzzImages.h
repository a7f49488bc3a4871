// Pictures for the fuzz tests: PNG and BMP files written here byte by byte (so any field can
// be set to anything, with the PNG checksums made to match), GIF and JPEG through GDI+'s own
// encoders, random SVG, and damage to any of them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzSvg.h"
#include "gdi/GdiPlus.h"

namespace FuzzImages {

inline void Be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}
inline void Le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, std::uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

inline std::uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t to) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < to; ++i) {
    c ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline void PngChunk(std::string& png, const char type[5], const std::string& data) {
  Be32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png += type;
  png += data;
  Be32(png, Crc32(png, start, png.size()));
}

// Sets every chunk's checksum to match its bytes, so that damage inside a chunk reaches the
// decoder instead of being refused at the checksum. Stops where the chunks stop making sense.
inline void FixPngChecksums(std::string& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
                                 static_cast<unsigned char>(png[at + 1]) << 16 |
                                 static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
    if (length > png.size() - at - 12) return;
    std::string crc;
    Be32(crc, Crc32(png, at + 4, at + 8 + length));
    png.replace(at + 8 + length, 4, crc);
    at += 12 + length;
  }
}

// A PNG of the given header; its rows come from `random` (filter bytes included, pass by pass
// when interlaced) and are stored uncompressed, at most maxData bytes of them (*complete says
// whether that was all). colourType 0, 2, 3, 4, 6; depth 1..16 as the type allows.
inline std::string Png(std::uint32_t width, std::uint32_t height, int colourType, int depth, bool interlaced,
                       std::mt19937& random, std::size_t maxData = 1 << 20, bool* complete = nullptr) {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string ihdr;
  Be32(ihdr, width);
  Be32(ihdr, height);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(colourType);
  ihdr += '\0';
  ihdr += '\0';
  ihdr += static_cast<char>(interlaced ? 1 : 0);
  PngChunk(png, "IHDR", ihdr);
  if (colourType == 3) {
    // Every index a depth can hold has an entry.
    std::string palette;
    for (int i = 0; i < 256 * 3; ++i) palette += static_cast<char>(random());
    PngChunk(png, "PLTE", palette);
    PngChunk(png, "tRNS", std::string(static_cast<std::size_t>(random() % 256), '\x80'));
  }
  const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  // Rows of each pass: one pass of every row, or Adam7's seven.
  struct Pass {
    std::uint64_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                              : std::vector<Pass>{{0, 0, 1, 1}};
  std::string raw;
  bool all = true;
  for (const Pass& pass : passes) {
    const std::uint64_t cols = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    const std::uint64_t rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    if (cols == 0 || rows == 0) continue;
    const std::uint64_t rowBytes = 1 + (cols * channels * depth + 7) / 8;
    for (std::uint64_t y = 0; y < rows; ++y) {
      if (raw.size() + rowBytes > maxData) {
        all = false;
        break;
      }
      raw += static_cast<char>(random() % 5);  // the row's filter
      for (std::uint64_t i = 1; i < rowBytes; ++i) raw += static_cast<char>(random());
    }
    if (!all) break;
  }
  if (complete) *complete = all;
  // zlib with stored blocks.
  std::string z = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    Le16(z, static_cast<std::uint32_t>(n));
    Le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, b << 16 | a);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", "");
  return png;
}

// A BMP: bitsPerPixel 1, 4, 8, 24 or 32 uncompressed, or compression 1 (RLE8) / 2 (RLE4)
// with `rle` as its pixel data. A negative height is top-down. At most maxData bytes of
// pixels (*complete says whether that was all).
inline std::string Bmp(std::int32_t width, std::int32_t height, int bitsPerPixel, int compression, std::mt19937& random,
                       const std::string& rle = {}, std::size_t maxData = 1 << 20, bool* complete = nullptr) {
  std::string info;
  Le32(info, 40);
  Le32(info, static_cast<std::uint32_t>(width));
  Le32(info, static_cast<std::uint32_t>(height));
  Le16(info, 1);
  Le16(info, static_cast<std::uint32_t>(bitsPerPixel));
  Le32(info, static_cast<std::uint32_t>(compression));
  std::string data = rle;
  if (compression == 0) {
    const std::uint64_t row = ((static_cast<std::uint64_t>(width < 0 ? -static_cast<std::int64_t>(width) : width) * bitsPerPixel + 31) / 32) * 4;
    const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::uint64_t size = std::min<std::uint64_t>(row * rows, maxData);
    if (complete) *complete = size == row * rows;
    for (std::uint64_t i = 0; i < size; ++i) data += static_cast<char>(random());
  }
  Le32(info, static_cast<std::uint32_t>(data.size()));
  Le32(info, 2835);
  Le32(info, 2835);
  const int colours = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
  Le32(info, static_cast<std::uint32_t>(colours));
  Le32(info, 0);
  std::string palette;
  for (int i = 0; i < colours * 4; ++i) palette += static_cast<char>(random());
  std::string bmp = "BM";
  Le32(bmp, static_cast<std::uint32_t>(14 + info.size() + palette.size() + data.size()));
  Le32(bmp, 0);
  Le32(bmp, static_cast<std::uint32_t>(14 + info.size() + palette.size()));
  return bmp + info + palette + data;
}

// Random run-length data: runs, literal runs, end of line, delta moves, end of picture.
inline std::string RunLengths(std::mt19937& random, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) {
    switch (random() % 6) {
      case 0: out += '\0'; out += '\0'; break;  // end of line
      case 1: out += '\0'; out += '\2'; out += static_cast<char>(random()); out += static_cast<char>(random()); break;  // delta
      case 2: {
        const int n = 3 + static_cast<int>(random() % 250);
        out += '\0';
        out += static_cast<char>(n);
        for (int i = 0; i < n; ++i) out += static_cast<char>(random());
        if (n % 2) out += '\0';
        break;
      }
      default: out += static_cast<char>(1 + random() % 255); out += static_cast<char>(random()); break;
    }
  }
  if (random() % 2) {
    out += '\0';
    out += '\1';
  }
  return out;
}

// A GIF of random pixels: a global table of 256 colours and one frame (at frameX, frameY)
// whose LZW codes stay nine bits wide, a clear code before the table would grow past them.
inline std::string Gif(std::uint16_t width, std::uint16_t height, std::uint16_t frameX, std::uint16_t frameY,
                       std::uint16_t frameWidth, std::uint16_t frameHeight, std::mt19937& random) {
  std::string gif = "GIF89a";
  Le16(gif, width);
  Le16(gif, height);
  gif += '\xF7';  // a global table of 256 entries
  gif += '\0';
  gif += '\0';
  for (int i = 0; i < 256 * 3; ++i) gif += static_cast<char>(random());
  gif += ',';
  Le16(gif, frameX);
  Le16(gif, frameY);
  Le16(gif, frameWidth);
  Le16(gif, frameHeight);
  gif += '\0';
  gif += '\x08';  // minimum code size
  std::string codes;
  std::uint32_t bits = 0;
  int count = 0;
  auto emit = [&](std::uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      codes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  const std::uint64_t pixels = static_cast<std::uint64_t>(frameWidth) * frameHeight;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    if (i % 254 == 0) emit(256);
    emit(random() % 256);
  }
  emit(257);
  if (count > 0) codes += static_cast<char>(bits & 0xFF);
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
    gif += static_cast<char>(n);
    gif.append(codes, at, n);
  }
  gif += '\0';
  gif += ';';
  return gif;
}

// A JPEG (or another format GDI+ encodes: "image/jpeg", "image/bmp", "image/png") of random
// pixels made by GDI+'s own encoder; empty when it has none.
inline std::string Encoded(const wchar_t* mime, int width, int height, std::mt19937& random) {
  if (!UiEngine::EnsureGdiPlus()) return {};
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return {};
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return {};
  const CLSID* clsid = nullptr;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::wstring(codecs[i].MimeType) == mime) clsid = &codecs[i].Clsid;
  if (!clsid) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (auto& p : pixels) p = random() | 0xFF000000u;
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return {};
  std::string out;
  if (bitmap.Save(stream, clsid, nullptr) == Gdiplus::Ok) {
    STATSTG stat{};
    LARGE_INTEGER zero{};
    if (stream->Stat(&stat, STATFLAG_NONAME) == S_OK && stream->Seek(zero, STREAM_SEEK_SET, nullptr) == S_OK) {
      out.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
      ULONG read = 0;
      stream->Read(&out[0], static_cast<ULONG>(out.size()), &read);
      out.resize(read);
    }
  }
  stream->Release();
  return out;
}

// Damages bytes: flips, cuts, drops, repeats and overwrites with values that matter to
// headers (0, 0xFF, 0x7F, 0x80).
inline std::string Damage(std::string s, std::mt19937& r, int edits) {
  for (int k = 0; k < edits && !s.empty(); ++k) {
    const std::size_t at = r() % s.size();
    switch (r() % 7) {
      case 0: s[at] = static_cast<char>(r()); break;
      case 1: s[at] = "\x00\xFF\x7F\x80"[r() % 4]; break;
      case 2: s[at] = static_cast<char>(s[at] ^ (1 << (r() % 8))); break;
      case 3: s.resize(at); break;
      case 4: s.erase(at, 1 + r() % 64); break;
      case 5: s.insert(at, s.substr(at, 1 + r() % 256)); break;
      default:
        for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = '\xFF';
        break;
    }
  }
  return s;
}

}  // namespace FuzzImages
