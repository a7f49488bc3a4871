#pragma once
#include <boost/shared_ptr.hpp>

namespace GuiFramework {

struct IGuiTask {
  virtual void Run() = 0;

protected:
  ~IGuiTask() = default;
};

// The one message loop of the process; it ends once no view window holds a lock.
struct IGuiLoop {
  virtual void Run() = 0;
  virtual void Lock() = 0;
  virtual void UnLock() = 0;
  virtual void Post(boost::shared_ptr<IGuiTask> task) = 0;

protected:
  // Owned through boost::shared_ptr made from the concrete class.
  ~IGuiLoop() = default;
};

} // namespace GuiFramework
