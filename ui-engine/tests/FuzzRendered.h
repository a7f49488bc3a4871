// A generated page as a window shows it, without the window: parsed with its sheets, fonts
// and pictures, laid out with Roboto's real metrics, painted through the DIB painter into a
// small surface, and driven through the input controller.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FuzzImages.h"
#include "dom/Document.h"
#include "golden/TestData.h"
#include "input/InputController.h"
#include "layout/LayoutEngine.h"
#include "paint/DibPainter.h"
#include "paint/DibSurface.h"
#include "render/Renderer.h"
#include "resources/ImageSource.h"
#include "resources/ResourceLoader.h"

namespace FuzzRendered {

using namespace UiEngine;

// The sub-resources of the generated pages: pictures of every format (one damaged, one
// missing), two fonts (one damaged) and an imported sheet.
class FuzzLoader : public ResourceLoader {
 public:
  explicit FuzzLoader(std::string importedSheet) : sheet_(std::move(importedSheet)) {}
  // Looks a URL up in three steps: an exact match with one of the built files, then any URL
  // holding ".css", then null for the rest. The second step ignores folder and name, so a sheet
  // that itself imports a .css URL gets the same text again, and the loader sets no end to such a
  // chain.
  std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring& url, UINT) override {
    const std::string name = Narrow(url);
    for (const auto& entry : Files())
      if (name == "app://base/" + entry.first) return Bytes(entry.second);
    if (name.find(".css") != std::string::npos) return Bytes(sheet_);
    return nullptr;
  }

 private:
  // Narrows unit by unit, which keeps ASCII as it is; the names compared with are ASCII.
  static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
  // Makes a fresh copy for each load, so what a caller holds depends on neither the loader nor the
  // shared table.
  static std::shared_ptr<const std::vector<std::uint8_t>> Bytes(const std::string& s) {
    return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
  }
  // Built once, on the first load in the process, from a generator of its own with a fixed seed.
  // So the files are the same for each page and take no draws from the variant's generator, and a
  // variant run alone meets the same pictures and fonts. The entries share one generator: a new
  // entry in the middle changes the random content of those after it.
  static const std::vector<std::pair<std::string, std::string>>& Files() {
    static const std::vector<std::pair<std::string, std::string>> files = [] {
      std::mt19937 r(5);
      std::vector<std::pair<std::string, std::string>> f;
      f.emplace_back("img/a.png", FuzzImages::Png(16, 12, 6, 8, false, r));
      f.emplace_back("img/b.svg", FuzzImages::Svg(r, 400));
      f.emplace_back("img/c.bmp", FuzzImages::Bmp(9, -7, 24, 0, r));
      f.emplace_back("img/d.gif", FuzzImages::Gif(5, 20, 0, 0, 5, 20, r));
      f.emplace_back("img/e.jpg", FuzzImages::Encoded(L"image/jpeg", 30, 3, r));
      f.emplace_back("img/tall.png", FuzzImages::Png(1, 3000, 0, 1, false, r));
      f.emplace_back("img/broken.png", FuzzImages::Damage(FuzzImages::Png(8, 8, 2, 8, true, r), r, 6));
      const std::vector<unsigned char> roboto = TestData::ReadFile(L"fonts\\Roboto-Regular.ttf");
      const std::string font(roboto.begin(), roboto.end());
      f.emplace_back("fonts/a.ttf", font);
      // Only the start of the font is kept, then damaged on top. A substr from 0 also takes a
      // shorter file as it is.
      f.emplace_back("fonts/b.ttf", FuzzImages::Damage(font.substr(0, 60000), r, 20));
      return f;
    }();
    return files;
  }
  std::string sheet_;
};

// Answers the input controller where no window exists: no event counts as handled, the host is
// alive at all times, and capture and repaint requests go nowhere, since the test paints after
// each step itself. Only a layout request does real work.
class QuietHost : public input::InputHost {
 public:
  std::function<void()> relayout;
  bool Deliver(Element&, UINT, void*) override { return false; }
  bool Alive() override { return true; }
  void Capture(bool) override {}
  void Invalidate() override {}
  // An empty relayout would throw here, so it has to be set before the controller can ask for a
  // layout.
  void UpdateLayout() override { relayout(); }
};

