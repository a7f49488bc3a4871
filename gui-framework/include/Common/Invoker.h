#pragma once
// Runs calls on the thread of an owner view's window: a worker posts the call, the window
// procedure hands the registered message back and the call runs there, outside the lock.
#include <windows.h>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace Common {

// Owner is the view class that derives from the invoker and offers GetHwnd().
template <class Owner>
class Invoker {
public:
  typedef boost::function<void()> Call;

  Invoker();
  ~Invoker();
  Invoker(const Invoker&) = delete;
  Invoker& operator=(const Invoker&) = delete;

  // true when the calling thread is not the window's thread (also while there is no window).
  bool InvokeRequired();
  // Stores a copy of the call and posts its key to the window. The call must have a target;
  // what it throws is logged and goes no further. Without a window it stays pending and is
  // freed with the view; when the post fails it is freed at once.
  void InvokeAsync(Call call);
  // The window procedure's answer to the asynchronous message: runs the pending call, if any.
  LRESULT OnAsyncMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
  UINT SyncMessageId() const { return syncMessageId; }
  UINT AsyncMessageId() const { return asyncMessageId; }
  // The synchronous call, run by the window procedure on the synchronous message.
  void RunSyncCall();

private:
  // Learns the window and its thread the first time the owner has a window.
  void LearnWindow();

  std::recursive_mutex syncMutex;
  Call syncCall;
  std::recursive_mutex asyncMutex;
  std::map<UINT_PTR, boost::shared_ptr<Call>> asyncCalls;
  UINT syncMessageId = 0;
  UINT asyncMessageId = 0;
  // Read and written from every thread that asks; each writes the same values.
  std::atomic<DWORD> cachedThreadId{0};
  std::atomic<HWND> cachedHwnd{nullptr};
};

} // namespace Common

namespace GuiFramework {
class HtmlView;
}
extern template class Common::Invoker<GuiFramework::HtmlView>;
