#include "Common/Invoker.h"

#include "CaughtException.h"
#include "GuiFramework/HtmlView.h"

#include <Log/Statement.h>

namespace Common {

namespace {
// The lParam of every posted call; the receiver does not read it.
const LPARAM kAsyncMarker = 0x1A5F0C11;

template <class Owner>
struct InvokerNames;

// Registered names: every view, and any other process, registering them gets the same ids.
template <>
struct InvokerNames<GuiFramework::HtmlView> {
  static constexpr const wchar_t* sync = L"Common::Invoker<class GuiFramework::HtmlView>::Invokersync";
  static constexpr const wchar_t* async = L"Common::Invoker<class GuiFramework::HtmlView>::Invokerasync";
};
} // namespace

template <class Owner>
Invoker<Owner>::Invoker() {
  syncMessageId = RegisterWindowMessageW(InvokerNames<Owner>::sync);
  asyncMessageId = RegisterWindowMessageW(InvokerNames<Owner>::async);
}

template <class Owner>
Invoker<Owner>::~Invoker() {
  // Pending calls are freed without running.
  asyncCalls.clear();
  syncCall.clear();
}

template <class Owner>
void Invoker<Owner>::LearnWindow() {
  if (!cachedHwnd.load())
    cachedHwnd.store(static_cast<Owner*>(this)->GetHwnd());
  if (cachedThreadId.load() == 0) {
    if (const HWND hwnd = cachedHwnd.load())
      cachedThreadId.store(GetWindowThreadProcessId(hwnd, nullptr));
  }
}

template <class Owner>
bool Invoker<Owner>::InvokeRequired() {
  LearnWindow();
  return cachedThreadId.load() != GetCurrentThreadId();
}

template <class Owner>
void Invoker<Owner>::InvokeAsync(Call call) {
  // A caller that did not ask InvokeRequired first must not lose its call.
  LearnWindow();
  boost::shared_ptr<Call> unposted;
  {
    std::lock_guard<std::recursive_mutex> guard(asyncMutex);
    boost::shared_ptr<Call> stored(new Call(call));
    const UINT_PTR key = reinterpret_cast<UINT_PTR>(stored.get());
    asyncCalls[key] = stored;
    const HWND hwnd = cachedHwnd.load();
    if (IsWindow(hwnd) && !PostMessageW(hwnd, asyncMessageId, key, kAsyncMarker)) {
      const DWORD error = GetLastError();
      LOG_ERROR(L"GuiFramework", L"PostMessageW failed, the call will not run, error code = " << error);
      // No message will ever ask for it: free it now, not with the view.
      asyncCalls.erase(key);
      unposted = stored;
    }
  }
  // Its bound copies are released outside the lock, in case one of them posts again.
  unposted.reset();
}

template <class Owner>
LRESULT Invoker<Owner>::OnAsyncMessage(UINT, WPARAM wParam, LPARAM) {
  Call call;
  {
    std::lock_guard<std::recursive_mutex> guard(asyncMutex);
    const auto found = asyncCalls.find(static_cast<UINT_PTR>(wParam));
    if (found == asyncCalls.end())
      return 0;
    call = *found->second;
    asyncCalls.erase(found);
  }
  try {
    call();
  } catch (...) {
    LOG_ERROR(L"GuiFramework", L"a posted call threw, the window goes on: " << GuiFramework::DescribeCaughtException());
  }
  return 0;
}

template <class Owner>
void Invoker<Owner>::RunSyncCall() {
  if (syncCall)
    syncCall();
}

template class Invoker<GuiFramework::HtmlView>;

} // namespace Common
