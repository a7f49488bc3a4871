// The engine's side of a window: lays out and paints the window's document into a DIB,
// turns window messages into input, answers cursor, dialog-code and caption hit tests.
#pragma once

#include <windows.h>

#include <memory>

#include "input/InputController.h"
#include "layout/LayoutEngine.h"
#include "paint/DibSurface.h"
#include "render/Renderer.h"
#include "resources/ImageSource.h"
#include "text/FontRegistry.h"
#include "text/GdiTextMeasurer.h"
#include "window/WindowState.h"

namespace UiEngine::window {

// Counts the engine's window calls on the stack (all windows): hosts replaced under one are
// freed only when none is running.
class CallScope {
 public:
  CallScope() { ++depth_; }
  ~CallScope() { --depth_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  static int depth() { return depth_; }

 private:
  static inline int depth_ = 0;
};

class WindowHost final : public WindowExtension, public input::InputHost {
 public:
  WindowHost(WindowState& ws, Document& doc);
  ~WindowHost() override;

  // The host of a window's current document (made, or made again for a new page); null
  // without a window state or a document.
  static WindowHost* For(HWND hwnd);

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
  void OnDestroy();

  // Styles and layout at the client size.
  void EnsureLayout();
  // Lays out and paints now.
  void UpdateNow();
  UINT MinWidth();
  UINT MinHeight(UINT width);
  Element* ElementAt(POINT client);
  // HTCAPTION-worthy: inside role="window-caption" and not over a control, a scrollbar or a
  // scrolling list.
  bool IsCaption(POINT client);

  Document& document() { return *doc_; }
  layout::LayoutEngine& layout() { return *layout_; }
  input::InputController& input() { return *input_; }
  const DibSurface& surface() const { return surface_; }
  GdiTextMeasurer& measurer() { return *measurer_; }
  // Paints the current state into the window's DIB (what WM_PAINT blits), for tests too.
  void PaintSurface(const RECT& dirty);

  // InputHost
  bool Deliver(Element& he, UINT group, void* params) override;
  bool Alive() override;
  void Capture(bool on) override;
  void Invalidate() override;
  void InvalidateArea(const RectF& area) override;
  void UpdateLayout() override { EnsureLayout(); }

 private:
  void Paint();
  float DipScale() const;

  HWND hwnd_;
  WindowState* ws_;
  Document* doc_;
  std::uint64_t docSerial_;  // tells doc_ from a later document at its address
  RefPtr<Element> root_;     // keeps the page's tree while this host exists
  std::shared_ptr<FontRegistry> fonts_;
  std::unique_ptr<GdiTextMeasurer> measurer_;
  DocumentImageSource images_;
  std::unique_ptr<layout::LayoutEngine> layout_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<input::InputController> input_;
  DibSurface surface_;
  std::size_t fontFacesSeen_ = 0;
  bool trackingLeave_ = false;
};

}  // namespace UiEngine::window
