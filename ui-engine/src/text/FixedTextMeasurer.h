// Deterministic metrics for layout tests: every character is the same width, whatever the
// family or weight, so expected positions can be computed by hand.
#pragma once

#include "text/TextMeasurer.h"

#include <vector>

namespace UiEngine {

class FixedTextMeasurer : public TextMeasurer {
 public:
  // Defaults: every UTF-16 unit 0.5 em wide, ascent 0.8 em, descent 0.2 em, no line gap,
  // so "line-height: normal" is 1 em.
  explicit FixedTextMeasurer(float advanceEm = 0.5f, float ascentEm = 0.8f, float descentEm = 0.2f);

  FontHandle GetFont(const FontSpec& request) override;
  FontMetrics Metrics(FontHandle font) override;
  void Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) override;

  // The font request a handle was made from (tests check which font layout asked for).
  const FontSpec& Spec(FontHandle font) const;

 private:
  float SizeOf(FontHandle font) const;

  float advanceEm_;
  float ascentEm_;
  float descentEm_;
  std::vector<FontSpec> fonts_;
};

}  // namespace UiEngine
