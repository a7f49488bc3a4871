#pragma once
// How the framework and the modal dialog host talk to a view without knowing its class.
#include "GuiFramework/ViewContext.h"

#include <windows.h>

#include <string>

namespace GuiFramework {

struct IView {
  // Called by HtmlView::Show right after the window was shown.
  virtual void OnShown() = 0;
  // A hook nothing calls.
  virtual void OnHidden() = 0;
  // The view's window: null before it exists and after it was destroyed.
  virtual HWND GetHwnd() = 0;
  virtual void SetMediaVars(const std::wstring& key, const std::wstring& value) = 0;
  // A copy of the view's own context.
  virtual ViewContext GetContext() = 0;
  // Called at the end of each localisation.
  virtual void OnLocalized() = 0;

protected:
  // Views are destroyed through their own class.
  ~IView() = default;
};

} // namespace GuiFramework
