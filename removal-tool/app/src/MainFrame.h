#pragma once
// The application's main window: the page "removal-tool-dialog.htm" in a frameless window.
// What it shows and does is decided by its MainFrameController; the window turns the page's
// events into the controller's calls and the controller's changes into page changes.
#include "MainFrameController.h"

#include "GuiFramework/HtmlView.h"
#include "GuiFramework/SendExitStrategy.h"

#include <boost/shared_ptr.hpp>

#include <memory>

struct IMainFarme {
  virtual ~IMainFarme() = default;
  // Leaves the application; any thread.
  virtual void Exit() = 0;
};

class MainFrame : public GuiFramework::HtmlView, public IMainFarme, private IMainFramePage {
public:
  explicit MainFrame(GuiFramework::ViewContext context);
  ~MainFrame() override;

  int OnBehaviorEvent(HELEMENT he, BEHAVIOR_EVENT_PARAMS* params) override;
  void Exit() override;

  // Any thread.
  void SetState(const std::wstring& text);

private:
  // IMainFramePage
  void SetStateText(const std::wstring& text) override;
  void SetControl(Control control, ControlState state) override;
  void ClearList() override;
  void AppendToList(const std::wstring& markup) override;
  std::optional<int> ProductValue() override;
  int ShowConfirmExit() override;
  int ShowRestart() override;
  void ShowError(unsigned long code) override;
  void Minimize() override;
  void Close() override;
  bool OnWindowThread() override;
  void Post(std::function<void()> call) override;

  boost::shared_ptr<GuiFramework::IView> AsPopupOwner();

  std::shared_ptr<MainFrameController> controller;
  boost::shared_ptr<GuiFramework::SendExitStrategy> exitStrategy;
};
