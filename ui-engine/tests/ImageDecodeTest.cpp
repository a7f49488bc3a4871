// Raster pictures decoded from memory through GDI+ and drawn scaled.
#include "PeakMemory.h"
#include "gdi/GdiPlus.h"
#include "golden/TestData.h"
#include "image/Image.h"
#include "image/PngCodec.h"
#include "image/RasterSize.h"
#include "paint/DibPainter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace UiEngine;
using PeakMemory::NewPeakMb;

namespace {

// A path that can't be opened gives an empty vector, because the stream iterators meet the end at
// once. Callers therefore notice a missing file only by its size.
std::vector<unsigned char> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 4x2 picture: left half opaque red, right half half-transparent blue.
PixelImage TwoColours() {
  PixelImage img;
  img.width = 4;
  img.height = 2;
  // Rows go in from the top, so pixel (x, y) lands at y * 4 + x. In the right half, alpha 128
  // scales a full blue of 255 down to 128, which is why the stored value is 0x80000080.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.pixels.push_back(x < 2 ? 0xFFFF0000u : 0x80000080u);  // premultiplied
  return img;
}

// The picture takes a trip through a real file: SavePng writes PNG, the GDI+ encoder whose MIME
// type matches writes the rest, and ReadAll brings the bytes back. Each caller passes its own file
// name, so one test doesn't read the picture of another.
std::vector<unsigned char> Encoded(const PixelImage& img, const wchar_t* mime, const wchar_t* name) {
  EnsureGdiPlus();
  // The result is ignored because the call also fails when the folder is already there, which is
  // the usual case after the first run.
  CreateDirectoryW(L"C:\\ui-engine-golden", nullptr);
  const std::wstring path = std::wstring(L"C:\\ui-engine-golden\\") + name;
  if (std::wstring(mime) == L"image/png") {
    EXPECT_TRUE(SavePng(path, img));
  } else {
    UINT count = 0, bytes = 0;
    // GDI+ wants a block of the size it reports, not count * sizeof(ImageCodecInfo): the strings
    // the entries point to, MimeType among them, lie in the same block. The buffer must outlive
    // every use of codecs.
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, codecs);
    // A bitmap built on caller memory reads it in place and takes a non-const pointer. This copy
    // supplies one, and as it is declared before the bitmap it is also destroyed after it.
    std::vector<std::uint32_t> pixels = img.pixels;
    Gdiplus::Bitmap bitmap(img.width, img.height, img.width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    for (UINT i = 0; i < count; ++i) {
      if (std::wstring(codecs[i].MimeType) == mime) {
        EXPECT_EQ(bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr), Gdiplus::Ok);
      }
    }
  }
  return ReadAll(path);
}

// The bytes GDI+ writes for a bitmap of its own in the given format.
std::vector<unsigned char> EncodedBy(Gdiplus::Bitmap& bitmap, const wchar_t* mime) {
  EnsureGdiPlus();
  UINT count = 0, bytes = 0;
  Gdiplus::GetImageEncodersSize(&count, &bytes);
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, bytes, codecs);
  // TRUE in the call below ties the memory to the stream, so the last Release frees it. The bytes
  // have to be copied out before that.
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(codecs[i].MimeType) == mime) {
      EXPECT_EQ(bitmap.Save(stream, &codecs[i].Clsid, nullptr), Gdiplus::Ok);
    }
  }
  HGLOBAL memory = nullptr;
  STATSTG stat{};
  std::vector<unsigned char> out;
  // The memory block can be larger than what was written to it, so the length comes from Stat.
  // With no encoder for the MIME type nothing is saved, and the result is empty.
  if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    out.resize(stat.cbSize.LowPart);
    std::memcpy(out.data(), GlobalLock(memory), out.size());
    GlobalUnlock(memory);
  }
  stream->Release();
  return out;
}

// Only the size and the pixel format matter to callers of this form; the pixels stay as GDI+
// creates them. GDI+ has to be started before the bitmap is constructed, hence the call here as
// well as in the other overload.
std::vector<unsigned char> EncodedBy(int width, int height, Gdiplus::PixelFormat format, const wchar_t* mime) {
  EnsureGdiPlus();
  Gdiplus::Bitmap bitmap(width, height, format);
  return EncodedBy(bitmap, mime);
}

