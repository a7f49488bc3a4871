#include "image/Image.h"

#include "gdi/GdiPlus.h"
#include "image/RasterSize.h"
#include "image/Svg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <optional>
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

// GlobalAlloc memory until a stream takes it over.
class UniqueGlobalMemory {
 public:
  explicit UniqueGlobalMemory(HGLOBAL h) : h_(h) {}
  ~UniqueGlobalMemory() {
    if (h_) GlobalFree(h_);
  }
  UniqueGlobalMemory(const UniqueGlobalMemory&) = delete;
  UniqueGlobalMemory& operator=(const UniqueGlobalMemory&) = delete;
  HGLOBAL Get() const { return h_; }
  void Release() { h_ = nullptr; }

 private:
  HGLOBAL h_;
};

// A movable global block locked while the holder lives.
class GlobalMemoryLock {
 public:
  explicit GlobalMemoryLock(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
  ~GlobalMemoryLock() {
    if (p_) GlobalUnlock(h_);
  }
  GlobalMemoryLock(const GlobalMemoryLock&) = delete;
  GlobalMemoryLock& operator=(const GlobalMemoryLock&) = delete;
  bool CopyIn(const void* data, std::size_t size) {
    if (!p_) return false;
    std::memcpy(p_, data, size);
    return true;
  }

 private:
  HGLOBAL h_;
  void* p_;
};

// A decoded raster picture held as premultiplied pixels of our own.
class RasterImage : public Image {
 public:
  RasterImage(int w, int h, std::vector<std::uint32_t> pixels) : width_(w), height_(h), pixels_(std::move(pixels)) {}

  SizeF IntrinsicSize() const override { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  void Draw(const DrawTarget& target, const RectF& dest, float opacity) const override {
    if (!target.pixels.data) return;
    const bool integral = dest.x == std::floor(dest.x) && dest.y == std::floor(dest.y) &&
                          std::fabs(dest.x) < kPixelLimit && std::fabs(dest.y) < kPixelLimit;
    if (integral && dest.width == width_ && dest.height == height_) {
      // At its own size: copied pixel for pixel.
      CompositeAt(target.pixels, static_cast<int>(dest.x), static_cast<int>(dest.y), target.clip, opacity);
      return;
    }
    DrawScaled(target, dest, opacity);
  }

 private:
  // Source pixels and weights that make one destination pixel along one axis: weight k
  // belongs to source pixel first + k * step.
  struct Tap {
    int first = 0;
    int step = 1;
    std::vector<float> weights;
  };
  // No destination pixel reads more source pixels than this along an axis: a picture shrunk
  // further is sampled evenly across the filter's width.
  static constexpr int kMaxTaps = 256;

  // A tent filter as wide as one destination pixel in the source (at least one source
  // pixel, at most the whole source): bilinear when enlarging, an average of the covered
  // pixels when shrinking. Indices are clamped, so the picture's edge colours reach the
  // destination's edges.
  static std::vector<Tap> Taps(int destFirst, int destCount, float destStart, float destLength, int sourceLength) {
    std::vector<Tap> taps(destCount);
    const double scale = sourceLength / static_cast<double>(destLength);  // source per destination pixel
    const double radius = std::clamp(scale, 1.0, static_cast<double>(sourceLength));
    for (int i = 0; i < destCount; ++i) {
      // Beyond the source by more than its length, every index clamps to the same edge.
      const double centre =
          std::clamp((destFirst + i + 0.5 - destStart) * scale - 0.5, -2.0 * sourceLength, 3.0 * sourceLength);
      const int lo = static_cast<int>(std::floor(centre - radius)) + 1;
      const int hi = static_cast<int>(std::ceil(centre + radius)) - 1;
      Tap& t = taps[i];
      t.first = lo;
      t.step = hi - lo < kMaxTaps ? 1 : (hi - lo) / kMaxTaps + 1;
      double sum = 0;
      for (int k = lo; k <= hi; k += t.step) {
        const double w = std::max(0.0, 1 - std::fabs(k - centre) / radius);
        t.weights.push_back(static_cast<float>(w));
        sum += w;
      }
      if (sum > 0)
        for (float& w : t.weights) w = static_cast<float>(w / sum);
    }
    return taps;
  }

  // Source row sy filtered across the destination's columns: four floats per column.
  void FilterRow(int sy, const std::vector<Tap>& cols, float* out) const {
    const std::uint32_t* src = pixels_.data() + static_cast<std::size_t>(sy) * width_;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const Tap& t = cols[i];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint32_t p = src[std::clamp(t.first + static_cast<int>(k) * t.step, 0, width_ - 1)];
        const float w = t.weights[k];
        acc[0] += w * (p >> 24);
        acc[1] += w * ((p >> 16) & 0xFF);
        acc[2] += w * ((p >> 8) & 0xFF);
        acc[3] += w * (p & 0xFF);
      }
      std::copy(acc, acc + 4, out + i * 4);
    }
  }

