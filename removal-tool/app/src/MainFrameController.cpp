/*
 * Drives the cycle of search and removal. A click disables the controls and starts a worker with
 * its own hold on the finder; the outcome returns through OnWindowThread, which is where the found
 * lists and the controls change. The page pointer doubles as the switch: once it is null, calls
 * that are still posted have no effect. The finder of the last search is kept, because the removal
 * works on that same object. The controller must be owned by a shared_ptr, since its methods call
 * shared_from_this.
 */
#include "MainFrameController.h"

#include "Markup.h"
#include "Restart.h"
#include "RemovalTool/Log.h"
#include "WinCommon/Exception.h"

#include <boost/exception/get_error_info.hpp>

#include <windows.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> activeWorkers{0};

// The Windows error code that the exception being handled carries: a thrown installer exit
// code or a WinException's own code. Any other failure carries none and gives 0: the
// thread's last error then belongs to whatever ran last, not to the failure.
unsigned long CodeOfCaughtException(std::wstring& what) {
  // Rethrows the current exception to sort it by type; with no exception being handled, this would
  // end the program. The two integer types need separate handlers because a catch clause does not
  // convert between them.
  try {
    throw;
  } catch (unsigned code) {
    what = L"installer exit code";
    return code;
  } catch (unsigned long code) {
    what = L"installer exit code";
    return code;
  } catch (const WinCommon::WinException& e) {
    // Widens the text one char at a time, without any code page conversion.
    what = std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what()));
    if (const unsigned long* code = boost::get_error_info<WinCommon::win_error>(e))
      return *code;
    return 0;
  } catch (const std::exception& e) {
    what = std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what()));
    return 0;
  } catch (...) {
    what = L"unknown exception";
    return 0;
  }
}

// Logs the failure being handled, with what failed, and gives its code. Only in a catch block.
unsigned long LogCaughtFailure(const wchar_t* failed) {
  std::wstring what;
  const unsigned long code = CodeOfCaughtException(what);
  RT_LOG_ERROR(failed << L": " << what << L" code = " << code);
  return code;
}

} // namespace

MainFrameServices DefaultMainFrameServices() {
  MainFrameServices services;
  services.makeFinder = [](int source, ProgressCallback progress, FinishedCallback finished) {
    // The source value is an opaque pointer to the engine; the page's only option gives 0.
    return std::shared_ptr<RemovalTool::IProductFinder>(std::make_shared<RemovalTool::ProductFinder>(
        reinterpret_cast<void*>(static_cast<intptr_t>(source)), std::move(progress), std::move(finished)));
  };
  services.startWorker = [](std::function<void()> body) {
    // Counted before the thread exists, so that ActiveWorkers cannot overlook a worker that is
    // just starting. If the start fails, the count is taken back and the exception goes on to the
    // click handler, which reports it.
    ++activeWorkers;
    try {
      std::thread([body]() mutable {
        struct Done {
          ~Done() { --activeWorkers; }
        } done;
        // The body and what it holds (the controller, the finder) go before the worker
        // counts as ended: the exit-time destruction waits for no worker it cannot see.
        std::function<void()> work;
        // The swap empties the captured body, which would otherwise live until after the count has
        // dropped. Locals are destroyed in reverse order, so work releases its objects first and
        // done lowers the count last.
        work.swap(body);
        work();
      }).detach();
    } catch (...) {
      --activeWorkers;
      throw;
    }
  };
  services.restartComputer = RestartComputer;
  return services;
}

int ActiveWorkers() { return activeWorkers.load(); }

// The page is not owned: whoever implements it must call DetachPage before it is destroyed.
MainFrameController::MainFrameController(IMainFramePage& page, MainFrameServices services)
    : page(&page), services(std::move(services)) {}

void MainFrameController::SetControl(Control control, ControlState state) {
  if (page)
    page->SetControl(control, state);
}

// For a worker, the lock is held from the null check until Post returns, so the page cannot be
// detached in between. The posted call holds the controller alive and checks the page again when
// it runs, because the window may have been destroyed since.
void MainFrameController::OnWindowThread(std::function<void()> call) {
  std::unique_lock<std::recursive_mutex> lock(pageMutex);
  if (!page)
    return;
  if (page->OnWindowThread()) {
    // Only the window thread detaches the page: no lock needed while the call runs.
    lock.unlock();
    call();
    return;
  }
  std::shared_ptr<MainFrameController> self = shared_from_this();
  page->Post([self, call] {
    if (self->page)
      call();
  });
}

void MainFrameController::DetachPage() {
  // Waits for a worker that is in the middle of posting; after that, no worker can reach the page
  // through this controller.
  std::lock_guard<std::recursive_mutex> lock(pageMutex);
  page = nullptr;
}

void MainFrameController::OnCloseClicked() {
  // The window may be destroyed while the popup is open; Exit then finds no page and does nothing.
  if (page && page->ShowConfirmExit() == IDYES)
    Exit();
}

