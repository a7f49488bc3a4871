/*
 * Adds up a run's per-unit advances into its width, with a stack buffer up to 64 units and a heap
 * buffer beyond.
 */
#include "text/TextMeasurer.h"

#include <vector>

namespace UiEngine {

float TextMeasurer::Advance(FontHandle font, const wchar_t* text, std::size_t length) {
  if (length == 0) return 0;
  float small[64];
  std::vector<float> large;
  float* out = small;
  if (length > 64) {
    large.resize(length);
    out = large.data();
  }
  Advances(font, text, length, out);
  float sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += out[i];
  return sum;
}

}  // namespace UiEngine
