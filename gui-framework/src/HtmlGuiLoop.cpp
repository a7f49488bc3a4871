/*
 * Runs a thread's message loop and works through a queue of posted tasks between messages. After
 * each dispatched message it checks the lock count, then runs at most one task. Views hold a lock
 * from WM_CREATE to WM_DESTROY, so the loop ends once the last one is gone.
 */
#include "GuiFramework/HtmlGuiLoop.h"

#include "CaughtException.h"

#include <Log/Statement.h>

#include <windows.h>

namespace GuiFramework {

HtmlGuiLoop::HtmlGuiLoop() { LOG_TRACE(L"GuiFramework", L"constructor HtmlGuiLoop"); }

HtmlGuiLoop::~HtmlGuiLoop() {
  {
    std::lock_guard<std::recursive_mutex> guard(locksMutex);
    LOG_TRACE(L"GuiFramework", L"destructor HtmlGuiLoop");
    if (locks != 0)
      LOG_ERROR(L"GuiFramework", L"error while termination the loop. locks=" << locks);
  }
}

void HtmlGuiLoop::Run() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0)
      return;
    if (got == -1) {
      // Only a bad buffer or window filter gives this; neither is ours, but never spin on it.
      LOG_ERROR(L"GuiFramework", L"GetMessageW failed, error code = " << GetLastError());
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);

    {
      std::lock_guard<std::recursive_mutex> guard(locksMutex);
      // A lock must be held before the first message is dispatched, or the loop quits at once.
      // Tasks still queued at this point are not run.
      if (locks == 0) {
        LOG_TRACE(L"GuiFramework", L"locks == 0, send quit message.");
        PostQuitMessage(0);
        continue;
      }
    }

    // The task is taken out under the mutex but run without it, so other threads can post
    // meanwhile.
    boost::shared_ptr<IGuiTask> task;
    {
      std::lock_guard<std::recursive_mutex> guard(tasksMutex);
      if (tasks.empty())
        continue;
      task = tasks.front();
      tasks.pop_front();
    }
    if (!task)
      continue;
    try {
      task->Run();
    } catch (...) {
      LOG_ERROR(L"GuiFramework", L"a task threw, the loop goes on: " << DescribeCaughtException());
    }
  }
}

void HtmlGuiLoop::Lock() {
  ++locks;
  LOG_TRACE(L"GuiFramework", L"lock added, current lock counter = " << locks);
}

void HtmlGuiLoop::UnLock() {
  --locks;
  LOG_TRACE(L"GuiFramework", L"lock released, current lock counter = " << locks);
}

void HtmlGuiLoop::Post(boost::shared_ptr<IGuiTask> task) {
  std::lock_guard<std::recursive_mutex> guard(tasksMutex);
  tasks.push_back(task);
}

} // namespace GuiFramework
