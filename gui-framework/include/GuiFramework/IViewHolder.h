/*
 * Abstract keeper of the instance handle and the GUI loop, deletable through this interface by its
 * virtual destructor.
 */
#pragma once
#include "GuiFramework/IGuiLoop.h"

#include <windows.h>

namespace GuiFramework {

struct IViewHolder {
  virtual void HInstance(HINSTANCE instance) = 0;
  virtual HINSTANCE HInstance() = 0;
  virtual boost::shared_ptr<IGuiLoop> GetGuiLoop() = 0;
  virtual void Init() = 0;
  virtual ~IViewHolder() = default;
};

} // namespace GuiFramework