void MainFrameController::OnMinimizeClicked() {
  if (page)
    page->Minimize();
}

// REMOVE ALL depends on what is still listed: after a failed search the lists are empty and it
// stays disabled, while after a removal that could not start they are intact and it is enabled
// again.
void MainFrameController::EnableControlsAfterFailure() {
  SetControl(Control::Product, ControlState::Enabled);
  SetControl(Control::FindReference, ControlState::Enabled);
  SetControl(Control::RemoveAll,
             foundProducts.empty() && foundPaths.empty() && foundKeys.empty() ? ControlState::Disabled
                                                                               : ControlState::Enabled);
}

void MainFrameController::DisableControls() {
  SetControl(Control::FindReference, ControlState::Disabled);
  SetControl(Control::RemoveAll, ControlState::Disabled);
  SetControl(Control::Product, ControlState::Disabled);
}

void MainFrameController::OnFindReferenceClicked() {
  if (!page)
    return;
  DisableControls();
  SetState(L"");
  // Emptied before the search starts, so that a failure cannot leave the results of an earlier
  // search behind.
  foundPaths.clear();
  foundProducts.clear();
  foundKeys.clear();

  const std::optional<int> source = page->ProductValue();
  if (!source) {
    RT_LOG_ERROR(L"the value of #product is not an integer; no search started");
    EnableControlsAfterFailure();
    return;
  }
  try {
    // The controller owns the finder and the finder is given these callbacks, so strong pointers
    // here could form a cycle that keeps both alive.
    std::weak_ptr<MainFrameController> weak = shared_from_this();
    ProgressCallback progress = [weak](const std::wstring& text) {
      if (std::shared_ptr<MainFrameController> self = weak.lock())
        self->SetState(text);
    };
    FinishedCallback finished = [weak](bool removal, FailureMap& failures) {
      if (std::shared_ptr<MainFrameController> self = weak.lock())
        self->OnFinished(removal, failures);
    };
    finder = services.makeFinder(*source, progress, finished);
    // The worker gets its own pointer: a later search replaces the member without taking the
    // finder away from a running worker.
    std::shared_ptr<RemovalTool::IProductFinder> searched = finder;
    std::shared_ptr<MainFrameController> self = shared_from_this();
    services.startWorker([self, searched] { self->FindReferences(searched); });
  } catch (...) {
    // A finder that cannot be made (a product table that cannot be read) or no thread.
    ReportSearchError(LogCaughtFailure(L"cannot start the search"));
  }
}

void MainFrameController::OnRemoveAllClicked() {
  if (!page)
    return;
  DisableControls();
  // The finder that did the search also does the removal. It is null until a search has
  // successfully created one.
  std::shared_ptr<RemovalTool::IProductFinder> removing = finder;
  if (!removing) {
    RT_LOG_ERROR(L"no search to remove the results of");
    EnableControlsAfterFailure();
    return;
  }
  try {
    std::shared_ptr<MainFrameController> self = shared_from_this();
    services.startWorker([self, removing] { self->RemoveAll(removing); });
  } catch (...) {
    // The found lists stay on the page, and REMOVE ALL comes back for them.
    const unsigned long code = LogCaughtFailure(L"cannot start the removal");
    if (page)
      page->ShowError(code);
    EnableControlsAfterFailure();
    return;
  }
  // Started: what the worker posts runs after this, on this thread.
  page->ClearList();
}

void MainFrameController::OnSelectionChanged() {
  SetControl(Control::FindReference, ControlState::Enabled);
  // The listed results belong to the previous selection, so removal stays disabled until a new
  // search finds something.
  SetControl(Control::RemoveAll, ControlState::Disabled);
  SetState(L"");
  if (page)
    page->ClearList();
}

// Runs on the worker and collects into locals. The members are assigned only in the posted call,
// on the window thread, so reading them there needs no lock.
void MainFrameController::FindReferences(std::shared_ptr<RemovalTool::IProductFinder> searched) {
  FoundProductList products;
  std::set<std::wstring> paths;
  std::set<std::wstring> keys;
  try {
    searched->Search();
    searched->GetFoundProducts(products);
    searched->GetFoundPaths(paths);
    searched->GetFoundRegistryKeys(keys);
  } catch (...) {
    const unsigned long code = LogCaughtFailure(L"the search failed");
    std::shared_ptr<MainFrameController> self = shared_from_this();
    OnWindowThread([self, code] { self->ReportSearchError(code); });
    return;
  }
  std::shared_ptr<MainFrameController> self = shared_from_this();
  OnWindowThread([self, products, paths, keys] {
    self->foundProducts = products;
    self->foundPaths = paths;
    self->foundKeys = keys;
    // OnFinished takes a non-const reference, so even an empty map has to be a named variable.
    FailureMap none;
    self->OnFinished(false, none);
  });
}

