#pragma once
// The three popups' views (pages in frameless windows) and the factories that show them
// modally over their owner.
#include "GuiFramework/HtmlView.h"
#include "PopupPresenters.h"

#include <boost/signals2/signal.hpp>

// A popup's page behind its view interface, with what every popup has: the close signal and
// Close, which posts WM_CLOSE to the window.
template <class Interface>
class PopupView : public Interface, public GuiFramework::HtmlView {
public:
  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override {
    return closeSignal.connect(handler);
  }
  void Close() override { HtmlView::Close(); }

protected:
  PopupView(const std::wstring& page, const GuiFramework::ViewContext& context) : HtmlView(page, context) {}

  boost::signals2::signal<void()> closeSignal;
};

// A question popup: its buttons' clicks fire the yes, no and close signals.
template <class Interface>
class QuestionView : public PopupView<Interface> {
public:
  boost::signals2::connection ConnectOnYes(boost::function<void()> handler) override {
    return yesSignal.connect(handler);
  }
  boost::signals2::connection ConnectOnNo(boost::function<void()> handler) override {
    return noSignal.connect(handler);
  }

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;

protected:
  using PopupView<Interface>::PopupView;

private:
  boost::signals2::signal<void()> yesSignal;
  boost::signals2::signal<void()> noSignal;
};

// Their click handling is built once, in PopupViews.cpp.
extern template class QuestionView<IConfirmExitView>;
extern template class QuestionView<IRestartView>;

class ConfirmExitView : public QuestionView<IConfirmExitView> {
public:
  explicit ConfirmExitView(const GuiFramework::ViewContext& context, const std::wstring& page = L"popup-exit.htm")
      : QuestionView(page, context) {}
};

class RestartView : public QuestionView<IRestartView> {
public:
  explicit RestartView(const GuiFramework::ViewContext& context) : QuestionView(L"popup-restart.htm", context) {}
};

class ErrorView : public PopupView<IErrorView> {
public:
  explicit ErrorView(const GuiFramework::ViewContext& context) : PopupView(L"popup-common-error.htm", context) {}

  void SetErrorCode(unsigned long code) override;

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;

private:
  unsigned long errorCode = 0;
};

// Each shows its popup, built from the context, modally over the owner (none: the desktop)
// and returns when it has closed: the dialog command id (6 yes, 7 no, 8 close) or -1.
int ShowConfirmExitDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner);
int ShowRestartDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner);
// Always 0.
int ShowErrorDialog(const GuiFramework::ViewContext& context, boost::shared_ptr<GuiFramework::IView> owner,
                    unsigned long code);
