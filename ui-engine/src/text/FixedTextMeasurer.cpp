/*
 * Turns font requests into numbered handles and answers measuring calls by multiplying the
 * handle's pixel size by fixed em ratios. Equal requests share a handle, since ids are positions
 * in one growing list, counted from 1. An unknown handle measures as a 16 px font.
 */
#include "text/FixedTextMeasurer.h"

#include <algorithm>

namespace UiEngine {

FixedTextMeasurer::FixedTextMeasurer(float advanceEm, float ascentEm, float descentEm)
    : advanceEm_(advanceEm), ascentEm_(ascentEm), descentEm_(descentEm) {}

FontHandle FixedTextMeasurer::GetFont(const FontSpec& request) {
  auto it = std::find(fonts_.begin(), fonts_.end(), request);
  if (it == fonts_.end()) it = fonts_.insert(fonts_.end(), request);
  return FontHandle{static_cast<std::uint32_t>(it - fonts_.begin() + 1)};
}

float FixedTextMeasurer::SizeOf(FontHandle font) const {
  if (font.id == 0 || font.id > fonts_.size()) return 16;
  return fonts_[font.id - 1].sizePx;
}

// The reference points into the list, so a later GetFont that adds a request can invalidate it.
const FontSpec& FixedTextMeasurer::Spec(FontHandle font) const {
  static const FontSpec none;
  if (font.id == 0 || font.id > fonts_.size()) return none;
  return fonts_[font.id - 1];
}

FontMetrics FixedTextMeasurer::Metrics(FontHandle font) {
  float size = SizeOf(font);
  FontMetrics m;
  m.ascent = ascentEm_ * size;
  m.descent = descentEm_ * size;
  m.lineGap = 0;
  m.underlineOffset = 0.1f * size;
  m.underlineThickness = std::max(1.0f, 0.05f * size);
  m.strikeoutOffset = 0.3f * size;
  return m;
}

void FixedTextMeasurer::Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) {
  float advance = advanceEm_ * SizeOf(font);
  for (std::size_t i = 0; i < length; ++i) {
    // A surrogate pair counts as one character: the first half carries the advance, the second 0.
    bool trailingSurrogate = text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                             text[i - 1] <= 0xDBFF;
    out[i] = trailingSurrogate ? 0 : advance;
  }
}

}  // namespace UiEngine
