#pragma once
// Runs the own uninstaller of a module of type "exe" and waits for it.
#include "RemovalTool/ProductInfo.h"

#include <memory>

namespace RemovalTool {

struct IEXEInstaller {
  virtual void Terminate() = 0;
  virtual void Pause(bool pause) = 0;
  virtual bool Uninstall() = 0;

protected:
  ~IEXEInstaller() = default;
};

std::shared_ptr<IEXEInstaller> MakeExeInstaller(std::shared_ptr<IProductInfo> module);

} // namespace RemovalTool
