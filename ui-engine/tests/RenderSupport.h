// Renders a page without a window: parse, lay out with Roboto's real metrics, paint into a DIB
// through the same painter a window uses.
#pragma once

#include <memory>
#include <string>

#include "dom/Document.h"
#include "gdi/GdiPlus.h"
#include "golden/TestData.h"
#include "input/InputController.h"
#include "layout/LayoutEngine.h"
#include "paint/DibPainter.h"
#include "paint/DibSurface.h"
#include "render/Renderer.h"
#include "resources/ImageSource.h"

namespace RenderSupport {

// Runs a page through parsing, layout, input and painting with no window behind it. Page owns the
// whole chain, and NullHost stands where the input controller expects a window: it ignores capture
// and repaint requests, declines events, and passes a layout request back to the Page through a
// callback. Painting lays the page out first and includes the input controller's overlay. The free
// helpers compare pixels within a tolerance and supply a page of controls together with the states
// to put them in.
class NullHost : public UiEngine::input::InputHost {
 public:
  // Empty until Page sets it; UpdateLayout tests it first because calling an empty std::function
  // throws.
  std::function<void()> relayout;
  bool Deliver(UiEngine::Element&, UINT, void*) override { return false; }
  bool Alive() override { return true; }
  void Capture(bool) override {}
  void Invalidate() override {}
  void UpdateLayout() override {
    if (relayout) relayout();
  }
};

class Page {
 public:
  // The order matters: the input controller needs the parsed document, and the scale must be set
  // before the first layout. The callback keeps a pointer to this object, so a Page has to stay
  // where it was built.
  Page(const std::string& html, int width, int height, float dip = 1)
      : fonts_(TestData::RobotoRegistry()), measurer_(fonts_), layout_(measurer_, images_), renderer_(layout_),
        width_(width), height_(height) {
    UiEngine::EnsureGdiPlus();
    doc_ = UiEngine::ParseDocument(html, L"app://base/page.htm", nullptr);
    layout_.SetDipScale(dip);
    input_ = std::make_unique<UiEngine::input::InputController>(*doc_, layout_, host_);
    host_.relayout = [this] { Layout(); };
    Layout();
  }
  void Layout() { layout_.Layout(*doc_, static_cast<float>(width_), static_cast<float>(height_)); }

  UiEngine::Element* ById(const std::string& id) { return Find(doc_->root(), id); }
  // Searches depth first, the element itself before its children, so with duplicate ids the first
  // in document order wins. Children that are not elements are skipped, and null comes back when
  // nothing matches.
  static UiEngine::Element* Find(UiEngine::Element& e, const std::string& id) {
    if (e.id() == id) return &e;
    for (auto& c : e.children())
      if (UiEngine::Element* ce = c->AsElement())
        if (UiEngine::Element* r = Find(*ce, id)) return r;
    return nullptr;
  }
  // The id must exist, as the result of ById is dereferenced unchecked. The rectangle comes from
  // the latest layout, so call Layout after a change that moves boxes.
  UiEngine::RectF Rect(const std::string& id) { return layout_.BorderBoxInViewport(*ById(id)); }

  // Paints everything into a fresh surface.
  UiEngine::DibSurface& Paint() {
    // Takes up whatever scrolling, state or content changed since the last layout.
    Layout();
    surface_.Resize(width_, height_);
    // The surface is reused between calls, so it starts again from opaque white and shows nothing
    // of the previous picture.
    surface_.Clear(0xFFFFFFFF);
    UiEngine::DibPainter painter(surface_, measurer_);
    renderer_.Paint(*doc_, painter, {0, 0, static_cast<float>(width_), static_cast<float>(height_)}, input_->Overlay());
    // A reference to the Page's own surface: the next Paint overwrites it, and it ends with the
    // Page. Compare or probe one picture before painting another.
    return surface_;
  }
  // The same pass into the caller's painter, such as one that records calls, leaving the Page's
  // own surface untouched.
  void PaintWith(UiEngine::Painter& p) {
    Layout();
    renderer_.Paint(*doc_, p, {0, 0, static_cast<float>(width_), static_cast<float>(height_)}, input_->Overlay());
  }

  UiEngine::Document& doc() { return *doc_; }
  UiEngine::layout::LayoutEngine& layout() { return layout_; }
  UiEngine::input::InputController& input() { return *input_; }

