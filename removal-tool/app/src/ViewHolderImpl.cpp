/*
 * Creates the process's view holder on first use and, in Init, the main window with all it depends
 * on. Instance sets the engine options before it hands the holder out, and Init fills a context
 * with the instance handle, loop, storage and icon before the window is built from it. The handle
 * must therefore be set before Init.
 */
#include "ViewHolderImpl.h"

#include "MainFrame.h"

#include "GuiFramework/SciterApi.h"

#include <cstdlib>
#include <stdexcept>

namespace {

ViewHolderImpl* instance = nullptr;
bool destroyed = false;

} // namespace

ViewHolderImpl::~ViewHolderImpl() {
  // The context shares ownership of the storage, so it is emptied first; the storage's own
  // reference goes after the window's.
  context = GuiFramework::ViewContext();
  mainWindow.reset();
  storage.reset();
}

void ViewHolderImpl::SetupEngine() {
  SciterSetOption(nullptr, SCITER_SET_SCRIPT_RUNTIME_FEATURES, 4);
  UINT caps = 0;
  SciterGraphicsCaps(&caps);
  SciterSetOption(nullptr, 420, 1);
}

void ViewHolderImpl::Init() {
  HtmlViewHolder::Init();
  GuiFramework::ViewContext fresh;
  fresh.instance = HInstance();
  fresh.loop = GetGuiLoop();
  if (!storage)
    storage = std::make_shared<RemovalTool::CustomDllStorage>(HInstance());
  fresh.storage = storage;
  fresh.icon = LoadIconW(HInstance(), MAKEINTRESOURCEW(128));
  context = fresh;
  CreateMainView();
}

void ViewHolderImpl::CreateMainView() {
  mainWindow = boost::shared_ptr<MainFrame>(new MainFrame(context));
  mainWindow->InitializeComplete();
  const HWND window = mainWindow->GetHwnd();
  SetActiveWindow(window);
  InvalidateRect(window, nullptr, TRUE);
  // Going topmost and straight back raises the window above the others without keeping it there.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

ViewHolderImpl& ViewHolderSingleton::Instance() {
  if (instance)
    return *instance;
  if (destroyed)
    OnDeadReference();
  ViewHolderImpl* created = new ViewHolderImpl();
  ViewHolderImpl::SetupEngine();
  instance = created;
  // Registered only after creation succeeded, so DestroySingleton runs at exit only for a holder
  // that was made.
  std::atexit(&ViewHolderSingleton::DestroySingleton);
  return *instance;
}

void ViewHolderSingleton::DestroySingleton() {
  delete instance;
  destroyed = true;
  instance = nullptr;
}

void ViewHolderSingleton::OnDeadReference() {
  destroyed = false;
  throw std::logic_error("Dead Reference Detected");
}
