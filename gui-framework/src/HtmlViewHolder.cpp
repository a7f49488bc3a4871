/*
 * Starts the UI engine and creates the GUI loop in Init, and on destruction stops the engine
 * before letting go of the loop. Init must come before GetGuiLoop is of use.
 */
#include "GuiFramework/HtmlViewHolder.h"

#include "GuiFramework/HtmlGuiLoop.h"
#include "GuiFramework/SciterApi.h"

#include <Log/Statement.h>

namespace GuiFramework {

HtmlViewHolder::HtmlViewHolder() { LOG_TRACE(L"GuiFramework", L"constructor HtmlViewHolder"); }

HtmlViewHolder::~HtmlViewHolder() {
  LOG_TRACE(L"GuiFramework", L"desturctor HtmlViewHolder");
  SciterStartStop(FALSE);
  loop.reset();
}

void HtmlViewHolder::HInstance(HINSTANCE handle) {
  LOG_TRACE(L"GuiFramework", L"set hinstance " << static_cast<const void*>(handle));
  instance = handle;
}

HINSTANCE HtmlViewHolder::HInstance() { return instance; }

// A caller that keeps this pointer keeps the loop alive beyond the holder.
boost::shared_ptr<IGuiLoop> HtmlViewHolder::GetGuiLoop() { return loop; }

void HtmlViewHolder::Init() {
  LOG_TRACE(L"GuiFramework", L"HtmlViewHolder Init");
  SciterStartStop(TRUE);
  loop = boost::shared_ptr<IGuiLoop>(new HtmlGuiLoop());
}

} // namespace GuiFramework