// Writes the low byte first, as BMP and GIF store numbers: 300 (0x012C) becomes 2C 01. There is no
// range check, so at + 1 must lie inside v.
void Put16(std::vector<unsigned char>& v, std::size_t at, unsigned x) {
  v[at] = x & 0xFF;
  v[at + 1] = (x >> 8) & 0xFF;
}
// The low half goes first, so 0x80000000 is stored as 00 00 00 80. Negative numbers arrive cast to
// unsigned and keep their two's complement bits.
void Put32(std::vector<unsigned char>& v, std::size_t at, std::uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}

enum class BmpForm { Rgb24, Mono, Rle8, Rle4 };

// A BMP with a palette of red (index 0) and blue. Rgb24 rows come from rowColour (0xRRGGBB per
// row), Mono rows are all index 0; the run-length forms end at once, as a file may, leaving
// every pixel to the decoder.
std::vector<unsigned char> Bmp(int width, int height, BmpForm form,
                               const std::function<std::uint32_t(int)>& rowColour = {}) {
  const int bits = form == BmpForm::Rgb24 ? 24 : form == BmpForm::Mono ? 1 : form == BmpForm::Rle8 ? 8 : 4;
  const unsigned compression = form == BmpForm::Rle8 ? 1 : form == BmpForm::Rle4 ? 2 : 0;
  const std::size_t colours = bits == 24 ? 0 : 2;
  // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits: (120 + 31) /
  // 32 is 4 words, or 16 bytes, for 15 bytes of colour.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // A run-length file carries two bytes of data whatever size it declares, so one of 8192 x 2049
  // is just 64 bytes long: 62 up to the data and 2 for the end code.
  const std::size_t data = compression ? 2 : stride * static_cast<std::size_t>(height);
  const std::size_t offset = 14 + 40 + 4 * colours;
  std::vector<unsigned char> f(offset + data, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, static_cast<std::uint32_t>(offset));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  // A positive height means rows stored from the bottom up. Tests overwrite this field at 22 to
  // get a top-down picture or an impossible height.
  Put32(f, 22, static_cast<std::uint32_t>(height));
  Put16(f, 26, 1);
  Put16(f, 28, bits);
  Put32(f, 30, compression);
  Put32(f, 34, static_cast<std::uint32_t>(data));
  Put32(f, 46, static_cast<std::uint32_t>(colours));
  if (colours) {
    f[54 + 2] = 255;  // red, as blue-green-red-zero
    f[58 + 0] = 255;  // blue
  }
  if (compression) f[offset + 1] = 1;  // end of bitmap
  // An empty rowColour tests false here, and calling it would throw. Without one the rows keep the
  // zeros the vector was made with, which is black.
  if (form == BmpForm::Rgb24 && rowColour) {
    for (int y = 0; y < height; ++y) {
      const std::uint32_t rgb = rowColour(y);
      // Row 0 of the callback is the top of the picture and therefore the last row stored: with a
      // height of 3, y = 0 goes to stored row 2 and y = 2 to stored row 0.
      unsigned char* row = f.data() + offset + static_cast<std::size_t>(height - 1 - y) * stride;  // bottom-up
      for (int x = 0; x < width; ++x) {
        row[x * 3] = rgb & 0xFF;
        row[x * 3 + 1] = (rgb >> 8) & 0xFF;
        row[x * 3 + 2] = (rgb >> 16) & 0xFF;
      }
    }
  }
  return f;
}

// A GIF of one red pixel in the given frame, on a screen of the given size.
std::vector<unsigned char> Gif(int screenWidth, int screenHeight, int frameWidth = 1, int frameHeight = 1) {
  std::vector<unsigned char> g = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
                                  0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  // The screen size at 6 and 8 and the frame size at 24 and 26 are set independently, so that a
  // test can make the two disagree.
  Put16(g, 6, screenWidth);
  Put16(g, 8, screenHeight);
  Put16(g, 24, frameWidth);
  Put16(g, 26, frameHeight);
  return g;
}

