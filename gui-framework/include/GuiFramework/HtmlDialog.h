#pragma once
// Modal popups: a view shown as the only child of an in-memory dialog box, centred over
// its owner and run with the system's modal loop until the view's window is destroyed.
#include "GuiFramework/HtmlView.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

namespace GuiFramework {

// The application's own request to close a window for good (WM_CLOSE with wParam 1).
BOOL PostCloseMessage(HWND window);

class HtmlDialogImpl final {
public:
  HtmlDialogImpl();
  HtmlDialogImpl(const HtmlDialogImpl&) = delete;
  HtmlDialogImpl& operator=(const HtmlDialogImpl&) = delete;

  // Returns when the dialog has ended; at once, showing nothing, when the view has no window.
  virtual void Run(bool closeOwner);

  boost::shared_ptr<HtmlView> owner;
  boost::shared_ptr<HtmlView> view;
  // Optional call made while the dialog is initialised.
  boost::function<void()> initCall;

private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void CenterWindow(HWND centre);

  bool layered = false;
  const DWORD dialogStyle;
  const DWORD dialogExStyle;
  HWND dialogHwnd = nullptr;
  bool closeOwner = false;
};

// Pairs a popup's view (interface View) with its presenter (constructed from a
// boost::shared_ptr<View>); the outcome is read from the presenter after Run.
template <class View, class Presenter>
class HtmlDialog final {
public:
  HtmlDialog(boost::shared_ptr<IView> owner, boost::shared_ptr<View> view)
      : host(new HtmlDialogImpl), view(view) {
    host->view = boost::dynamic_pointer_cast<HtmlView>(view);
    if (owner)
      host->owner = boost::dynamic_pointer_cast<HtmlView>(owner);
    presenter.reset(new Presenter(view));
  }
  HtmlDialog(const HtmlDialog&) = delete;
  HtmlDialog& operator=(const HtmlDialog&) = delete;

  virtual void Run(bool closeOwner) { host->Run(closeOwner); }
  boost::shared_ptr<View> GetView() { return view; }
  boost::shared_ptr<Presenter> GetPresenter() { return presenter; }

private:
  std::unique_ptr<HtmlDialogImpl> host;
  boost::shared_ptr<Presenter> presenter;
  boost::shared_ptr<View> view;
};

} // namespace GuiFramework
