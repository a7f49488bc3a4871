// The measurer as layout uses it: a font per computed style, metrics per font and advances
// of the Latin-1 block per font kept at hand, so that laying out many rows measures fast.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "style/ComputedStyle.h"
#include "text/TextMeasurer.h"

namespace UiEngine::layout {

class TextCache {
 public:
  explicit TextCache(TextMeasurer& measurer) : m_(measurer) {}

  TextMeasurer& measurer() { return m_; }
  FontHandle GetFont(const FontSpec& request) { return m_.GetFont(request); }
  FontHandle Font(const style::ComputedStyle& s) {
    if (s.fontOwner != this) {
      s.fontId = m_.GetFont(s.font).id;
      s.fontOwner = this;
    }
    return FontHandle{s.fontId};
  }
  const FontMetrics& Metrics(FontHandle font) {
    if (font.id >= metrics_.size()) metrics_.resize(font.id + 1);
    auto& slot = metrics_[font.id];
    if (!slot) slot = std::make_unique<FontMetrics>(m_.Metrics(font));
    return *slot;
  }
  void Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) {
    if (font.id >= latin_.size()) latin_.resize(font.id + 1);
    auto& table = latin_[font.id];
    if (!table) {
      table = std::make_unique<std::array<float, 256>>();
      wchar_t chars[256];
      for (int i = 0; i < 256; ++i) chars[i] = static_cast<wchar_t>(i ? i : ' ');
      m_.Advances(font, chars, 256, table->data());
    }
    std::size_t i = 0;
    while (i < length) {
      if (text[i] < 256) {
        out[i] = (*table)[text[i]];
        ++i;
        continue;
      }
      // Outside Latin-1: the measurer, for the whole run up to the next Latin-1 unit.
      std::size_t j = i;
      while (j < length && text[j] >= 256) ++j;
      m_.Advances(font, text + i, j - i, out + i);
      i = j;
    }
  }
  float Advance(FontHandle font, const wchar_t* text, std::size_t length) {
    float sum = 0;
    float buf[64];
    for (std::size_t i = 0; i < length; i += 64) {
      std::size_t n = std::min<std::size_t>(64, length - i);
      Advances(font, text + i, n, buf);
      for (std::size_t k = 0; k < n; ++k) sum += buf[k];
    }
    return sum;
  }

 private:
  TextMeasurer& m_;
  std::vector<std::unique_ptr<FontMetrics>> metrics_;
  std::vector<std::unique_ptr<std::array<float, 256>>> latin_;
};

}  // namespace UiEngine::layout