// A JPEG whose frame header declares width x height, with the scan of a 16 x 16 grey picture:
// the decoder fills the rest.
std::vector<unsigned char> JpegDeclaring(int width, int height) {
  std::vector<unsigned char> j = EncodedBy(16, 16, PixelFormat24bppRGB, L"image/jpeg");
  // Walks the segments that follow the two-byte start marker. The bound at + 9 keeps the writes up
  // to at + 8 inside the data, and a byte other than 0xFF where a marker belongs ends the walk.
  for (std::size_t at = 2; at + 9 < j.size() && j[at] == 0xFF;) {
    if (j[at + 1] == 0xC0) {
      // JPEG stores the height before the width, both high byte first: 300 becomes 01 2C. Only
      // these four bytes change, so the scan still holds the small picture.
      j[at + 5] = static_cast<unsigned char>(height >> 8);
      j[at + 6] = static_cast<unsigned char>(height & 0xFF);
      j[at + 7] = static_cast<unsigned char>(width >> 8);
      j[at + 8] = static_cast<unsigned char>(width & 0xFF);
      return j;
    }
    // The stored length counts its own two bytes but not the marker's two. A segment of length 67
    // therefore puts the next marker 69 bytes further on.
    at += 2 + (j[at + 2] << 8 | j[at + 3]);
  }
  ADD_FAILURE() << "no frame header in GDI+'s JPEG";
  return j;
}

// The picture drawn into dest of a white surface of the given size.
std::unique_ptr<DibSurface> DrawnOnWhite(const Image& image, int width, int height, const RectF& dest) {
  auto surface = std::make_unique<DibSurface>(width, height);
  // Opaque white is the reference for the tests: a pixel that still reads 0xFFFFFFFF shows no
  // trace of the picture, and half-transparent colours have a known ground to blend with.
  surface->Clear(0xFFFFFFFF);
  GdiTextMeasurer fonts;
  DibPainter p(*surface, fonts);
  p.DrawImage(image, dest, 1);
  return surface;
}

// Most inputs are well-formed files with one field or marker altered, so a wrong answer points to
// the handling of that one detail. Each header that can be read is then read again from its
// prefixes.
TEST(RasterSize, HeadersGiveTheSizeTheyDeclare) {
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
    std::optional<RasterSize> size;
  };
  std::vector<unsigned char> topDown = Bmp(5, 3, BmpForm::Rgb24);
  // Stored as 0xFFFFFFFD. The sign gives only the row order, so the expected height is 3.
  Put32(topDown, 22, static_cast<std::uint32_t>(-3));
  std::vector<unsigned char> core(26, 0);
  core[0] = 'B';
  core[1] = 'M';
  // A header size of 12 selects the old layout, in which width and height are 16-bit numbers at 18
  // and 20. The 26 bytes are the 14 of the file header and these 12.
  Put32(core, 14, 12);
  Put16(core, 18, 7);
  Put16(core, 20, 2);
  std::vector<unsigned char> progressive = JpegDeclaring(300, 200);
  for (std::size_t i = 2; i + 1 < progressive.size(); ++i)
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xC0) progressive[i + 1] = 0xC2;
  std::vector<unsigned char> noHeight = JpegDeclaring(300, 0);
  std::vector<unsigned char> notIhdr = EncodedBy(4, 2, PixelFormat32bppARGB, L"image/png");
  // Byte 12 is the first letter of the first chunk's type, after the 8-byte signature and the
  // chunk's 4-byte length. Changing its case makes it a different chunk.
  notIhdr[12] = 'i';
  std::vector<unsigned char> minHeight = Bmp(5, 3, BmpForm::Rgb24);
  // Read as signed this is -2^31, whose magnitude doesn't fit in a signed 32-bit number, so no
  // height can be given.
  Put32(minHeight, 22, 0x80000000u);
  std::vector<unsigned char> gifExtension = Gif(16, 16, 20, 30);
  const unsigned char control[] = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};  // a graphic control block first
  // The frame's block starts at 19; the insertion moves it to 27, so the reader has to step over
  // the extension to find the frame size.
  gifExtension.insert(gifExtension.begin() + 19, control, control + sizeof control);
  // Reading a size is separate from accepting it: 30000 x 30000 is reported here although it is
  // far over the pixel cap. For GIFs the expected size covers both the screen and the frame.
  const std::vector<Case> cases = {
      {"png", EncodedBy(4, 2, PixelFormat32bppARGB, L"image/png"), RasterSize{4, 2}},
      {"jpeg after its tables", EncodedBy(16, 9, PixelFormat24bppRGB, L"image/jpeg"), RasterSize{16, 9}},
      {"progressive jpeg", progressive, RasterSize{300, 200}},
      {"gif by GDI+", EncodedBy(16, 9, PixelFormat8bppIndexed, L"image/gif"), RasterSize{16, 9}},
      {"gif frame wider and taller than its screen", Gif(16, 16, 20, 30), RasterSize{20, 30}},
      {"gif screen larger than its frame", Gif(8192, 2049), RasterSize{8192, 2049}},
      {"gif frame after an extension", gifExtension, RasterSize{20, 30}},
      {"bmp", Bmp(5, 3, BmpForm::Rgb24), RasterSize{5, 3}},
      {"bmp top-down", topDown, RasterSize{5, 3}},
      {"bmp with the old core header", core, RasterSize{7, 2}},
      {"run-length bmp", Bmp(8192, 2049, BmpForm::Rle8), RasterSize{8192, 2049}},
      {"run-length bmp of 4 bits", Bmp(30000, 30000, BmpForm::Rle4), RasterSize{30000, 30000}},
      {"jpeg whose height a later marker gives", noHeight, std::nullopt},
      {"png whose first chunk is no IHDR", notIhdr, std::nullopt},
      {"bmp of the lowest height", minHeight, std::nullopt},
      {"bmp of no width", Bmp(0, 3, BmpForm::Rgb24), std::nullopt},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<RasterSize> read = ReadRasterSize(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(read.has_value(), c.size.has_value());
    if (!read) continue;
    EXPECT_EQ(read->width, c.size->width);
    EXPECT_EQ(read->height, c.size->height);
    // Cut anywhere, a header gives nothing or the same size.
    for (std::size_t n = 0; n < c.bytes.size() && n < 2048; ++n) {
      // The lengths start at 0 and stop below 2048, which bounds the work for large files. Finding
      // no size in a prefix is fine; finding a different one is not.
      const std::optional<RasterSize> cut = ReadRasterSize(c.bytes.data(), n);
      if (!cut) continue;
      EXPECT_EQ(cut->width, c.size->width) << "cut at " << n;
      EXPECT_EQ(cut->height, c.size->height) << "cut at " << n;
    }
  }
}

