// Raster pictures decoded from memory through GDI+ and drawn scaled.
#include "golden/TestData.h"
#include "image/Image.h"
#include "image/PngCodec.h"
#include "paint/GdiPlus.h"
#include "paint/DibPainter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace UiEngine;

namespace {

std::vector<unsigned char> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 4x2 picture: left half opaque red, right half half-transparent blue.
PixelImage TwoColours() {
  PixelImage img;
  img.width = 4;
  img.height = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.pixels.push_back(x < 2 ? 0xFFFF0000u : 0x80000080u);  // premultiplied
  return img;
}

std::vector<unsigned char> Encoded(const PixelImage& img, const wchar_t* mime, const wchar_t* name) {
  EnsureGdiPlus();
  CreateDirectoryW(L"C:\\ui-engine-golden", nullptr);
  const std::wstring path = std::wstring(L"C:\\ui-engine-golden\\") + name;
  if (std::wstring(mime) == L"image/png") {
    EXPECT_TRUE(SavePng(path, img));
  } else {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, codecs);
    std::vector<std::uint32_t> pixels = img.pixels;
    Gdiplus::Bitmap bitmap(img.width, img.height, img.width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    for (UINT i = 0; i < count; ++i)
      if (std::wstring(codecs[i].MimeType) == mime) EXPECT_EQ(bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr), Gdiplus::Ok);
  }
  return ReadAll(path);
}

TEST(ImageDecode, PngFromMemoryKeepsSizeColoursAndAlpha) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"two.png");
  ASSERT_GT(png.size(), 8u);
  std::shared_ptr<Image> image = DecodeImage(png.data(), png.size(), L"images/two.png");
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().width, 4);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().height, 2);

  DibSurface surface(8, 4);
  surface.Clear(0xFFFFFFFF);
  GdiTextMeasurer fonts;
  {
    DibPainter p(surface, fonts);
    p.DrawImage(*image, {2, 1, 4, 2}, 1);  // at its own size
  }
  EXPECT_EQ(surface.Pixel(2, 1), 0xFFFF0000u);
  // Half-transparent blue over white.
  const std::uint32_t blended = surface.Pixel(4, 1);
  EXPECT_NEAR((blended >> 16) & 0xFF, 127, 3);
  EXPECT_NEAR(blended & 0xFF, 255, 2);
  EXPECT_EQ(surface.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(6, 1), 0xFFFFFFFFu);
}

TEST(ImageDecode, ScaledRasterFillsTheDestinationWithoutFadingAtItsEdges) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"two-scaled.png");
  std::shared_ptr<Image> image = DecodeImage(png.data(), png.size());
  ASSERT_TRUE(image);
  DibSurface surface(60, 30);
  surface.Clear(0xFFFFFFFF);
  GdiTextMeasurer fonts;
  {
    DibPainter p(surface, fonts);
    p.DrawImage(*image, {10, 5, 40, 20}, 1);
  }
  EXPECT_EQ(surface.Pixel(10, 5), 0xFFFF0000u) << "the corner keeps the picture's colour";
  EXPECT_EQ(surface.Pixel(15, 24), 0xFFFF0000u);
  EXPECT_EQ(surface.Pixel(9, 10), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(50, 10), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(30, 25), 0xFFFFFFFFu);
  const std::uint32_t right = surface.Pixel(45, 15);
  EXPECT_NEAR(right & 0xFF, 255, 3);
  EXPECT_NEAR((right >> 16) & 0xFF, 127, 6);
}

TEST(ImageDecode, JpegFromMemory) {
  PixelImage grey;
  grey.width = grey.height = 16;
  grey.pixels.assign(256, 0xFF808080u);
  const std::vector<unsigned char> jpeg = Encoded(grey, L"image/jpeg", L"grey.jpg");
  ASSERT_GT(jpeg.size(), 3u);
  std::shared_ptr<Image> image = DecodeImage(jpeg.data(), jpeg.size(), L"image/jpeg");
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().width, 16);
}

TEST(ImageDecode, BytesThatAreNoPictureGiveNothing) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"cut.png");
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
    const wchar_t* hint;
  };
  const std::vector<Case> cases = {
      {"empty", {}, L"x.png"},
      {"text with a png name", {'h', 'e', 'l', 'l', 'o'}, L"x.png"},
      {"png signature only", std::vector<unsigned char>(png.begin(), png.begin() + 8), L"x.png"},
      {"truncated png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2), L"x.png"},
      {"jpeg marker only", {0xFF, 0xD8, 0xFF}, L"x.jpg"},
      {"svg hint without svg", {'<', 'p', '>'}, L"x.svg"},
      {"html", {'<', 'h', 't', 'm', 'l', '>'}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), c.hint));
  }
  EXPECT_FALSE(DecodeImage(nullptr, 10));
}

}  // namespace
