// Decoded pictures: PNG and JPEG through GDI+, SVG through our own subset. An image knows its
// intrinsic size and draws itself scaled into any rectangle.
#pragma once

#include "base/Graphics.h"
#include "raster/Raster.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace UiEngine {

class Image {
 public:
  virtual ~Image() = default;

  // In CSS pixels. A raster image's pixel size; an SVG's width/height, else its viewBox size;
  // 0x0 when the picture gives none.
  virtual SizeF IntrinsicSize() const = 0;

  // Scales the picture into dest (device coordinates of target; an SVG keeps its aspect
  // ratio, centred, as preserveAspectRatio's default does; a raster image fills dest).
  // Used by DibPainter.
  virtual void Draw(const DrawTarget& target, const RectF& dest, float opacity) const = 0;
};

// Decodes bytes of a PNG, JPEG, GIF, BMP or SVG. The format is recognised from the bytes;
// typeHint (a MIME type, a file name or a URL) only settles what the bytes leave open.
// Null for bytes that are no picture we can read, and for a raster picture whose header
// declares more pixels than the cap (image/RasterSize.h).
std::shared_ptr<Image> DecodeImage(const void* data, std::size_t size, std::wstring_view typeHint = {});

}  // namespace UiEngine
