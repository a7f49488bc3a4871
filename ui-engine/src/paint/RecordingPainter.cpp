/*
 * Turns each drawing call into a Call record. Add stamps the record with the device rectangle, the
 * clip and the opacity depth in effect, and the drawing method then fills in the fields its
 * operation uses. Saving, restoring, clipping and translating leave no record; they only change
 * state_, and so show up in the calls that follow.
 */
#include "paint/RecordingPainter.h"

namespace UiEngine {

RecordingPainter::RecordingPainter(RectF viewport) : state_(viewport) {}

void RecordingPainter::Save() { state_.Save(); }

void RecordingPainter::Restore() { state_.Restore(); }

void RecordingPainter::ClipRect(const RectF& rect) { state_.ClipRect(rect); }

// The radii are dropped, so recorded clips are plain rectangles and a rounded clip looks the same
// as ClipRect.
void RecordingPainter::ClipRoundRect(const RectF& rect, const Radii&) { ClipRect(rect); }

void RecordingPainter::Translate(float dx, float dy) { state_.Translate(dx, dy); }

RectF RecordingPainter::ClipBounds() const { return state_.ClipBounds(); }

// The reference is good only until the next Add, which may move the vector's storage; callers fill
// in their fields at once.
RecordingPainter::Call& RecordingPainter::Add(Op op, const RectF& rect) {
  Call call{};
  call.op = op;
  call.rect = state_.ToDevice(rect);
  call.clip = state_.DeviceClip();
  call.opacityDepth = opacityDepth_;
  calls_.push_back(std::move(call));
  return calls_.back();
}

void RecordingPainter::FillRect(const RectF& rect, const Brush& brush) { Add(Op::FillRect, rect).brush = brush; }

void RecordingPainter::FillRoundRect(const RectF& rect, const Radii& radii, const Brush& brush) {
  Call& c = Add(Op::FillRoundRect, rect);
  c.radii = radii;
  c.brush = brush;
}

void RecordingPainter::StrokeRoundRect(const RectF& rect, const Radii& radii, float width, Color color) {
  Call& c = Add(Op::StrokeRoundRect, rect);
  c.radii = radii;
  c.value = width;
  c.color = color;
}

void RecordingPainter::DrawBorders(const RectF& borderBox, const Radii& radii, const Borders& borders) {
  Call& c = Add(Op::DrawBorders, borderBox);
  c.radii = radii;
  c.borders = borders;
}

void RecordingPainter::DrawBoxShadow(const RectF& borderBox, const Radii& radii, const BoxShadow& shadow) {
  Call& c = Add(Op::DrawBoxShadow, borderBox);
  c.radii = radii;
  c.shadow = shadow;
}

void RecordingPainter::DrawTextRun(FontHandle font, const wchar_t* text, std::size_t length, PointF baselineOrigin,
                                Color color, TextDecoration decoration, float letterSpacing) {
  // The baseline point travels as a rectangle without size so that Add translates it: after
  // Translate(10, 20), a baseline of 5, 12 is recorded as 15, 32.
  Call& c = Add(Op::DrawTextRun, {baselineOrigin.x, baselineOrigin.y, 0, 0});
  c.font = font;
  // Copies exactly length characters, so text needs no terminator and may go away after the call.
  c.text.assign(text, length);
  c.color = color;
  c.decoration = decoration;
  c.value = letterSpacing;
}

void RecordingPainter::DrawImage(const Image& image, const RectF& dest, float opacity) {
  Call& c = Add(Op::DrawImage, dest);
  // Only the address is kept; the image must still exist if a reader follows it.
  c.image = &image;
  c.value = opacity;
}

void RecordingPainter::PushOpacity(float opacity) {
  // Recorded before the depth goes up, while PopOpacity records after it goes down, so a matching
  // pair carries the same depth and the calls between them one more: 0, 1, 0 for an outermost
  // layer.
  Add(Op::PushOpacity, {}).value = opacity;
  ++opacityDepth_;
}

void RecordingPainter::PopOpacity() {
  // A pop without a push is ignored and not recorded, which keeps the depth from going negative.
  if (opacityDepth_ == 0) return;
  --opacityDepth_;
  Add(Op::PopOpacity, {});
}

// Returns copies, which stay valid after Clear or further drawing.
std::vector<RecordingPainter::Call> RecordingPainter::CallsOf(Op op) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.op == op) out.push_back(c);
  return out;
}

std::vector<std::wstring> RecordingPainter::Texts() const {
  std::vector<std::wstring> out;
  for (const Call& c : calls_)
    if (c.op == Op::DrawTextRun) out.push_back(c.text);
  return out;
}

}  // namespace UiEngine
