/*
 * Ties the page to its controller: clicks and selection changes are matched to elements and passed
 * on, and the controller's decisions come back through the IMainFramePage overrides as element
 * states, list markup and popups. Workers share ownership of the controller, so it can outlive the
 * window. For that reason the link back to the window is cut on WM_DESTROY and again in the
 * destructor.
 */
#include "MainFrame.h"

#include "ElementMatch.h"
#include "PopupViews.h"

#include "GuiFramework/HtmlDialog.h"
#include "GuiFramework/IHtmlViewStrategy.h"
#include "GuiFramework/SciterApi.h"

namespace {

// Once the window is destroyed the controller leaves the page alone: what a worker still
// posts is dropped, though the window object lives on until the exit-time destruction.
struct DetachOnDestroy final : GuiFramework::HtmlViewStrategyDummy {
  explicit DetachOnDestroy(std::weak_ptr<MainFrameController> controller) : controller(std::move(controller)) {}
  LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM, BOOL*) override {
    if (message == WM_DESTROY) {
      if (const std::shared_ptr<MainFrameController> current = controller.lock())
        current->DetachPage();
    }
    return 0;
  }
  // Weak, so that the strategy does not prolong the controller's life; if the controller is
  // already gone, there is nothing to detach.
  std::weak_ptr<MainFrameController> controller;
};

const char* SelectorOf(Control control) {
  switch (control) {
  case Control::FindReference: return "#find-reference";
  case Control::RemoveAll: return "#remove-all";
  case Control::Product: return "#product";
  }
  return "";
}

} // namespace

MainFrame::MainFrame(GuiFramework::ViewContext context) : HtmlView(L"removal-tool-dialog.htm", context) {
  // The controller comes first, because the detach strategy below takes a weak pointer to it. It
  // keeps only the address of this page, not ownership.
  controller = std::make_shared<MainFrameController>(static_cast<IMainFramePage&>(*this), DefaultMainFrameServices());
  ModifyStyle(false, WS_SYSMENU);
  SetControl(Control::RemoveAll, ControlState::Disabled);
  exitStrategy = boost::shared_ptr<GuiFramework::SendExitStrategy>(new GuiFramework::SendExitStrategy(this));
  AddStrategy(exitStrategy);
  AddStrategy(boost::shared_ptr<DetachOnDestroy>(new DetachOnDestroy(controller)));
  if (const HWND window = GetHwnd())
    SciterSetOption(window, SCITER_SET_SCRIPT_RUNTIME_FEATURES, 13);
}

MainFrame::~MainFrame() {
  exitStrategy->Detach();
  // A worker may still hold the controller, whose plain pointer to this window would dangle
  // without this. Detaching twice does no harm.
  controller->DetachPage();
}

// The engine reference is held for the whole handler, since a click can open a popup and the
// element must stay valid meanwhile. A refused reference gives a null element, which matches no
// selector, so the click does nothing. The result is FALSE in every case, so the event is not
// claimed as handled.
int MainFrame::OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) {
  const ElementUse element(he);
  if (!params)
    return FALSE;
  // Keep the controller alive through a popup during which the window may go.
  const std::shared_ptr<MainFrameController> current = controller;
  if (params->cmd == BUTTON_CLICK) {
    if (ElementMatches(element.Get(), ".close-btn"))
      current->OnCloseClicked();
    else if (ElementMatches(element.Get(), ".minimize-btn"))
      current->OnMinimizeClicked();
    else if (ElementMatches(element.Get(), "#find-reference"))
      current->OnFindReferenceClicked();
    else if (ElementMatches(element.Get(), "#remove-all"))
      current->OnRemoveAllClicked();
  } else if (params->cmd == SELECT_SELECTION_CHANGED) {
    // The source element is not checked here: a selection change from any element that reaches
    // this handler counts.
    current->OnSelectionChanged();
  }
  return FALSE;
}

void MainFrame::Exit() { controller->Exit(); }

// Callable from a worker: the controller moves the work to the window thread, where SetStateText
// then changes the page.
void MainFrame::SetState(const std::wstring& text) { controller->SetState(text); }

void MainFrame::SetStateText(const std::wstring& text) {
  cppQuery::selection state = select("#state");
  if (state.empty())
    return;
  VALUE value;
  // The value must be initialised before it is filled and cleared after use, which releases the
  // string it holds.
  ValueInit(&value);
  ValueStringDataSet(&value, text.c_str(), static_cast<UINT>(text.size()), 0);
  SciterSetValue(state[0], &value);
  ValueClear(&value);
}

void MainFrame::SetControl(Control control, ControlState state) {
  if (state == ControlState::Disabled)
    select(SelectorOf(control)).set_state(STATE_DISABLED, 0, true);
  else
    select(SelectorOf(control)).set_state(STATE_DISABLED, STATE_DISABLED, true);
}

void MainFrame::ClearList() { select(".remove-list").clear(); }

// The text goes in as markup, so paths and names in it must be escaped beforehand, as the
// functions in Markup.cpp do.
void MainFrame::AppendToList(const std::wstring& markup) { select(".remove-list").append(markup); }

// Gives no value both when the element is absent and when its value is not of integer type; the
// controller then starts no search. The number is copied out before the value is cleared.
std::optional<int> MainFrame::ProductValue() {
  cppQuery::selection product = select("#product");
  if (product.empty())
    return std::nullopt;
  VALUE value;
  ValueInit(&value);
  SciterGetValue(product[0], &value);
  std::optional<int> result;
  if (value.t == T_INT)
    result = static_cast<int>(static_cast<std::uint32_t>(value.d & 0xFFFFFFFFu));
  ValueClear(&value);
  return result;
}

boost::shared_ptr<GuiFramework::IView> MainFrame::AsPopupOwner() {
  // Not owning: a popup runs inside one of this window's handlers.
  return boost::shared_ptr<GuiFramework::IView>(static_cast<GuiFramework::IView*>(this), [](GuiFramework::IView*) {});
}

int MainFrame::ShowConfirmExit() { return ShowConfirmExitDialog(GetContext(), AsPopupOwner()); }

int MainFrame::ShowRestart() { return ShowRestartDialog(GetContext(), AsPopupOwner()); }

void MainFrame::ShowError(unsigned long code) { ShowErrorDialog(GetContext(), AsPopupOwner(), code); }

void MainFrame::Minimize() { HtmlView::Minimize(); }

void MainFrame::Close() {
  // Detached before the close message is posted, so the strategy is already out of the way when
  // the window handles that message.
  exitStrategy->Detach();
  GuiFramework::PostCloseMessage(GetHwnd());
}

bool MainFrame::OnWindowThread() { return !InvokeRequired(); }

void MainFrame::Post(std::function<void()> call) { InvokeAsync(Common::Invoker<GuiFramework::HtmlView>::Call(call)); }
