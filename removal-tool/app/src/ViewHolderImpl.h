#pragma once
// The process's one view holder: the engine, the GUI loop, the page storage, the context
// every view is built from, and the main window.
#include "CustomDllStorage.h"
#include "GuiFramework/HtmlViewHolder.h"
#include "GuiFramework/ViewContext.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class MainFrame;

class ViewHolderImpl : public GuiFramework::HtmlViewHolder {
public:
  ViewHolderImpl() = default;
  ~ViewHolderImpl() override;

  void Init() override;

  // Engine-wide options, before any window exists.
  static void SetupEngine();

private:
  void CreateMainView();

  std::shared_ptr<RemovalTool::CustomDllStorage> storage;
  boost::shared_ptr<MainFrame> mainWindow;
  GuiFramework::ViewContext context;
};

struct ViewHolderSingleton {
  // Created on first use; std::logic_error "Dead Reference Detected" after its destruction.
  static ViewHolderImpl& Instance();

private:
  static void DestroySingleton();
  static void OnDeadReference();
};
