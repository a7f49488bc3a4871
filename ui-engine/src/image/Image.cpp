#include "image/Image.h"

#include "image/Svg.h"
#include "paint/GdiPlus.h"
#include "paint/GdiPlusPainter.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>

namespace UiEngine {
namespace {

// An owned COM stream.
class UniqueStream {
 public:
  UniqueStream() = default;
  ~UniqueStream() {
    if (p_) p_->Release();
  }
  UniqueStream(const UniqueStream&) = delete;
  UniqueStream& operator=(const UniqueStream&) = delete;
  IStream** Put() { return &p_; }
  IStream* Get() const { return p_; }

 private:
  IStream* p_ = nullptr;
};

// A decoded raster picture held as premultiplied pixels of our own.
class RasterImage : public Image {
 public:
  RasterImage(int w, int h, std::vector<std::uint32_t> pixels) : width_(w), height_(h), pixels_(std::move(pixels)) {
    bitmap_ = std::make_unique<Gdiplus::Bitmap>(width_, height_, width_ * 4, PixelFormat32bppPARGB,
                                                reinterpret_cast<BYTE*>(pixels_.data()));
  }

  SizeF IntrinsicSize() const override { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  void Draw(const DrawTarget& target, const RectF& dest, float opacity) const override {
    if (!target.pixels.data) return;
    const bool integral = dest.x == std::floor(dest.x) && dest.y == std::floor(dest.y);
    if (integral && dest.width == width_ && dest.height == height_) {
      // At its own size: copied pixel for pixel.
      CompositeAt(target.pixels, static_cast<int>(dest.x), static_cast<int>(dest.y), target.clip, opacity);
      return;
    }
    if (!target.graphics) return;
    Gdiplus::ImageAttributes attributes;
    // Edge pixels repeat outwards instead of fading into transparency while scaling.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (opacity < 1) {
      Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0},
                                 {0, 0, 0, 0, 1}}};
      attributes.SetColorMatrix(&m);
    }
    target.graphics->DrawImage(bitmap_.get(), Gdiplus::RectF(dest.x, dest.y, dest.width, dest.height), 0, 0,
                               static_cast<Gdiplus::REAL>(width_), static_cast<Gdiplus::REAL>(height_),
                               Gdiplus::UnitPixel, &attributes);
  }

 private:
  void CompositeAt(const PixelBuffer& dst, int ox, int oy, const PixelRect& clip, float opacity) const {
    OwnedPixels src;
    PixelRect area = PixelRect{ox, oy, width_, height_}.Intersect(clip).Intersect(PixelRect{0, 0, dst.width, dst.height});
    const std::uint32_t f = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256));
    for (int y = area.y; y < area.Bottom(); ++y) {
      std::uint32_t* d = dst.Row(y);
      const std::uint32_t* s = pixels_.data() + static_cast<std::size_t>(y - oy) * width_ - ox;
      for (int x = area.x; x < area.Right(); ++x) {
        std::uint32_t p = s[x];
        if (f < 256) {
          std::uint32_t rb = ((p & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
          std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
          p = rb | ag;
        }
        const std::uint32_t a = p >> 24;
        if (a == 255) {
          d[x] = p;
        } else if (a) {
          const std::uint32_t inv = 256 - (a + (a >> 7));
          std::uint32_t rb = ((d[x] & 0x00FF00FFu) * inv >> 8) & 0x00FF00FFu;
          std::uint32_t ag = (((d[x] >> 8) & 0x00FF00FFu) * inv) & 0xFF00FF00u;
          d[x] = p + (rb | ag);
        }
      }
    }
  }

  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

class SvgImage : public Image {
 public:
  explicit SvgImage(std::unique_ptr<Svg::Document> doc) : doc_(std::move(doc)) {}
  SizeF IntrinsicSize() const override { return {doc_->width, doc_->height}; }
  void Draw(const DrawTarget& target, const RectF& dest, float opacity) const override {
    Svg::Render(*doc_, target, dest, opacity);
  }

 private:
  std::unique_ptr<Svg::Document> doc_;
};

std::shared_ptr<Image> DecodeRaster(const void* data, std::size_t size) {
  if (!EnsureGdiPlus() || size > 0x7FFFFFFF) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  if (void* p = GlobalLock(memory)) {
    std::memcpy(p, data, size);
    GlobalUnlock(memory);
  }
  UniqueStream stream;
  // The stream owns the memory from here on.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.Put()))) {
    GlobalFree(memory);
    return nullptr;
  }
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.Get()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 64LL * 1024 * 1024) return nullptr;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  Gdiplus::BitmapData bits{};
  bits.Width = w;
  bits.Height = h;
  bits.Stride = w * 4;
  bits.PixelFormat = PixelFormat32bppPARGB;
  bits.Scan0 = pixels.data();
  Gdiplus::Rect rect(0, 0, w, h);
  if (decoded->LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                        PixelFormat32bppPARGB, &bits) != Gdiplus::Ok)
    return nullptr;
  decoded->UnlockBits(&bits);
  return std::make_shared<RasterImage>(w, h, std::move(pixels));
}

bool LooksLikeSvg(const unsigned char* p, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(p), std::min<std::size_t>(size, 4096));
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return i < s.size() && s[i] == '<' && s.find("<svg") != std::string_view::npos;
}

bool HintSaysSvg(std::wstring_view hint) {
  std::wstring h(hint);
  for (wchar_t& c : h) c = static_cast<wchar_t>(std::towlower(c));
  return h.find(L"svg") != std::wstring::npos;
}

}  // namespace

std::shared_ptr<Image> DecodeImage(const void* data, std::size_t size, std::wstring_view typeHint) {
  if (!data || size == 0) return nullptr;
  const auto* p = static_cast<const unsigned char*>(data);
  const bool png = size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0;
  const bool jpeg = size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
  const bool gif = size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0);
  const bool bmp = size >= 14 && p[0] == 'B' && p[1] == 'M';
  if (png || jpeg || gif || bmp) return DecodeRaster(data, size);
  if (LooksLikeSvg(p, size) || HintSaysSvg(typeHint)) {
    std::unique_ptr<Svg::Document> doc = Svg::Parse(std::string_view(reinterpret_cast<const char*>(p), size));
    if (doc) return std::make_shared<SvgImage>(std::move(doc));
  }
  return nullptr;
}

}  // namespace UiEngine
