// The result list filled with one-line path rows, beside a native LISTBOX filled with the
// same strings the way a Win32 program fills a large list (WM_SETREDRAW off, LB_INITSTORAGE,
// LB_ADDSTRING, WM_SETREDRAW on). Each side: fill, paint the window, scroll to the end, paint
// again; both windows have the same size. Needs a display (scripts/bench provides one).
//
//   ui-engine-list-bench.exe [--rows 1000,20000,100000] [--runs N] [--detail] [--engine-only] [--marks]
//
// Prints the median times, their ratio, the time per row and the working-set growth.
#include <UiEngine/Api.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dom/Document.h"
#include "paint/DibPainter.h"
#include "window/WindowHost.h"
#include "window/WindowState.h"

namespace {

// Times each kind of painter call (--detail), to see where a paint goes.
class TimingPainter : public UiEngine::Painter {
 public:
  // Keeps a reference and no copy, so the wrapped painter must outlive this one.
  explicit TimingPainter(UiEngine::Painter& inner) : p_(inner) {}
  // Total milliseconds and number of calls per slot. The slot numbers passed to Time must keep the
  // order of the names table in RunEngine. Slot 0 also takes Save and Restore, slot 3 takes both
  // strokes and borders, slot 7 both ends of an opacity group.
  double t[8] = {};
  int n[8] = {};
  template <class F>
  void Time(int k, F f) {
    // The two clock reads enclose just the forwarded call, so a slot holds the inner painter's
    // time and not the renderer's own work between calls.
    auto a = std::chrono::steady_clock::now();
    f();
    t[k] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    ++n[k];
  }
  void Save() override { Time(0, [&] { p_.Save(); }); }
  void Restore() override { Time(0, [&] { p_.Restore(); }); }
  void ClipRect(const UiEngine::RectF& r) override { Time(0, [&] { p_.ClipRect(r); }); }
  void ClipRoundRect(const UiEngine::RectF& r, const UiEngine::Radii& x) override { Time(0, [&] { p_.ClipRoundRect(r, x); }); }
  // Translate and ClipBounds are forwarded untimed; their cost shows up only in the page paint
  // total.
  void Translate(float dx, float dy) override { p_.Translate(dx, dy); }
  UiEngine::RectF ClipBounds() const override { return p_.ClipBounds(); }
  void FillRect(const UiEngine::RectF& r, const UiEngine::Brush& b) override { Time(1, [&] { p_.FillRect(r, b); }); }
  void FillRoundRect(const UiEngine::RectF& r, const UiEngine::Radii& x, const UiEngine::Brush& b) override {
    Time(2, [&] { p_.FillRoundRect(r, x, b); });
  }
  void StrokeRoundRect(const UiEngine::RectF& r, const UiEngine::Radii& x, float w, UiEngine::Color c) override {
    Time(3, [&] { p_.StrokeRoundRect(r, x, w, c); });
  }
  void DrawBorders(const UiEngine::RectF& r, const UiEngine::Radii& x, const UiEngine::Borders& b) override {
    Time(3, [&] { p_.DrawBorders(r, x, b); });
  }
  void DrawBoxShadow(const UiEngine::RectF& r, const UiEngine::Radii& x, const UiEngine::BoxShadow& s) override {
    Time(4, [&] { p_.DrawBoxShadow(r, x, s); });
  }
  void DrawTextRun(UiEngine::FontHandle f, const wchar_t* s, std::size_t l, UiEngine::PointF o, UiEngine::Color c,
                   UiEngine::TextDecoration d, float ls) override {
    Time(5, [&] { p_.DrawTextRun(f, s, l, o, c, d, ls); });
  }
  void DrawImage(const UiEngine::Image& i, const UiEngine::RectF& r, float o) override { Time(6, [&] { p_.DrawImage(i, r, o); }); }
  void PushOpacity(float o) override { Time(7, [&] { p_.PushOpacity(o); }); }
  void PopOpacity() override { Time(7, [&] { p_.PopOpacity(); }); }

