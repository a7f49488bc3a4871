/*
 * Builds each popup from a view and a presenter and runs it until it closes. A click reaches the
 * view's OnBehaviorEvent, which fires a signal; the presenter connected to it closes the view and,
 * for a question, keeps the answer that the Show function returns.
 */
#include "PopupViews.h"

#include "ElementMatch.h"
#include "Markup.h"

#include "GuiFramework/HtmlDialog.h"

namespace {

template <class View, class Presenter>
int RunQuestion(boost::shared_ptr<GuiFramework::IView> owner, boost::shared_ptr<View> view) {
  // The dialog is held here past Run because its presenter, which keeps the answer, is read
  // afterwards.
  boost::shared_ptr<GuiFramework::HtmlDialog<typename Presenter::ViewInterface, Presenter>> dialog(
      new GuiFramework::HtmlDialog<typename Presenter::ViewInterface, Presenter>(owner, view));
  dialog->Run(false);
  return dialog->GetPresenter()->Result();
}

} // namespace

// The click on a question popup's buttons: each test on the element itself.
template <class Interface>
int QuestionView<Interface>::OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) {
  const ElementUse element(he);
  if (params && params->cmd == BUTTON_CLICK) {
    // The base class depends on the template parameter, so closeSignal needs "this->"; the yes and
    // no signals are this class's own.
    if (ElementMatches(element.Get(), ".close-btn"))
      this->closeSignal();
    if (ElementMatches(element.Get(), "#yes"))
      yesSignal();
    if (ElementMatches(element.Get(), "#no"))
      noSignal();
  }
  return FALSE;
}

// The header declares these instantiations extern, so a question popup over another interface
// needs its line in both places.
template class QuestionView<IConfirmExitView>;
template class QuestionView<IRestartView>;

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

int ShowConfirmExitDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner) {
  boost::shared_ptr<ConfirmExitView> view(new ConfirmExitView(context));
  return RunQuestion<ConfirmExitView, ConfirmExitPresenter>(owner, view);
}

int ShowRestartDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner) {
  boost::shared_ptr<RestartView> view(new RestartView(context));
  return RunQuestion<RestartView, RestartPresenter>(owner, view);
}

int ShowErrorDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner,
                    unsigned long code) {
  boost::shared_ptr<ErrorView> view(new ErrorView(context));
  boost::shared_ptr<GuiFramework::HtmlDialog<IErrorView, ErrorPresenter>> dialog(
      new GuiFramework::HtmlDialog<IErrorView, ErrorPresenter>(owner, view));
  // The code goes into the page before Run, which returns only once the popup has closed.
  dialog->GetView()->SetErrorCode(code);
  dialog->Run(false);
  return 0;
}
