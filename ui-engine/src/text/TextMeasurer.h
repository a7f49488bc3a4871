// Font selection and text measuring for layout. The painter draws text through the same
// fonts and advances, so wrapping and ellipsis match the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace UiEngine {

enum class FontStyle { Normal, Italic };

struct FontSpec {
  // The CSS font-family list in order, unquoted; generic names (sans-serif, serif, monospace)
  // are allowed. A family nobody has falls through to the next, then to a system font.
  std::vector<std::wstring> families;
  float sizePx = 16;
  int weight = 400;  // 100..900
  FontStyle style = FontStyle::Normal;

  bool operator==(const FontSpec& o) const {
    return families == o.families && sizePx == o.sizePx && weight == o.weight && style == o.style;
  }
};

// A font of one measurer, valid as long as that measurer lives. 0 is no font.
struct FontHandle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const FontHandle& o) const { return id == o.id; }
  bool operator!=(const FontHandle& o) const { return id != o.id; }
};

// In pixels at the font's size; ascent and descent are positive distances from the baseline.
struct FontMetrics {
  float ascent = 0;
  float descent = 0;
  float lineGap = 0;
  float underlineOffset = 0;     // from the baseline down to the top of an underline
  float underlineThickness = 1;
  float strikeoutOffset = 0;     // from the baseline up to the top of a line-through
  // The CSS "line-height: normal".
  float NormalLineHeight() const { return ascent + descent + lineGap; }
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The same request always gives the same handle.
  virtual FontHandle GetFont(const FontSpec& request) = 0;
  virtual FontMetrics Metrics(FontHandle font) = 0;
  // The advance of each UTF-16 unit of text: out[i] for text[i]. The second unit of a
  // surrogate pair gets 0. Advances add up: no kerning, so any split of a run measures the
  // same as the whole.
  virtual void Advances(FontHandle font, const wchar_t* text, std::size_t length, float* out) = 0;
  // The width of the run.
  virtual float Advance(FontHandle font, const wchar_t* text, std::size_t length);
};

}  // namespace UiEngine