TEST(RasterSize, TheCapCountsPixelsWithoutWrapping) {
  EXPECT_TRUE(FitsPixelCap(4096, 4096));
  EXPECT_TRUE(FitsPixelCap(1, 4096 * 4096));
  // The cap is 4096 * 4096 = 16,777,216 pixels. One more column makes 16,781,312, and the line
  // after this goes over by a single pixel.
  EXPECT_FALSE(FitsPixelCap(4097, 4096));
  EXPECT_FALSE(FitsPixelCap(1, 4096 * 4096 + 1));
  EXPECT_FALSE(FitsPixelCap(65536, 65537)) << "65536 pixels once the product wraps in 32 bits";
  // Cut to 32 bits this width would be 0, so the arguments must keep their full range too, not
  // just the product. A real 0 is refused as well, as the next line checks.
  EXPECT_FALSE(FitsPixelCap(0x100000000ull, 1));
  EXPECT_FALSE(FitsPixelCap(0, 5));
}

// GDI+ makes every pixel a header declares as it decodes: over the cap, nothing is decoded.
TEST(ImageDecode, PicturesOverThePixelCapAreRefusedBeforeTheirPixelsAreMade) {
  // 8192 x 2049 is 16,785,408 pixels, just over 4096 x 4096; each of these decodes in GDI+.
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  const std::vector<Case> cases = {
      {"png", EncodedBy(8192, 2049, PixelFormat1bppIndexed, L"image/png")},
      {"jpeg", JpegDeclaring(8192, 2049)},
      {"gif", Gif(8192, 2049)},
      {"bmp", Bmp(8192, 2049, BmpForm::Mono)},
      {"run-length bmp", Bmp(8192, 2049, BmpForm::Rle8)},
      {"run-length bmp of 4 bits", Bmp(8192, 2049, BmpForm::Rle4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Empty bytes would also be refused, and the case would pass without ever testing the cap.
    ASSERT_FALSE(c.bytes.empty());
    std::shared_ptr<Image> image;
    const double peak = NewPeakMb([&] { image = DecodeImage(c.bytes.data(), c.bytes.size()); });
    EXPECT_FALSE(image);
    // At four bytes a pixel, 8192 x 2049 would take about 64 MB, so a limit of 16 tells a refusal
    // from the header apart from a decode that is thrown away.
    EXPECT_LT(peak, 16) << "MB taken while refusing it";
  }
  // At the cap a picture decodes.
  const std::vector<unsigned char> atCap = Bmp(4096, 4096, BmpForm::Rle8);
  std::shared_ptr<Image> image = DecodeImage(atCap.data(), atCap.size());
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().width, 4096);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().height, 4096);
}

