// Random and damaged pictures of every format the engine reads (PNG of each colour type and
// depth, interlaced or not; BMP of each depth, bottom-up and top-down, with run-length data;
// GIF and JPEG from GDI+'s encoders; our SVG subset), headers declaring any size, each decoded
// and drawn scaled into a small surface at sizes from far below a pixel to far beyond the
// surface. Each variant ends in time and within its memory; an undamaged picture decodes to
// the size it declares, and a damaged one decodes to nothing or to a picture within the cap.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "FuzzImages.h"
#include "FuzzSupport.h"
#include "image/Image.h"
#include "image/RasterSize.h"
#include "paint/DibPainter.h"
#include "paint/DibSurface.h"

namespace {

using namespace UiEngine;

// A side a header may declare: mostly small, now and then at, just past or far past the cap.
std::uint32_t Side(std::mt19937& r) {
  switch (r() % 12) {
    case 0: return 4096;
    case 1: return 4097;
    case 2: return 1u << (r() % 32);
    case 3: return static_cast<std::uint32_t>(r());
    case 4: return 0;
    default: return 1 + r() % 64;
  }
}

struct Picture {
  std::string bytes;
  const wchar_t* hint = L"";
  std::uint32_t width = 0, height = 0;  // as declared, when known
  bool valid = false;                   // undamaged, and within the cap
};

Picture MakePicture(std::mt19937& r, std::size_t svgBytes) {
  Picture p;
  bool complete = true;
  switch (r() % 6) {
    case 0: case 1: {
      static const int types[] = {0, 2, 3, 4, 6};
      static const int depths[][5] = {{1, 2, 4, 8, 16}, {8, 16, 8, 16, 8}, {1, 2, 4, 8, 8}, {8, 16, 8, 16, 8}, {8, 16, 8, 16, 8}};
      const int t = static_cast<int>(r() % 5);
      p.width = Side(r);
      p.height = Side(r);
      p.bytes = FuzzImages::Png(p.width, p.height, types[t], depths[t][r() % 5], r() % 3 == 0, r, 1 << 18, &complete);
      p.hint = L"image/png";
      break;
    }
    case 2: {
      static const int depths[] = {1, 4, 8, 24, 32};
      const int bpp = depths[r() % 5];
      const int compression = bpp == 8 && r() % 2 ? 1 : bpp == 4 && r() % 2 ? 2 : 0;
      const std::uint32_t w = Side(r), h = Side(r);
      const bool topDown = compression == 0 && r() % 2;
      p.bytes = FuzzImages::Bmp(static_cast<std::int32_t>(w), topDown ? -static_cast<std::int32_t>(h) : static_cast<std::int32_t>(h),
                                bpp, compression, r, compression ? FuzzImages::RunLengths(r, 1 + r() % 4000) : std::string(),
                                1 << 18, &complete);
      p.width = w;
      p.height = h;
      p.hint = L"x.bmp";
      // Run-length data is random: only its header is valid.
      complete = complete && compression == 0 && static_cast<std::int32_t>(w) > 0 && static_cast<std::int32_t>(h) > 0;
      break;
    }
    case 3: {
      // The frame may lie beyond the screen, or be larger: the picture is the larger of both.
      const std::uint16_t w = static_cast<std::uint16_t>(1 + r() % 80), h = static_cast<std::uint16_t>(1 + r() % 80);
      const bool inside = r() % 2;
      const std::uint16_t fx = inside ? 0 : static_cast<std::uint16_t>(r() % 100), fy = inside ? 0 : static_cast<std::uint16_t>(r() % 100);
      const std::uint16_t fw = inside ? w : static_cast<std::uint16_t>(1 + r() % 80), fh = inside ? h : static_cast<std::uint16_t>(1 + r() % 80);
      p.bytes = FuzzImages::Gif(w, h, fx, fy, fw, fh, r);
      p.width = std::max<std::uint32_t>(w, fw);
      p.height = std::max<std::uint32_t>(h, fh);
      p.hint = L"image/gif";
      complete = inside;
      break;
    }
    case 4:
      p.width = 1 + r() % 80;
      p.height = 1 + r() % 80;
      p.bytes = FuzzImages::Encoded(L"image/jpeg", static_cast<int>(p.width), static_cast<int>(p.height), r);
      p.hint = L"image/jpeg";
      break;
    default:
      p.bytes = FuzzImages::Svg(r, svgBytes);
      p.hint = L"image/svg+xml";
      return p;
  }
  p.valid = complete && FitsPixelCap(p.width, p.height);
  return p;
}

// Where a picture is drawn: its own size, fractions of a pixel, far beyond the surface.
RectF Destination(std::mt19937& r, const Image& image) {
  const SizeF own = image.IntrinsicSize();
  auto extreme = [&] {
    static const float sizes[] = {1e-30f, 1e-6f, 0.3f, 0.5f, 1, 1.5f, 3, 17, 64, 100, 1000, 65536, 1e9f, 3e38f};
    return sizes[r() % (sizeof(sizes) / sizeof(sizes[0]))];
  };
  switch (r() % 5) {
    case 0: return {0, 0, own.width, own.height};
    case 1: return {static_cast<float>(r() % 80) - 20, static_cast<float>(r() % 60) - 20, own.width, own.height};
    case 2: return {static_cast<float>(r() % 1000) / 7 - 40, static_cast<float>(r() % 1000) / 9 - 40, extreme(), extreme()};
    case 3: return {-extreme(), -extreme(), 2 * extreme(), 2 * extreme()};
    default: return {0.25f, 0.75f, static_cast<float>(1 + r() % 120), static_cast<float>(1 + r() % 90)};
  }
}

TEST(FuzzImage, RandomAndDamagedPicturesDecodeWithinTheCapAndDrawScaled) {
  const int count = 700;
  DibSurface surface(96, 72);
  GdiTextMeasurer fonts;
  Fuzz::Run("images", 4000, count, {2, 160}, [&](std::mt19937& r, Fuzz::Variant& v) {
    Picture picture = MakePicture(r, Fuzz::Growing(r, v.index(), count, 64, 40000));
    const bool damaged = r() % 2 == 0;
    if (damaged) {
      picture.bytes = FuzzImages::Damage(picture.bytes, r, 1 + static_cast<int>(r() % 12));
      if (picture.hint == std::wstring(L"image/png") && r() % 2) FuzzImages::FixPngChecksums(picture.bytes);
      picture.valid = false;
    }
    v.Input("picture", picture.bytes);
    const wchar_t* hints[] = {picture.hint, L"", L"image/svg+xml", L"app://base/x.png#svg"};
    const std::shared_ptr<Image> image = DecodeImage(picture.bytes.data(), picture.bytes.size(), hints[r() % 4]);
    if (picture.valid) {
      ASSERT_TRUE(image) << "an undamaged picture within the cap: " << Fuzz::Narrow(picture.hint) << " " << picture.width << " x "
                         << picture.height;
      EXPECT_EQ(image->IntrinsicSize().width, static_cast<float>(picture.width));
      EXPECT_EQ(image->IntrinsicSize().height, static_cast<float>(picture.height));
    }
    if (!image) return;
    const SizeF own = image->IntrinsicSize();
    EXPECT_TRUE(std::isfinite(own.width) && std::isfinite(own.height) && own.width >= 0 && own.height >= 0);
    if (picture.hint != std::wstring(L"image/svg+xml")) EXPECT_TRUE(FitsPixelCap(static_cast<std::uint64_t>(own.width), static_cast<std::uint64_t>(own.height)));
    surface.Clear(0xFFFFFFFF);
    DibPainter painter(surface, fonts);
    for (int i = 0; i < 4; ++i) {
      painter.Save();
      if (r() % 2) painter.ClipRect({static_cast<float>(r() % 50), static_cast<float>(r() % 40), static_cast<float>(r() % 96), static_cast<float>(r() % 72)});
      painter.DrawImage(*image, Destination(r, *image), static_cast<float>(r() % 5) / 4);
      painter.Restore();
    }
  });
}

}  // namespace
