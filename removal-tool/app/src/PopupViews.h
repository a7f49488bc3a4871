#pragma once
// The three popups' views (pages in frameless windows) and the factories that show them
// modally over the main window.
#include "GuiFramework/HtmlView.h"
#include "PopupPresenters.h"

#include <boost/signals2/signal.hpp>

class ConfirmExitView : public IConfirmExitView, public GuiFramework::HtmlView {
public:
  explicit ConfirmExitView(const GuiFramework::ViewContext& context, const std::wstring& page = L"popup-exit.htm");
  ~ConfirmExitView() override;

  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override;
  boost::signals2::connection ConnectOnYes(boost::function<void()> handler) override;
  boost::signals2::connection ConnectOnNo(boost::function<void()> handler) override;
  void Close() override { HtmlView::Close(); }

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;

private:
  boost::signals2::signal<void()> closeSignal;
  boost::signals2::signal<void()> yesSignal;
  boost::signals2::signal<void()> noSignal;
};

class RestartView : public IRestartView, public GuiFramework::HtmlView {
public:
  explicit RestartView(const GuiFramework::ViewContext& context);
  ~RestartView() override;

  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override;
  boost::signals2::connection ConnectOnYes(boost::function<void()> handler) override;
  boost::signals2::connection ConnectOnNo(boost::function<void()> handler) override;
  void Close() override { HtmlView::Close(); }

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;

private:
  boost::signals2::signal<void()> closeSignal;
  boost::signals2::signal<void()> yesSignal;
  boost::signals2::signal<void()> noSignal;
};

class ErrorView : public IErrorView, public GuiFramework::HtmlView {
public:
  explicit ErrorView(const GuiFramework::ViewContext& context);
  ~ErrorView() override;

  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override;
  void Close() override { HtmlView::Close(); }
  void SetErrorCode(unsigned long code) override;

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;

private:
  boost::signals2::signal<void()> closeSignal;
  unsigned long errorCode = 0;
};

// Each returns when its popup has closed: the dialog command id (6 yes, 7 no, 8 close) or -1.
int ShowConfirmExitDialog();
int ShowRestartDialog();
// Always 0.
int ShowErrorDialog(unsigned long code);