TEST(ImageDecode, PngFromMemoryKeepsSizeColoursAndAlpha) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"two.png");
  ASSERT_GT(png.size(), 8u);
  std::shared_ptr<Image> image = DecodeImage(png.data(), png.size(), L"images/two.png");
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().width, 4);
  EXPECT_FLOAT_EQ(image->IntrinsicSize().height, 2);

  // The picture covers x 2 to 5 and y 1 to 2: red in columns 2 and 3, blue in 4 and 5. Columns 1
  // and 6 are its neighbours and must stay white.
  const auto drawn = DrawnOnWhite(*image, 8, 4, {2, 1, 4, 2});  // at its own size
  const DibSurface& surface = *drawn;
  EXPECT_EQ(surface.Pixel(2, 1), 0xFFFF0000u);
  // Half-transparent blue over white.
  const std::uint32_t blended = surface.Pixel(4, 1);
  // White shows through by 127 of 255: red is 0 + 127, and blue is the premultiplied 128 + 127 =
  // 255.
  EXPECT_NEAR((blended >> 16) & 0xFF, 127, 3);
  EXPECT_NEAR(blended & 0xFF, 255, 2);
  EXPECT_EQ(surface.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(6, 1), 0xFFFFFFFFu);
}

TEST(ImageDecode, ScaledRasterFillsTheDestinationWithoutFadingAtItsEdges) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"two-scaled.png");
  std::shared_ptr<Image> image = DecodeImage(png.data(), png.size());
  ASSERT_TRUE(image);
  // Ten times the size: the picture covers x 10 to 49 and y 5 to 24, with the change of colour at
  // x = 30. The white pixels checked lie just beyond the left, right and bottom edges.
  const auto drawn = DrawnOnWhite(*image, 60, 30, {10, 5, 40, 20});
  const DibSurface& surface = *drawn;
  EXPECT_EQ(surface.Pixel(10, 5), 0xFFFF0000u) << "the corner keeps the picture's colour";
  EXPECT_EQ(surface.Pixel(15, 24), 0xFFFF0000u);
  EXPECT_EQ(surface.Pixel(9, 10), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(50, 10), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(30, 25), 0xFFFFFFFFu);
  const std::uint32_t right = surface.Pixel(45, 15);
  EXPECT_NEAR(right & 0xFF, 255, 3);
  EXPECT_NEAR((right >> 16) & 0xFF, 127, 6);
}

// A picture as tall as 2^20 rows drawn 1024 wide: its filtered rows would once have taken
// 2^32 floats, which wraps to none in a 32-bit process.
TEST(ImageDecode, TallPictureDrawnWideIsFilteredWithoutItsBufferSizeWrapping) {
  // At four bytes a row the file holds 4 MB of pixels, and 2^20 pixels is well under the cap.
  // Filtering every row to 1024 columns of four channels would be 2^20 * 2^10 * 2^2 = 2^32 floats.
  const std::vector<unsigned char> bmp =
      Bmp(1, 1 << 20, BmpForm::Rgb24, [](int y) { return y < (1 << 19) ? 0xFF0000u : 0x0000FFu; });
  std::shared_ptr<Image> image = DecodeImage(bmp.data(), bmp.size());
  ASSERT_TRUE(image);
  const auto drawn = DrawnOnWhite(*image, 1024, 2, {0, 0, 1024, 2});
  const DibSurface& surface = *drawn;
  for (int x : {0, 500, 1023}) {
    SCOPED_TRACE(x);
    const std::uint32_t top = surface.Pixel(x, 0), bottom = surface.Pixel(x, 1);
    // Each drawn row stands for 2^19 source rows. The loose limits leave room for the filter to
    // mix in a little of the other half.
    EXPECT_GT((top >> 16) & 0xFF, 200u) << "the red upper half";
    EXPECT_LT(top & 0xFF, 60u);
    EXPECT_GT(bottom & 0xFF, 200u) << "the blue lower half";
    EXPECT_LT((bottom >> 16) & 0xFF, 60u);
  }
}

