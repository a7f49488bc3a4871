#pragma once
// Keeps the instance handle, starts the engine and makes the GUI loop; stops the engine
// when destroyed.
#include "GuiFramework/IViewHolder.h"

namespace GuiFramework {

class HtmlViewHolder : public IViewHolder {
public:
  HtmlViewHolder();
  ~HtmlViewHolder() override;
  HtmlViewHolder(const HtmlViewHolder&) = delete;
  HtmlViewHolder& operator=(const HtmlViewHolder&) = delete;

  void HInstance(HINSTANCE instance) override;
  HINSTANCE HInstance() override;
  boost::shared_ptr<IGuiLoop> GetGuiLoop() override;
  // Starts the engine and makes a new loop, releasing the one held before.
  void Init() override;

private:
  boost::shared_ptr<IGuiLoop> loop;
  HINSTANCE instance = nullptr;
};

} // namespace GuiFramework
