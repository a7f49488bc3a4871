/*
 * Saves premultiplied pixels as PNG and loads pictures back into the same form through GDI+.
 * Saving converts a copy to straight alpha and passes it to the encoder found by MIME type. Both
 * directions call EnsureGdiPlus first and check FitsPixelCap before sizing their pixel vectors.
 */
#include "image/PngCodec.h"

#include "gdi/GdiPlus.h"
#include "image/RasterSize.h"

#include <memory>

namespace UiEngine {
namespace {

bool PngEncoder(CLSID& out) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  // Sized in bytes, not count entries: the strings the entries point to lie in the same block.
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && std::wstring(codecs[i].MimeType) == L"image/png") {
      out = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// Divides by alpha, rounding to nearest: alpha 128 with channel 64 gives (16320 + 64) / 128 = 128.
// The cap holds a channel larger than its alpha to 255.
std::uint32_t Unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto ch = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}

}  // namespace

bool SavePng(const std::wstring& path, const std::uint32_t* pixels, int width, int height) {
  if (!EnsureGdiPlus() || !pixels || !FitsPixelCap(width, height)) return false;
  CLSID png;
  if (!PngEncoder(png)) return false;
  std::vector<std::uint32_t> straight(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < straight.size(); ++i) straight[i] = Unpremultiply(pixels[i]);
  // The bitmap uses this memory without copying it, so straight must outlive it.
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppARGB,
                         reinterpret_cast<BYTE*>(straight.data()));
  return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

bool SavePng(const std::wstring& path, const PixelImage& image) {
  return SavePng(path, image.pixels.data(), image.width, image.height);
}

bool LoadPng(const std::wstring& path, PixelImage& out) {
  if (!EnsureGdiPlus()) return false;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return false;
  int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  if (!FitsPixelCap(w, h)) return false;
  // Failures above leave out unchanged; a failed read below leaves it already resized.
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  return ReadPremultipliedPixels(*bitmap, w, h, out.pixels.data());
}

}  // namespace UiEngine