// Drawn at its size only four rows of a long picture are in view: the draw reads the source
// rows those need, not all 16,384.
TEST(ImageDecode, OnlyTheRowsInViewAreFiltered) {
  // Only the first eight rows are red. Green in the drawn pixels would mean that rows from further
  // down were read.
  const std::vector<unsigned char> bmp =
      Bmp(64, 16384, BmpForm::Rgb24, [](int y) { return y < 8 ? 0xFF0000u : 0x00FF00u; });
  std::shared_ptr<Image> image = DecodeImage(bmp.data(), bmp.size());
  ASSERT_TRUE(image);
  std::unique_ptr<DibSurface> drawn;
  // Half a pixel down: scaled, not copied.
  const double peak = NewPeakMb([&] { drawn = DrawnOnWhite(*image, 1000, 4, {0, 0.5f, 1000, 16384}); });
  // All 16,384 rows at 1000 columns of four floats would come to about 250 MB, so the limit fails
  // if the whole picture is filtered.
  EXPECT_LT(peak, 16) << "MB taken by the draw";
  const DibSurface& surface = *drawn;
  const std::uint32_t half = surface.Pixel(500, 0);
  EXPECT_NEAR((half >> 16) & 0xFF, 255, 2) << "half of the first row over white";
  EXPECT_NEAR(half & 0xFF, 128, 2);
  EXPECT_EQ(surface.Pixel(500, 1), 0xFFFF0000u);
  EXPECT_EQ(surface.Pixel(999, 3), 0xFFFF0000u);
}

// Destinations far narrower or shorter than a pixel once made the filter's reach (the source
// length over the destination's) astronomical.
TEST(ImageDecode, NearZeroDestinationsDrawNothingVisibleInLittleMemory) {
  const std::vector<unsigned char> png = Encoded(TwoColours(), L"image/png", L"two-tiny.png");
  std::shared_ptr<Image> image = DecodeImage(png.data(), png.size());
  ASSERT_TRUE(image);
  // Four source pixels over 1e-6 is a reach of four million; over 1e-38 it passes the largest
  // float, about 3.4e38, and becomes infinite. The last value is the smallest positive float.
  const float tiny[] = {1e-6f, 1e-20f, 1e-38f, 1.4e-45f};
  for (float t : tiny) {
    for (RectF dest : {RectF{10.5f, 5, t, 20}, RectF{10, 5.5f, 40, t}, RectF{10.25f, 5.75f, t, t}}) {
      SCOPED_TRACE(::testing::Message() << dest.x << "," << dest.y << " " << dest.width << " x " << dest.height);
      std::unique_ptr<DibSurface> drawn;
      const double peak = NewPeakMb([&] { drawn = DrawnOnWhite(*image, 60, 30, dest); });
      EXPECT_LT(peak, 16) << "MB taken by the draw";
      int touched = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
          if (drawn->Pixel(x, y) != 0xFFFFFFFFu) ++touched;
      EXPECT_EQ(touched, 0);
    }
  }
}

TEST(ImageDecode, JpegFromMemory) {
  PixelImage grey;
  grey.width = grey.height = 16;
  grey.pixels.assign(256, 0xFF808080u);
  const std::vector<unsigned char> jpeg = Encoded(grey, L"image/jpeg", L"grey.jpg");
  ASSERT_GT(jpeg.size(), 3u);
  // The hint here is a MIME type, where other tests pass a file name or none.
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
    // The hint never makes up for the content: names ending in png, jpg or svg go with bytes that
    // don't hold such a picture, and each must give null.
    EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), c.hint));
  }
  EXPECT_FALSE(DecodeImage(nullptr, 10));
}

}  // namespace
