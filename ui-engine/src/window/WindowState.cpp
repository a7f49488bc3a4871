#include "window/WindowState.h"

#include <vector>

namespace UiEngine {
namespace {
// Never destroyed: a window still alive at process exit keeps its state (its document,
// its drawing objects) rather than tearing it down after the libraries below it are gone.
std::map<HWND, std::unique_ptr<WindowState>>& Live() {
  static auto* live = new std::map<HWND, std::unique_ptr<WindowState>>();
  return *live;
}
// Dropped under a dispatch; freed when their outermost dispatch ends.
std::vector<std::unique_ptr<WindowState>>& Dropped() {
  static auto* dropped = new std::vector<std::unique_ptr<WindowState>>();
  return *dropped;
}
}  // namespace

WindowState::~WindowState() = default;

WindowState* FindWindowState(HWND hwnd) {
  auto& live = Live();
  auto it = live.find(hwnd);
  return it == live.end() ? nullptr : it->second.get();
}

WindowState& WindowStateFor(HWND hwnd) {
  auto& live = Live();
  if (auto it = live.find(hwnd); it != live.end()) return *it->second;
  auto made = std::make_unique<WindowState>(hwnd);  // made first: a failure leaves no empty entry
  WindowState& ws = *made;
  live.emplace(hwnd, std::move(made));
  return ws;
}

void DropWindowState(HWND hwnd) {
  auto& live = Live();
  auto it = live.find(hwnd);
  if (it == live.end()) return;
  WindowState& ws = *it->second;
  ws.destroyed = true;
  ws.callback = nullptr;
  ws.callbackParam = nullptr;
  ws.elementProc = nullptr;
  ws.elementTag = nullptr;
  ws.subscription = 0;
  if (ws.dispatchDepth > 0) {
    // Should there be no room to move it, it stays where it is, marked: the outermost
    // dispatch frees it there.
    Dropped().push_back(std::move(it->second));
    live.erase(it);
    return;
  }
  // Freed here, the extension first (it may refer to the document).
  std::unique_ptr<WindowState> owned = std::move(it->second);
  live.erase(it);
  owned->ext.reset();
}

std::map<UINT, UINT_PTR>& EngineOptions() {
  static auto* options = new std::map<UINT, UINT_PTR>();
  return *options;
}

void BeginDispatch(WindowState& ws) { ++ws.dispatchDepth; }

void EndDispatch(WindowState& ws) {
  if (--ws.dispatchDepth > 0 || !ws.destroyed) return;
  std::unique_ptr<WindowState> owned;
  auto& dropped = Dropped();
  for (auto it = dropped.begin(); it != dropped.end() && !owned; ++it) {
    if (it->get() != &ws) continue;
    owned = std::move(*it);
    dropped.erase(it);
  }
  auto& live = Live();
  if (auto it = live.find(ws.hwnd); !owned && it != live.end() && it->second.get() == &ws) {
    owned = std::move(it->second);
    live.erase(it);
  }
  if (owned) owned->ext.reset();
}

}  // namespace UiEngine
