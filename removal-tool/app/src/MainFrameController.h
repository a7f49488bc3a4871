#pragma once
// What the main window shows and does, apart from the window itself: the searches and
// removals on worker threads, the state line, the result list and the failure report, the
// popups it opens and leaving. The window (MainFrame) is one implementation of the page;
// the tests give a fake one.
#include "RemovalTool/ProductFinder.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

enum class Control { FindReference, RemoveAll, Product };
enum class ControlState { Enabled, Disabled };

// The page of the main window, as the controller changes it. Every operation but
// OnWindowThread and Post runs on the window thread only.
struct IMainFramePage {
  virtual void SetStateText(const std::wstring& text) = 0;
  virtual void SetControl(Control control, ControlState state) = 0;
  virtual void ClearList() = 0;
  virtual void AppendToList(const std::wstring& markup) = 0;
  // The value of "#product" when it is an integer.
  virtual std::optional<int> ProductValue() = 0;
  // The popups; each returns when it has closed (the dialog command id, or -1).
  virtual int ShowConfirmExit() = 0;
  virtual int ShowRestart() = 0;
  virtual void ShowError(unsigned long code) = 0;
  virtual void Minimize() = 0;
  // Leaves the application: the window closes for good.
  virtual void Close() = 0;
  // Any thread.
  virtual bool OnWindowThread() = 0;
  virtual void Post(std::function<void()> call) = 0;

protected:
  ~IMainFramePage() = default;
};

// What the controller needs from the process: finders, worker threads and the restart.
struct MainFrameServices {
  std::function<std::shared_ptr<RemovalTool::IProductFinder>(int source, ProgressCallback, FinishedCallback)> makeFinder;
  // Runs the body on a new detached thread; throws when no thread can be started.
  std::function<void(std::function<void()> body)> startWorker;
  std::function<void()> restartComputer;
};

// The default services: RemovalTool::ProductFinder, detached std::thread workers counted by
// ActiveWorkers, the restart of Windows.
MainFrameServices DefaultMainFrameServices();
// Workers started through the default services that have not ended yet.
int ActiveWorkers();

class MainFrameController : public std::enable_shared_from_this<MainFrameController> {
public:
  MainFrameController(IMainFramePage& page, MainFrameServices services);
  MainFrameController(const MainFrameController&) = delete;
  MainFrameController& operator=(const MainFrameController&) = delete;

  // Window thread: the page's events.
  void OnCloseClicked();
  void OnMinimizeClicked();
  void OnFindReferenceClicked();
  void OnRemoveAllClicked();
  void OnSelectionChanged();

  // Any thread; a worker's call is posted to the window thread.
  void SetState(const std::wstring& text);
  void OnFinished(bool removal, FailureMap& failures);
  void Exit();

  // The page goes away (its window is being destroyed): later calls from workers are dropped.
  void DetachPage();

  // Window thread.
  void ShowSearchResults();
  void ShowNotDeleted(const FailureMap& failures);
  void ReportRemoveError(unsigned long code);
  void ReportUnknownRemoveError(unsigned long code);
  void ReportSearchError(unsigned long code);

  const FoundProductList& FoundProducts() const { return foundProducts; }
  const std::set<std::wstring>& FoundPaths() const { return foundPaths; }
  const std::set<std::wstring>& FoundKeys() const { return foundKeys; }

private:
  // Worker bodies; each holds its own finder.
  void FindReferences(std::shared_ptr<RemovalTool::IProductFinder> searched);
  void RemoveAll(std::shared_ptr<RemovalTool::IProductFinder> removing);

  // Runs the call on the window thread: at once there, else posted while the page exists.
  void OnWindowThread(std::function<void()> call);
  // A worker starts: the three controls, in this order.
  void DisableControls();
  void EnableControlsAfterFailure();
  void SetControl(Control control, ControlState state);

  IMainFramePage* page; // null once detached; guarded by pageMutex off the window thread
  std::recursive_mutex pageMutex;
  MainFrameServices services;
  std::shared_ptr<RemovalTool::IProductFinder> finder;
  FoundProductList foundProducts;
  std::set<std::wstring> foundPaths;
  std::set<std::wstring> foundKeys;
};