// Handles only a removal that throws. A normal return posts nothing from here; the result reaches
// the page when the finder calls the finished callback it was given at the search.
void MainFrameController::RemoveAll(std::shared_ptr<RemovalTool::IProductFinder> removing) {
  try {
    removing->Remove();
  } catch (unsigned code) {
    RT_LOG_ERROR(L"the removal stopped: the uninstall ended with " << code);
    std::shared_ptr<MainFrameController> self = shared_from_this();
    OnWindowThread([self, code] { self->ReportRemoveError(code); });
  } catch (...) {
    const unsigned long code = LogCaughtFailure(L"the removal failed");
    std::shared_ptr<MainFrameController> self = shared_from_this();
    OnWindowThread([self, code] { self->ReportUnknownRemoveError(code); });
  }
}

void MainFrameController::SetState(const std::wstring& text) {
  std::shared_ptr<MainFrameController> self = shared_from_this();
  // The text is captured by value, because the caller's string may be gone by the time a posted
  // call runs.
  OnWindowThread([self, text] {
    if (self->page)
      self->page->SetStateText(text);
  });
}

void MainFrameController::OnFinished(bool removal, FailureMap& failures) {
  std::shared_ptr<MainFrameController> self = shared_from_this();
  // The failures are copied for the same reason: the finder's map need not outlive this call.
  OnWindowThread([self, removal, failures] {
    if (!removal) {
      // Cleared before the results are shown: ShowSearchResults may write "No references found.",
      // which clearing afterwards would wipe out.
      self->SetState(L"");
      self->ShowSearchResults();
      self->SetControl(Control::Product, ControlState::Enabled);
      self->SetControl(Control::FindReference, ControlState::Enabled);
      return;
    }
    if (failures.empty()) {
      self->SetState(L"Removing completed.");
      self->SetControl(Control::RemoveAll, ControlState::Disabled);
      self->SetControl(Control::FindReference, ControlState::Enabled);
      self->SetControl(Control::Product, ControlState::Enabled);
      return;
    }
    self->SetState(L"Some files have not been deleted.");
    self->ShowNotDeleted(failures);
    self->SetControl(Control::RemoveAll, ControlState::Enabled);
    // One access-denied failure is enough to offer the restart. With codes 32 and 5 it is offered,
    // since ERROR_ACCESS_DENIED is 5; with 32 alone it is not.
    bool pendingRestart = false;
    for (const auto& failure : failures)
      pendingRestart = pendingRestart || failure.second == ERROR_ACCESS_DENIED;
    // The order of the tests matters: the question is asked only if a restart is pending and the
    // page still exists, and the computer restarts only on a yes. If the window goes during the
    // popup, the SetControl calls below do nothing.
    if (pendingRestart && self->page && self->page->ShowRestart() == IDYES && self->services.restartComputer)
      self->services.restartComputer();
    self->SetControl(Control::FindReference, ControlState::Enabled);
    self->SetControl(Control::Product, ControlState::Enabled);
  });
}

void MainFrameController::ShowSearchResults() {
  if (!page)
    return;
  page->ClearList();
  const std::wstring markup = SearchResultMarkup(foundProducts, foundPaths, foundKeys);
  if (!markup.empty())
    page->AppendToList(markup);
  // Only the enabling is done here; with nothing found, REMOVE ALL keeps the disabled state it got
  // at the click.
  if (!foundProducts.empty() || !foundPaths.empty() || !foundKeys.empty())
    SetControl(Control::RemoveAll, ControlState::Enabled);
  else
    SetState(L"No references found.");
}

void MainFrameController::ShowNotDeleted(const FailureMap& failures) {
  if (!page)
    return;
  page->ClearList();
  page->AppendToList(NotDeletedMarkup(failures));
}

void MainFrameController::ReportRemoveError(unsigned long code) {
  if (!page)
    return;
  // ShowError returns when the popup has closed, so the user sees the code before the application
  // leaves. The controls are not enabled again on this path.
  page->ShowError(code);
  Exit();
}

void MainFrameController::ReportUnknownRemoveError(unsigned long code) { ReportRemoveError(code); }

void MainFrameController::ReportSearchError(unsigned long code) {
  if (!page)
    return;
  // The search cleared the found lists: the page must not go on showing them.
  page->ClearList();
  // The controls come back only after the popup has closed. If the window went away meanwhile,
  // SetControl finds no page and skips them.
  page->ShowError(code);
  EnableControlsAfterFailure();
}

void MainFrameController::Exit() {
  std::shared_ptr<MainFrameController> self = shared_from_this();
  // On the window thread the page closes at once, from a worker the close is posted, and after the
  // page is detached nothing happens.
  OnWindowThread([self] {
    if (self->page)
      self->page->Close();
  });
}
