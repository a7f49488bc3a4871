// img: its picture, asked of the document's images by its src, and its size: the given one,
// or the picture's intrinsic size (in dip) with its shape kept to a given width or height.
#include "layout/BoxModel.h"
#include "layout/LayoutPass.h"

namespace UiEngine::layout {

using namespace style;

void LayoutPass::EnsureImage(Element& e, Box& b) {
  const std::string* src = e.GetAttribute("src");
  std::wstring wanted = src ? Widen(*src) : std::wstring();
  // The picture is asked for again when src has changed or when the last request gave none, so an
  // image that is still null is retried on each call.
  if (b.imageLoaded && b.image && b.imageSource == wanted) return;
  b.imageLoaded = true;
  b.imageSource = wanted;
  b.image = src ? eng_.images_.ImageFor(doc_, *src, b.imageUrl) : nullptr;
}

float LayoutPass::ReplacedContentWidth(Element& e, Box& b) {
  const ComputedStyle& s = *b.style;
  EnsureImage(e, b);
  float w = 0;
  if (b.image) {
    SizeF size = b.image->IntrinsicSize();
    w = size.width * Dip();
    // A height given in px sets the width through the picture's shape: a 200 by 100 picture at
    // height 50 gives 50 * 200 / 100 = 100.
    if (s.height.unit == Length::Unit::Px && size.height > 0) w = s.height.value * size.width / size.height;
  }
  return w;
}

void LayoutPass::LayoutReplaced(Element& e, Box& b, const Constraints& c) {
  const ComputedStyle& s = *b.style;
  EnsureImage(e, b);
  float pbw = b.padding.Horizontal() + b.border.Horizontal();
  float pbh = b.padding.Vertical() + b.border.Vertical();
  float iw = 0, ih = 0;
  if (b.image) {
    SizeF size = b.image->IntrinsicSize();
    iw = size.width * Dip();
    ih = size.height * Dip();
  }
  // Forced sizes are border-box sizes, so padding and border come off first. From here on a
  // negative w or h means that no size was given.
  float w = c.forcedWidth >= 0 ? c.forcedWidth - pbw : ContentBoxSize(s.width, c.availableWidth, pbw, s.boxSizing);
  float h = c.forcedHeight >= 0 ? c.forcedHeight - pbh : ContentBoxSize(s.height, c.percentHeightBase, pbh, s.boxSizing);
  if (w < 0 && h < 0) {
    w = iw;
    h = ih;
  } else if (w < 0) {
    w = ih > 0 ? h * iw / ih : iw;
  } else if (h < 0) {
    h = iw > 0 ? w * ih / iw : ih;
  }
  float maxW = ContentBoxSize(s.maxWidth, c.availableWidth, pbw, s.boxSizing);
  // A width over the maximum is cut, and an auto height follows it: 400 by 200 cut to 300 becomes
  // 300 by 150. A height set by the style stays as it is.
  if (maxW >= 0 && w > maxW) {
    if (s.height.IsAuto() && iw > 0) h = maxW * ih / iw;
    w = maxW;
  }
  b.width = w + pbw;
  b.height = h + pbh;
  b.hasBaseline = false;
  b.contentWidth = w;
  b.contentHeight = h;
}

}  // namespace UiEngine::layout