 private:
  UiEngine::Painter& p_;
};

// The same numbers stand in the body rule of kPage, so that the page fills the window. Change them
// together.
constexpr int kWidth = 880, kHeight = 589;
bool detail = false;      // --detail: where the engine's time goes
bool engineOnly = false;  // --engine-only: no list box, for profiling the engine alone
bool marks = false;       // --marks: each engine run's phase boundaries on the steady clock, in seconds

// RunEngine finds the list by its class remove-list. The 1px height with flex-grow gives the list
// the space left between the bars, so it scrolls its rows instead of growing with them. A row is
// 22px high: a 20px line and 1px of padding above and below.
const char kPage[] = R"PAGE(<html><head><title>Tessary</title><style>
html { background-color: #f4f6f9; }
body { width: 880dip; height: 589dip; margin: 0; box-sizing: border-box; display: flex; flex-direction: column;
       font: 13px "Segoe UI", Arial, sans-serif; color: #1f2a37; overflow: hidden; }
.top-bar { height: 64px; flex-shrink: 0; background: #ffffff; border-bottom: 1px solid #e2e7ee; }
.content { flex-grow: 1; display: flex; flex-direction: column; padding: 20px 24px 0 24px; overflow: hidden; }
.remove-list { flex-grow: 1; height: 1px; padding: 8px 0; box-sizing: border-box; background: #ffffff;
               border: 1px solid #d5dce6; border-radius: 8px; overflow-x: hidden; overflow-y: auto;
               font-size: 12px; line-height: 20px; color: #2c3a4a; scrollbar-width: thin; scrollbar-color: #b4bfcd #f1f4f8; }
.remove-list p { margin: 0; padding: 1px 14px; white-space: nowrap; }
.remove-list p.path { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; color: #3a4757; padding-left: 26px; }
.bottom-bar { height: 72px; flex-shrink: 0; display: flex; align-items: center; padding: 0 24px; }
#state { flex-grow: 1; width: 1px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
button { width: 184px; height: 36px; border-radius: 18px; background: #2f6bd8; color: white; border: 1px solid #2a61c4; }
</style></head><body role="window-caption"><div class="top-bar"></div>
<div class="content"><div class="remove-list"></div></div>
<div class="bottom-bar"><p id="state"></p><button id="find-reference">FIND REFERENCES</button></div></body></html>)PAGE";

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// The steady clock counts from an arbitrary point, so these values have a meaning only beside
// other readings of the same clock.
double Secs(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. The vector must not be empty; main makes sure of that by doing at
// least one run per size.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The working set at this moment, not its peak. It can shrink as well as grow, so a difference of
// two readings may be negative.
double WorkingSetMb() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof(c);
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c));
  return static_cast<double>(c.WorkingSetSize) / (1024.0 * 1024.0);
}

// The same index gives the same path in every run: 1000 gives "Set 003" and "filter-001000.dll",
// since 1000 % 997 is 3. The text holds no & or <, which lets main put it into markup without
// escaping.
std::wstring PathOf(int i) {
  wchar_t buf[300];
  swprintf(buf, 300,
           L"C:\\Program Files (x86)\\Tessary\\Kaleon 12\\Modules\\Imaging\\Filters\\Set %03d\\filter-%06d.dll",
           i % 997, i);
  return buf;
}

std::string Utf8(const std::wstring& w) {
  // The first call has no buffer and returns the number of bytes needed. The length is passed
  // explicitly, so no terminating zero is counted or written.
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

void Pump() {
  MSG msg;
  // Takes messages of all windows of this thread and returns as soon as the queue is empty,
  // without waiting for more.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK EngineProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BOOL handled = FALSE;
  // The engine sees every message first. Its result counts only when it sets handled; the rest
  // goes to the default procedure.
  LRESULT r = UiEngine::Api()->SciterProcND(hwnd, msg, wp, lp, &handled);
  if (handled) return r;
  // Nonzero tells Windows that the background needs no erasing, which keeps DefWindowProcW from
  // doing it before a paint.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Searches depth first and includes e itself, so the result is the first match in document order,
// or null. Children that are not elements are passed over.
UiEngine::Element* FindClass(UiEngine::Element& e, const char* cls) {
  if (e.HasClass(cls)) return &e;
  for (auto& c : e.children())
    if (UiEngine::Element* ce = c->AsElement())
      if (UiEngine::Element* r = FindClass(*ce, cls)) return r;
  return nullptr;
}

struct Result {
  double ms = 0;
  double workingSetMb = 0;
  // Stays false when the window or the list could not be had; main then ends the program.
  bool ok = false;
};

// Our engine: the rows appended in one call, painted, scrolled to the end, painted again.
Result RunEngine(const std::string& rows) {
  Result res;
  // A popup without a frame has a client area of the full window size. The class must be
  // registered by now, which main does before the first run.
  HWND hwnd = CreateWindowExW(0, L"ListBenchEngine", L"engine", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return res;
  const SciterAPI* api = UiEngine::Api();
  // The size leaves out the terminating zero of the literal. Loading is synchronous, so the
  // document can be looked up on the next line.
  api->SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(kPage), sizeof(kPage) - 1, L"app://base/bench.htm");
  UiEngine::WindowState* ws = UiEngine::FindWindowState(hwnd);
  UiEngine::Element* list = ws && ws->document ? FindClass(ws->document->root(), "remove-list") : nullptr;
  if (!list) {
    DestroyWindow(hwnd);
    return res;
  }
  // The empty page is painted and waiting messages are handled before the first readings, so that
  // neither counts towards the rows.
  api->SciterUpdateWindow(hwnd);
  Pump();
  double ws0 = WorkingSetMb();
  auto t0 = Clock::now();
  api->SciterSetElementHtml(list->handle(), reinterpret_cast<const BYTE*>(rows.data()), static_cast<UINT>(rows.size()),
                            SIH_APPEND_AFTER_LAST);
  auto tParsed = Clock::now();
  if (detail) {
    // Forces the styling now so that it can be timed apart from layout and paint. Without --detail
    // nothing happens between the two clock reads, and the third value of a --marks line then
    // falls together with the second.
    ws->document->Restyle();
  }
  auto tStyled = Clock::now();
  InvalidateRect(hwnd, nullptr, FALSE);
  // Sends WM_PAINT directly instead of leaving it in the queue, so the paint is over when the
  // clock is read.
  UpdateWindow(hwnd);
  auto tPainted = Clock::now();
  if (detail) {
    std::printf("  after the first paint:\n");
    auto& st = static_cast<UiEngine::window::WindowHost*>(ws->ext.get())->layout().stats();
    std::printf("  sync %.1f ms, layout %.1f ms, %u boxes laid out, %u styles computed\n", st.syncMs, st.layoutMs,
                st.boxesLaidOut, st.stylesComputed);

  }
  if (detail)
    std::printf("  parse %.1f ms, restyle %.1f ms, layout+paint %.1f ms\n", Ms(tParsed - t0), Ms(tStyled - tParsed),
                Ms(tPainted - tStyled));
  // To the end the way a user gets there: the wheel over the list.
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // WM_MOUSEWHEEL carries screen coordinates, hence the window's position is added. The point is
  // 440, 294 within the window, which lies inside the list.
  POINT over{rc.left + kWidth / 2, rc.top + kHeight / 2};
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 30000)), MAKELPARAM(over.x, over.y));
  UpdateWindow(hwnd);
  // GDI may hold drawing calls back in a batch. Flushing it puts their cost before the clock read;
  // RunListBox does the same, so both sides are timed alike.
  GdiFlush();
  auto t1 = Clock::now();
  if (detail) {
    std::printf("  scroll+paint %.1f ms\n", Ms(t1 - tPainted));

    // The measured span ended at t1, so none of the extra work below counts in the reported time.
    auto* host = static_cast<UiEngine::window::WindowHost*>(ws->ext.get());
    RECT all{0, 0, kWidth, kHeight};
    {
      UiEngine::DibSurface dib(kWidth, kHeight);
      UiEngine::DibPainter painter(dib, host->measurer());
      // Paints the page once more into a bitmap off screen, through the timing wrapper. The slots
      // add up to less than the page paint line, which also holds the renderer's own work and the
      // clock reads.
      TimingPainter tp(painter);
      UiEngine::render::Renderer renderer(host->layout());
      auto a = Clock::now();
      renderer.Paint(*ws->document, tp, {0, 0, kWidth, kHeight});
      std::printf("  page paint %.1f ms\n", Ms(Clock::now() - a));
      const char* names[] = {"clip", "fillrect", "fillround", "borders", "shadow", "text", "image", "opacity"};
      for (int k = 0; k < 8; ++k) if (tp.n[k]) std::printf("    %-10s %4d calls %8.2f ms\n", names[k], tp.n[k], tp.t[k]);
    }
    {
      // Line layout alone: every row again at another width, nothing made anew.
      auto a = Clock::now();
      // One pixel less, 879 instead of 880, changes the width the rows are laid out for. The
      // second call goes back to the real width, which the repaints below need.
      host->layout().Layout(*ws->document, kWidth - 1, kHeight);
      auto b = Clock::now();
      host->layout().Layout(*ws->document, kWidth, kHeight);
      std::printf("  relayout at another width %.1f ms, back %.1f ms\n", Ms(b - a), Ms(Clock::now() - b));
    }
    for (int k = 0; k < 3; ++k) {
      auto a = Clock::now();
      host->PaintSurface(all);
      auto b = Clock::now();
      // Nothing has changed since the paint just before, so this shows what it costs to find the
      // layout still valid.
      host->EnsureLayout();
      auto c = Clock::now();
      std::printf("  repaint %.1f ms (layout check %.2f ms)\n", Ms(b - a), Ms(c - b));
    }
  }
  // Covers the append, both paints and the wheel message. Creating the window and loading the page
  // came before t0.
  res.ms = Ms(t1 - t0);
  // Read while the window still exists; after DestroyWindow the rows could already be freed and
  // the growth would be lost.
  res.workingSetMb = WorkingSetMb() - ws0;
  res.ok = true;
  if (marks)
    std::printf("mark %.6f %.6f %.6f %.6f %.6f\n", Secs(t0), Secs(tParsed), Secs(tStyled), Secs(tPainted), Secs(t1));
  DestroyWindow(hwnd);
  Pump();
  return res;
}

// The native control filled the efficient way.
Result RunListBox(const std::vector<std::wstring>& strings) {
  Result res;
  // LBS_NOINTEGRALHEIGHT keeps the height asked for. Without it the control would shrink to a
  // whole number of rows and the two windows would differ in size.
  HWND hwnd = CreateWindowExW(0, L"LISTBOX", L"listbox",
                              WS_POPUP | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, 0, 0, kWidth,
                              kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return res;
  // A stock font, so there is nothing to delete afterwards.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  UpdateWindow(hwnd);
  Pump();
  std::size_t bytes = 0;
  // LB_INITSTORAGE takes its size in bytes, terminating zeros included: a string of 10 characters
  // counts as 22.
  for (const auto& s : strings) bytes += (s.size() + 1) * sizeof(wchar_t);
  double ws0 = WorkingSetMb();
  auto t0 = Clock::now();
  // Keeps the control from updating its display after each added string.
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd, LB_INITSTORAGE, strings.size(), bytes);
  for (const auto& s : strings) SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // Must come before the invalidation: with redraw still off, UpdateWindow would have nothing to
  // paint.
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // Needs at least one string. The control stops at its last full page, so the final row ends up
  // at the bottom and not at the top.
  SendMessageW(hwnd, LB_SETTOPINDEX, strings.size() - 1, 0);
  UpdateWindow(hwnd);
  GdiFlush();
  auto t1 = Clock::now();
  res.ms = Ms(t1 - t0);
  res.workingSetMb = WorkingSetMb() - ws0;
  res.ok = true;
  DestroyWindow(hwnd);
  Pump();
  return res;
}

// Reads numbers separated by commas: "1000,20000" gives 1000 and 20000. atoi stops at the comma,
// then the inner loop moves past it. An empty item gives 0, so "5,,7" becomes 5, 0, 7, while a
// comma at the very end adds nothing.
std::vector<int> ParseList(const char* s) {
  std::vector<int> out;
  for (const char* p = s; *p;) {
    out.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> scales{1000, 20000, 100000};
  int runs = 3;
  // Unknown arguments are ignored, as is --rows or --runs with no value after it. The run count is
  // raised to at least 1, which Median relies on.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--detail")) detail = true;
    else if (!std::strcmp(argv[i], "--engine-only")) engineOnly = true;
    else if (!std::strcmp(argv[i], "--marks")) marks = true;
    else if (i + 1 < argc && !std::strcmp(argv[i], "--rows")) scales = ParseList(argv[++i]);
    else if (i + 1 < argc && !std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[++i]));
  }
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = EngineProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ListBenchEngine";
  RegisterClassExW(&wc);
  // Starts the engine once for all sizes and runs; the call with FALSE at the end releases it.
  UiEngine::Api()->SciterStartStop(TRUE);

  std::printf("List bench: %dx%d window, rows appended in one SciterSetElementHtml vs a LISTBOX "
              "(WM_SETREDRAW off, LB_INITSTORAGE, LB_ADDSTRING, WM_SETREDRAW on); fill, paint, scroll to the "
              "end, paint. Medians of %d runs.\n",
              kWidth, kHeight, runs);
  std::printf("%8s %12s %12s %8s %14s %14s %12s %12s\n", "rows", "engine ms", "listbox ms", "ratio", "engine us/row",
              "listbox us/row", "engine +MB", "listbox +MB");
  bool withinTwice = true;
  for (int rows : scales) {
    // Both forms of the rows are built before any timing, from the same paths, so the two sides
    // show identical text.
    std::vector<std::wstring> strings;
    strings.reserve(static_cast<std::size_t>(rows));
    std::string html;
    for (int i = 0; i < rows; ++i) {
      strings.push_back(PathOf(i));
      html += "<p class=\"path\">";
      html += Utf8(strings.back());
      html += "</p>";
    }
    std::vector<double> engineMs, boxMs, engineMb, boxMb;
    // The large sizes get fewer runs: 3 become 2 and 5 become 3, while 1 stays 1. With two runs
    // the median is the slower one.
    int n = rows >= 100000 ? std::max(1, runs / 2 + 1) : runs;
    for (int r = 0; r < n; ++r) {
      Result e = RunEngine(html);
      // With --engine-only the engine's result stands in for the list box too, so the list box
      // columns repeat it and the ratio comes out as 1.
      Result b = engineOnly ? e : RunListBox(strings);
      if (!e.ok || !b.ok) {
        std::printf("could not create the windows (is there a display?)\n");
        return 1;
      }
      engineMs.push_back(e.ms);
      boxMs.push_back(b.ms);
      engineMb.push_back(e.workingSetMb);
      boxMb.push_back(b.workingSetMb);
    }
    double em = Median(engineMs), bm = Median(boxMs);
    // A zero list box time gives a ratio of 0 instead of a division by zero. The columns per row
    // turn milliseconds into microseconds: 50 ms for 20000 rows is 2.50.
    double ratio = bm > 0 ? em / bm : 0;
    // One size above twice the native time is enough to turn the closing verdict. It is printed
    // only; the exit code stays 0.
    if (ratio > 2) withinTwice = false;
    // Memory of the first run: later runs reuse what the earlier ones freed.
    std::printf("%8d %12.1f %12.1f %8.2f %14.2f %14.2f %12.1f %12.1f\n", rows, em, bm, ratio, em * 1000 / rows,
                bm * 1000 / rows, engineMb.front(), boxMb.front());
    // Shows each size as soon as it is done, also when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
  std::printf("%s\n", withinTwice ? "engine within 2x of the native list box at every size"
                                  : "engine NOT within 2x of the native list box");
  UiEngine::Api()->SciterStartStop(FALSE);
  return 0;
}
