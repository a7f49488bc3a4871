#pragma once
#include "GuiFramework/IGuiLoop.h"

#include <list>
#include <mutex>

namespace GuiFramework {

class HtmlGuiLoop final : public IGuiLoop {
public:
  HtmlGuiLoop();
  ~HtmlGuiLoop();
  HtmlGuiLoop(const HtmlGuiLoop&) = delete;
  HtmlGuiLoop& operator=(const HtmlGuiLoop&) = delete;

  // Dispatches messages until WM_QUIT; posts the quit message after any message handled
  // while no lock is held, else runs at most one queued task.
  void Run() override;
  void Lock() override;
  void UnLock() override;
  void Post(boost::shared_ptr<IGuiTask> task) override;

private:
  int locks = 0;
  std::recursive_mutex locksMutex;
  std::list<boost::shared_ptr<IGuiTask>> tasks;
  std::recursive_mutex tasksMutex;
};

} // namespace GuiFramework
