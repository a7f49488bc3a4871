// Blurred outer shadows of rounded boxes, made for the pixels a clip shows.
#pragma once

#include "raster/Raster.h"

#include <array>
#include <cstdint>
#include <vector>

namespace UiEngine {

// Three box blurs approximating a Gaussian of the given standard deviation, in place, on an
// alpha plane whose surroundings count as zero.
void BlurAlpha(std::vector<std::uint8_t>& alpha, int width, int height, float sigma);
// How far (in pixels, along each axis) BlurAlpha carries a value.
int BlurReach(float sigma);

// A shadow's alpha over some of its pixels, and its colour at each alpha.
struct ShadowBitmap {
  PixelRect area;  // device pixels the alpha rows cover
  std::vector<std::uint8_t> alpha;
  std::array<std::uint32_t, 256> pixel{};  // premultiplied
};

// Source-over of the shadow's pixels inside clip.
void CompositeShadow(const PixelBuffer& dst, const ShadowBitmap& shadow, const PixelRect& clip);

// Recently drawn shadows, so that repainting a window does not blur the same shapes again.
class ShadowCache {
 public:
  // The shadow of shape, blurred by a CSS blur radius (at most kMaxShadowBlur), over at least
  // the part of it inside clip. A small shadow is made whole; a larger one only as far around
  // the clip as the blur carries, which is all the clip's pixels depend on.
  static const ShadowBitmap& Get(const RectF& shape, const Radii& radii, float blur, Color color, const PixelRect& clip);
};

}  // namespace UiEngine
