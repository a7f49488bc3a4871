// The SVG reader, path flattening, stroking and dashing, scan conversion and compositing, built
// for the Linux host with the address and undefined-behaviour sanitizers (the rest of the
// engine takes Windows' headers): random SVG with numbers pushed to their extremes, parsed and
// drawn into a small buffer at sizes from far below a pixel to far beyond it, under clips.
// A sanitizer report ends the program; so does a picture of infinite size.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "FuzzSvg.h"
#include "image/Svg.h"
#include "raster/Raster.h"
#include "raster/Rasterizer.h"

namespace {

using namespace UiEngine;

UiEngine::RectF Destination(std::mt19937& r, float w, float h) {
  static const float sizes[] = {1e-30f, 1e-6f, 0.3f, 1, 3, 17, 64, 100, 1000, 65536, 1e9f, 3e38f};
  auto extreme = [&] { return sizes[r() % (sizeof(sizes) / sizeof(sizes[0]))]; };
  switch (r() % 4) {
    case 0: return {0, 0, w, h};
    case 1: return {static_cast<float>(r() % 80) - 20, static_cast<float>(r() % 60) - 20, extreme(), extreme()};
    case 2: return {-extreme(), -extreme(), 2 * extreme(), 2 * extreme()};
    default: return {0.25f, 0.75f, static_cast<float>(1 + r() % 120), static_cast<float>(1 + r() % 90)};
  }
}

}  // namespace

int main() {
  const int count = 400;
  std::vector<std::uint32_t> pixels(96 * 72);
  int failed = 0;
  const int only = std::getenv("ONLY") ? std::atoi(std::getenv("ONLY")) : -1;
  for (int i = 0; i < count; ++i) {
    if (only >= 0 && i != only) continue;
    if (std::getenv("STEP")) std::fprintf(stderr, "variant %d\n", i);
    const std::uint32_t seed = 11000 + static_cast<std::uint32_t>(i);
    std::mt19937 r(seed);
    const std::string svg = FuzzImages::Svg(r, 64 + static_cast<std::size_t>(i) * 40);
    const std::unique_ptr<Svg::Document> doc = Svg::Parse(svg);
    if (!doc) continue;
    if (!std::isfinite(doc->width) || !std::isfinite(doc->height) || doc->width < 0 || doc->height < 0) {
      std::printf("variant %d (seed %u): a picture of size %g x %g\n", i, seed, doc->width, doc->height);
      ++failed;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      DrawTarget target;
      target.pixels = {pixels.data(), 96, 72, 96};
      target.clip = r() % 2 ? PixelRect{0, 0, 96, 72}
                            : PixelRect{static_cast<int>(r() % 50), static_cast<int>(r() % 40), static_cast<int>(r() % 60),
                                        static_cast<int>(r() % 40)};
      Svg::Render(*doc, target, Destination(r, doc->width, doc->height), static_cast<float>(r() % 5) / 4);
    }
  }
  std::printf("%d passed, %d failed\n", count - failed, failed);
  return failed ? 1 : 0;
}