  void DrawScaled(const DrawTarget& target, const RectF& dest, float opacity) const {
    const PixelRect area =
        CoveredPixels(dest, target.clip.Intersect(PixelRect{0, 0, target.pixels.width, target.pixels.height}));
    if (area.IsEmpty()) return;
    const std::vector<Tap> cols = Taps(area.x, area.width, dest.x, dest.width, width_);
    const std::vector<Tap> rows = Taps(area.y, area.height, dest.y, dest.height, height_);
    auto overlap = [](float a0, float a1, int p) {
      return std::max(0.0f, std::min(a1, static_cast<float>(p + 1)) - std::max(a0, static_cast<float>(p)));
    };
    // Each destination row sums the source rows its filter reads, each filtered across first:
    // only the rows in view are read, into two rows of the destination's width.
    const std::size_t rowFloats = static_cast<std::size_t>(area.width) * 4;
    std::vector<float> filtered(rowFloats), sum(rowFloats);
    int filteredRow = -1;
    const float op = std::clamp(opacity, 0.0f, 1.0f);
    for (int j = 0; j < area.height; ++j) {
      const int y = area.y + j;
      const Tap& t = rows[j];
      std::fill(sum.begin(), sum.end(), 0.0f);
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const int sy = std::clamp(t.first + static_cast<int>(k) * t.step, 0, height_ - 1);
        if (sy != filteredRow) FilterRow(sy, cols, filtered.data());
        filteredRow = sy;
        const float w = t.weights[k];
        for (std::size_t n = 0; n < rowFloats; ++n) sum[n] += w * filtered[n];
      }
      std::uint32_t* d = target.pixels.Row(y);
      const float cy = overlap(dest.y, dest.Bottom(), y) * op;
      for (int i = 0; i < area.width; ++i) {
        const int x = area.x + i;
        const float f = cy * overlap(dest.x, dest.Right(), x);
        if (f <= 0) continue;
        const float* acc = sum.data() + static_cast<std::size_t>(i) * 4;
        auto ch = [&](int c) {
          return static_cast<std::uint32_t>(std::clamp(std::lround(acc[c] * f), 0L, 255L));
        };
        const std::uint32_t a = ch(0);
        if (a == 0) continue;
        // Premultiplied channels never exceed alpha.
        const std::uint32_t p = a << 24 | std::min(ch(1), a) << 16 | std::min(ch(2), a) << 8 | std::min(ch(3), a);
        d[x] = Over(p, d[x]);
      }
    }
  }

  void CompositeAt(const PixelBuffer& dst, int ox, int oy, const PixelRect& clip, float opacity) const {
    PixelRect area = PixelRect{ox, oy, width_, height_}.Intersect(clip).Intersect(PixelRect{0, 0, dst.width, dst.height});
    const std::uint32_t f = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256));
    for (int y = area.y; y < area.Bottom(); ++y) {
      std::uint32_t* d = dst.Row(y);
      const std::uint32_t* s = pixels_.data() + static_cast<std::size_t>(y - oy) * width_ - ox;
      for (int x = area.x; x < area.Right(); ++x) {
        d[x] = BlendOver(s[x], f, d[x]);
      }
    }
  }

  int width_, height_;
  std::vector<std::uint32_t> pixels_;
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
  // Refused by the size its header declares, before GDI+ makes any pixels of it.
  const std::optional<RasterSize> declared = ReadRasterSize(data, size);
  if (!declared || !FitsPixelCap(declared->width, declared->height)) return nullptr;
  if (!EnsureGdiPlus() || size > 0x7FFFFFFF) return nullptr;
  UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory.Get()) return nullptr;
  if (!GlobalMemoryLock(memory.Get()).CopyIn(data, size)) return nullptr;
  UniqueStream stream;
  if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Put()))) return nullptr;
  memory.Release();  // the stream frees it
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.Get()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
  if (!FitsPixelCap(w, h)) return nullptr;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  if (!ReadPremultipliedPixels(*decoded, w, h, pixels.data())) return nullptr;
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
