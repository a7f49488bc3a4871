// The entry point: the log, the single instance, OLE, the view holder with the main window,
// and the GUI loop until the main window is gone; 1 when the main window cannot be made.
#include "MainFrameController.h"
#include "StartUp.h"
#include "ViewHolderImpl.h"

#include "Log/Statement.h"
#include "WinCommon/Handles.h"

#include <windows.h>

#include <ole2.h>

#include <exception>

namespace {

// Owned until the process ends.
WinCommon::KernelHandle instanceMutex;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InitLogger();
  instanceMutex.Reset(CreateMutexA(nullptr, TRUE, "Tessary Software Remover Mutex"));
  if (!instanceMutex)
    return 0;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    ReleaseMutex(instanceMutex.Get());
    return 0;
  }
  OleInitialize(nullptr);
  try {
    ViewHolderSingleton::Instance().HInstance(instance);
    ViewHolderSingleton::Instance().Init();
  } catch (const std::exception& e) {
    const int code = ReportStartFailure(e.what());
    OleUninitialize();
    return code;
  }
  {
    boost::shared_ptr<GuiFramework::IGuiLoop> loop = ViewHolderSingleton::Instance().GetGuiLoop();
    loop->Run();
    OleUninitialize();
  }
  if (ActiveWorkers() > 0) {
    // A search or removal still runs. The exit-time destruction would take the engine's
    // tables, the log and the window from under it: end the process here, which stops the
    // worker first.
    LOG_WARNING(L"RemovalTool", L"leaving while " << ActiveWorkers() << L" worker(s) still run");
    ExitProcess(0);
  }
  return 0;
}
