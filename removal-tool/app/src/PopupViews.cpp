#include "PopupViews.h"

#include "ElementMatch.h"
#include "MainFrame.h"
#include "Markup.h"
#include "ViewHolderImpl.h"

#include "GuiFramework/HtmlDialog.h"

namespace {

// The click on a question popup's buttons: each test on the element itself.
void DispatchQuestionClick(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params, boost::signals2::signal<void()>& closeSignal,
                           boost::signals2::signal<void()>& yesSignal, boost::signals2::signal<void()>& noSignal) {
  const ElementUse element(he);
  if (!params || params->cmd != BUTTON_CLICK)
    return;
  if (ElementMatches(element.Get(), ".close-btn"))
    closeSignal();
  if (ElementMatches(element.Get(), "#yes"))
    yesSignal();
  if (ElementMatches(element.Get(), "#no"))
    noSignal();
}

boost::shared_ptr<GuiFramework::IView> PopupOwner() {
  return boost::shared_ptr<GuiFramework::IView>(ViewHolderSingleton::Instance().MainWindow());
}

template <class View, class Presenter>
int RunQuestion(boost::shared_ptr<View> view) {
  boost::shared_ptr<GuiFramework::HtmlDialog<typename Presenter::ViewInterface, Presenter>> dialog(
      new GuiFramework::HtmlDialog<typename Presenter::ViewInterface, Presenter>(PopupOwner(), view));
  dialog->Run(false);
  return dialog->GetPresenter()->Result();
}

} // namespace

ConfirmExitView::ConfirmExitView(const GuiFramework::ViewContext& context, const std::wstring& page)
    : HtmlView(page, context) {}

ConfirmExitView::~ConfirmExitView() = default;

boost::signals2::connection ConfirmExitView::ConnectOnClose(boost::function<void()> handler) {
  return closeSignal.connect(handler);
}
boost::signals2::connection ConfirmExitView::ConnectOnYes(boost::function<void()> handler) {
  return yesSignal.connect(handler);
}
boost::signals2::connection ConfirmExitView::ConnectOnNo(boost::function<void()> handler) {
  return noSignal.connect(handler);
}

int ConfirmExitView::OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) {
  DispatchQuestionClick(he, params, closeSignal, yesSignal, noSignal);
  return FALSE;
}

RestartView::RestartView(const GuiFramework::ViewContext& context) : HtmlView(L"popup-restart.htm", context) {}

RestartView::~RestartView() = default;

boost::signals2::connection RestartView::ConnectOnClose(boost::function<void()> handler) {
  return closeSignal.connect(handler);
}
boost::signals2::connection RestartView::ConnectOnYes(boost::function<void()> handler) {
  return yesSignal.connect(handler);
}
boost::signals2::connection RestartView::ConnectOnNo(boost::function<void()> handler) {
  return noSignal.connect(handler);
}

int RestartView::OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) {
  DispatchQuestionClick(he, params, closeSignal, yesSignal, noSignal);
  return FALSE;
}

ErrorView::ErrorView(const GuiFramework::ViewContext& context) : HtmlView(L"popup-common-error.htm", context) {}

ErrorView::~ErrorView() = default;

boost::signals2::connection ErrorView::ConnectOnClose(boost::function<void()> handler) {
  return closeSignal.connect(handler);
}

void ErrorView::SetErrorCode(unsigned long code) {
  errorCode = code;
  select("#message").html(ErrorMessageText(code));
}

int ErrorView::OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) {
  const ElementUse element(he);
  if (params && params->cmd == BUTTON_CLICK &&
      (ElementMatches(element.Get(), ".close-btn") || ElementMatches(element.Get(), "#close")))
    closeSignal();
  return FALSE;
}

int ShowConfirmExitDialog() {
  boost::shared_ptr<ConfirmExitView> view(new ConfirmExitView(ViewHolderSingleton::Instance().Context()));
  return RunQuestion<ConfirmExitView, ConfirmExitPresenter>(view);
}

int ShowRestartDialog() {
  boost::shared_ptr<RestartView> view(new RestartView(ViewHolderSingleton::Instance().Context()));
  return RunQuestion<RestartView, RestartPresenter>(view);
}

int ShowErrorDialog(unsigned long code) {
  boost::shared_ptr<ErrorView> view(new ErrorView(ViewHolderSingleton::Instance().Context()));
  boost::shared_ptr<GuiFramework::HtmlDialog<IErrorView, ErrorPresenter>> dialog(
      new GuiFramework::HtmlDialog<IErrorView, ErrorPresenter>(PopupOwner(), view));
  dialog->GetView()->SetErrorCode(code);
  dialog->Run(false);
  return 0;
}
