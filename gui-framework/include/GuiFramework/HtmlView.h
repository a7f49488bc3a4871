#pragma once
// The base of every window: a frameless popup window showing one page of the storage.
// Built from a page name and a context; the constructor creates the (hidden) window and
// loads the page.
#include "Common/Invoker.h"
#include "GuiFramework/HtmlEventHandler.h"
#include "GuiFramework/IView.h"
#include "GuiFramework/ViewContext.h"
#include "cppQuery/cppQuery.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace boost {
namespace signals2 {
class connection;
}
} // namespace boost

namespace GuiFramework {

struct IHtmlViewStrategy;
struct ILocale;
class HtmlDialogImpl;

class HtmlView : public IView,
                 public HtmlEventHandler<HtmlView>,
                 public HtmlNotificationHandler<HtmlView>,
                 public cppQuery::host,
                 public Common::Invoker<HtmlView> {
public:
  // Throws std::runtime_error "CreateWindow fail" when the window cannot be created.
  HtmlView(const std::wstring& page, const ViewContext& context);

  // IView
  void OnShown() override {}
  void OnHidden() override {}
  HWND GetHwnd() override { return hwnd; }
  void SetMediaVars(const std::wstring& key, const std::wstring& value) override;
  ViewContext GetContext() override { return context; }
  void OnLocalized() override {}

  virtual ~HtmlView();
  // The owner of a popup that has no owner view: the desktop.
  virtual HWND GetParentWindow();
  // Tells the strategies the window again, then shows it (the main window).
  virtual void InitializeComplete();
  // Keeps the strategy; the list stays in descending priority.
  virtual void AddStrategy(boost::shared_ptr<IHtmlViewStrategy> strategy);
  virtual void OnSize(WPARAM sizeType);
  virtual void OnShownModal() {}
  virtual void OnDisplayChange(LPARAM lParam) { (void)lParam; }
  virtual void Relocalize();
  virtual void Translate(UINT32 a, UINT32 b);

  // HtmlEventHandler
  int OnMouse(HELEMENT he, MOUSE_PARAMS* params) override;
  int OnMethodCall(HELEMENT he, METHOD_PARAMS* params) override;
  // HtmlNotificationHandler
  UINT OnLoadData(SCN_LOAD_DATA* params) override;

  // Shows the window (a popup's view) and calls OnShown.
  void Show();
  void Minimize();
  // Posts WM_CLOSE with wParam 0; returns at once. Safe from any thread.
  void Close();
  // Destroys the window now, if there is one.
  void Destroy();
  void ModifyStyle(bool add, DWORD bits);
  DWORD GetExStyle();

  // The class's window procedure; what a handler throws is logged and answered with 0.
  static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
  void SetDefaultPosition();
  void SetTitleFromPage();
  void OnLocalize(std::shared_ptr<ILocale> locale);

private:
  friend class HtmlDialogImpl;

  void __construct();
  void CreateHtmlWindow();
  static LRESULT DispatchToView(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  static bool CompareStrategies(boost::shared_ptr<IHtmlViewStrategy> a, boost::shared_ptr<IHtmlViewStrategy> b);

  // Written on the window thread (creation, WM_DESTROY) and read by workers through GetHwnd,
  // when the invoker learns the window.
  std::atomic<HWND> hwnd{nullptr};
  ViewContext context;
  std::wstring page;
  std::vector<boost::shared_ptr<IHtmlViewStrategy>> strategies;
  // The subscription to the localizer; empty without one (Signals2 stays out of this header).
  std::unique_ptr<boost::signals2::connection> localizeConnection;
  HWND dialogHwnd = nullptr;
};

} // namespace GuiFramework