// Turns the weight text of a font face into a number from 1 to 1000. "bold" gives 700 and "650"
// gives 650; "normal" reads as 0 and "1200" is out of range, so both give 400.
inline int FaceWeight(const std::string& text) {
  if (text == "bold") return 700;
  const int n = std::atoi(text.c_str());
  return n >= 1 && n <= 1000 ? n : 400;
}

// One page as a window shows it, without the window.
class Rendered {
 public:
  Rendered(const std::string& html, const std::string& importedSheet, int width, int height)
      : loader_(importedSheet), width_(width), height_(height) {
    doc_ = ParseDocument(html, L"app://base/page.htm", &loader_);
    fonts_ = TestData::RobotoRegistry();
    // A face whose bytes are null or empty is passed over; damaged bytes do go to the registry.
    // Any style but "italic" is registered as normal.
    for (const FontFace& face : doc_->fontFaces())
      if (face.bytes && !face.bytes->empty())
        fonts_->AddFontFace(face.family, FaceWeight(face.weight), face.style == "italic" ? FontStyle::Italic : FontStyle::Normal,
                            face.bytes->data(), face.bytes->size());
    measurer_ = std::make_unique<GdiTextMeasurer>(fonts_);
    layout_ = std::make_unique<layout::LayoutEngine>(*measurer_, images_);
    renderer_ = std::make_unique<render::Renderer>(*layout_);
    // The lambda holds this, so the object must stay where it was built. It is set before the
    // controller that may call it exists.
    host_.relayout = [this] { Layout(); };
    input_ = std::make_unique<input::InputController>(*doc_, *layout_, host_);
  }

  void Layout() { layout_->Layout(*doc_, static_cast<float>(width_), static_cast<float>(height_)); }
  // Only notes the new size; layout and surface take it up at the next Paint.
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // Lays out anew each time, so scrolling, state and size changes made since the last call show.
  // The result refers to the one surface that the next call overwrites; copy the pixels first to
  // compare two paints.
  const DibSurface& Paint() {
    Layout();
    surface_.Resize(width_, height_);
    // Starts from the same opaque grey each time, so nothing of an earlier paint shows through
    // where the page paints nothing.
    surface_.Clear(0xFF808080);
    DibPainter painter(surface_, *measurer_);
    renderer_->Paint(*doc_, painter, {0, 0, static_cast<float>(width_), static_cast<float>(height_)}, input_->Overlay());
    return surface_;
  }

  // Takes its size from width_ and height_, not from the surface, so it needs a Paint after the
  // last Resize.
  std::vector<std::uint32_t> Pixels() const {
    return std::vector<std::uint32_t>(surface_.Pixels(), surface_.Pixels() + static_cast<std::size_t>(width_) * height_);
  }

  // Every element, in document order.
  std::vector<Element*> Elements() {
    // Uses a stack of its own, so depth costs no recursion. The root is in the list, so it is
    // never empty and a caller may take an index modulo its size.
    std::vector<Element*> out, stack{&doc_->root()};
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      out.push_back(e);
      // Pushed last to first, so the first child is popped next. For a root with children a and c,
      // where a holds b, the result is root, a, b, c. Text nodes give null and are left out.
      for (auto it = e->children().end(); it != e->children().begin();)
        if (Element* c = (*--it)->AsElement()) stack.push_back(c);
    }
    return out;
  }

  Document& doc() { return *doc_; }
  layout::LayoutEngine& layout() { return *layout_; }
  input::InputController& input() { return *input_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // Declared in order of dependence, as destruction runs the other way: input_ goes before the
  // host, layout and document it was built on, and layout_ before its measurer and image source.
  FuzzLoader loader_;
  std::unique_ptr<Document> doc_;
  std::shared_ptr<FontRegistry> fonts_;
  std::unique_ptr<GdiTextMeasurer> measurer_;
  DocumentImageSource images_;
  std::unique_ptr<layout::LayoutEngine> layout_;
  std::unique_ptr<render::Renderer> renderer_;
  QuietHost host_;
  std::unique_ptr<input::InputController> input_;
  DibSurface surface_;
  int width_, height_;
};

}  // namespace FuzzRendered