 private:
  // Members are built in this order and destroyed in reverse, and the order carries the
  // dependencies: fonts, measurer, layout, renderer, then the host and document that the input
  // controller refers to. The controller therefore goes before both of them.
  std::shared_ptr<UiEngine::FontRegistry> fonts_;
  UiEngine::GdiTextMeasurer measurer_;
  UiEngine::DocumentImageSource images_;
  UiEngine::layout::LayoutEngine layout_;
  UiEngine::render::Renderer renderer_;
  NullHost host_;
  std::unique_ptr<UiEngine::Document> doc_;
  std::unique_ptr<UiEngine::input::InputController> input_;
  UiEngine::DibSurface surface_;
  int width_, height_;
};

// Shifts of 16, 8 and 0 pick red, green and blue out of a 0xAARRGGBB pixel.
inline int Ch(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
// Judges each colour channel by itself and ignores alpha, so a colour written as 0x2F6BD8 can
// match the pixel 0xFF2F6BD8. At the default tolerance of 8, its red of 47 accepts 39 to 55.
inline bool Near(std::uint32_t p, std::uint32_t rgb, int tolerance = 8) {
  return std::abs(Ch(p, 16) - Ch(rgb, 16)) <= tolerance && std::abs(Ch(p, 8) - Ch(rgb, 8)) <= tolerance &&
         std::abs(Ch(p, 0) - Ch(rgb, 0)) <= tolerance;
}

// The controls of the application in every state, for screenshots and golden images.
inline const char* ControlsPage() {
  // This raw string has no delimiter of its own, so the markup must not contain a closing
  // parenthesis directly followed by a double quote. The ids are used by SetControlStates and by
  // the tests, and have to change together with them.
  return R"(<html><head><style>
  html { background: #f4f6f9; }
  body { margin: 0; padding: 16px; font-family: Roboto, sans-serif; font-size: 13px; color: #1f2a37; }
  .row { display: flex; flex-direction: row; align-items: center; gap: 12px; margin-bottom: 14px; }
  .label { width: 90px; color: #4a5868; font-weight: 300; }
  .btn { width: 150px; height: 36px; padding: 0; box-sizing: border-box; border-radius: 18px; font-family: Roboto;
         font-size: 13px; font-weight: 500; letter-spacing: 0.6px; text-align: center; }
  .btn-primary { color: #ffffff; background-color: #2f6bd8; border: 1px solid #2a61c4; box-shadow: 0 1px 2px rgba(20, 45, 90, 0.25); }
  .btn-primary:hover { background-color: #3b78e6; border-color: #3270dd; }
  .btn-primary:active { background-color: #2556b0; border-color: #214d9e; box-shadow: none; }
  .btn-primary:disabled { color: #f2f5f9; background-color: #a9bbd8; border-color: #a9bbd8; box-shadow: none; }
  .btn-secondary { color: #2f6bd8; background-color: #ffffff; border: 1px solid #b9c8e0; }
  .btn-secondary:hover { background-color: #eef3fc; border-color: #8fa9d6; }
  .btn-secondary:focus { outline: 2px solid rgba(47, 107, 216, 0.45); outline-offset: 2px; }
  select { display: block; width: 220px; height: 38px; padding: 0 40px 0 14px; box-sizing: border-box;
           border: 1px solid #c3ccd8; border-radius: 8px; background-color: #ffffff; font-family: Roboto;
           font-size: 14px; line-height: 36px; color: #1f2a37; }
  select:hover { border-color: #8fa9d6; }
  select:focus { border-color: #2f6bd8; box-shadow: 0 0 0 3px rgba(47, 107, 216, 0.18); }
  select:disabled { color: #8a96a5; background-color: #eef1f5; border-color: #d5dce6; }
  option { display: block; height: 32px; padding: 0 14px 0 14px; line-height: 32px; font-size: 14px; }
  option:checked { font-weight: 500; }
  .list { height: 96px; width: 420px; padding: 6px 0; box-sizing: border-box; background: #ffffff; border: 1px solid #d5dce6;
          border-radius: 8px; overflow-y: auto; font-size: 12px; line-height: 20px; color: #2c3a4a;
          scrollbar-width: thin; scrollbar-color: #b4bfcd #f1f4f8; }
  .list p { margin: 0; padding: 0 14px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  .list .error-code { color: #e8730c; font-weight: 500; }
</style></head><body>
  <div class="row"><span class="label">Primary</span>
    <button id="p-normal" class="btn btn-primary">FIND REFERENCES</button>
    <button id="p-hover" class="btn btn-primary">HOVER</button>
    <button id="p-active" class="btn btn-primary">PRESSED</button>
    <button id="p-disabled" class="btn btn-primary" disabled>REMOVE ALL</button></div>
  <div class="row"><span class="label">Secondary</span>
    <button id="s-normal" class="btn btn-secondary">No</button>
    <button id="s-hover" class="btn btn-secondary">Hover</button>
    <button id="s-focus" class="btn btn-secondary">Focused</button></div>
  <div class="row"><span class="label">Drop-down</span>
    <select id="sel"><option value="0" selected>Tessary Kaleon 12</option><option value="1">Tessary Kaleon 11</option></select>
    <select id="sel-disabled" disabled><option value="0">Tessary Kaleon 12</option></select></div>
  <div class="row" style="align-items:flex-start"><span class="label">Results</span>
    <div id="list" class="list">
      <p><b>Kaleon found:</b> product code: {8D0A3C44-1B2F-4E71-9C35-2A7F3E9B1D20} version 12.0.4.1187</p>
      <p>C:\Program Files (x86)\Tessary\Kaleon 12\Modules\Imaging\Filters\Legacy\component-one.dll</p>
      <p>C:\Program Files (x86)\Tessary\Kaleon 12\Modules\Imaging\Filters\Legacy\component-two.dll</p>
      <p><span>C:\ProgramData\Tessary\Cache.</span> <span class="error-code">Error code: 5.</span></p>
      <p>HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Tessary\Kaleon\12.0</p>
      <p>HKEY_CURRENT_USER\Software\Tessary\Kaleon\Settings</p>
      <p>HKEY_CURRENT_USER\Software\Tessary\Kaleon\Recent</p></div></div>
</body></html>)";
}

// Puts the controls page's elements into the states their ids name.
inline void SetControlStates(Page& page) {
  page.ById("p-hover")->SetState(STATE_HOVER, 0);
  // A pressed button is hovered too. Both rules then match with equal weight, and the active one
  // wins because it comes later in the style sheet: the background is #2556b0, not #3b78e6.
  page.ById("p-active")->SetState(STATE_HOVER | STATE_ACTIVE, 0);
  page.ById("s-hover")->SetState(STATE_HOVER, 0);
  page.ById("s-focus")->SetState(STATE_FOCUS, 0);
  // Lets rectangles read before the next Paint reflect the new states. The disabled controls need
  // no call above, as their attribute already makes them so.
  page.Layout();
}

}  // namespace RenderSupport
