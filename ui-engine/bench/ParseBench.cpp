// Parsing and styling the rows of a large search result, appended to the result list in
// one SciterSetElementHtml, beside the floor: building the same strings into a
// std::vector<std::wstring> from UTF-8 (reading the text once). Run through scripts/bench.
//
//   ui-engine-parse-bench.exe [--rows N] [--runs N]
//
// Prints the median times, their ratio and the peak working set after each part.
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
#include "html/HtmlParser.h"
#include "window/WindowState.h"

namespace {

// Each engine run loads this page anew and appends to the element with class remove-list. The rows
// are p elements of class path, so both the general p rule and the path rule apply to them, and
// the later, more specific padding-left wins.
const char kPage[] = R"PAGE(<html><head><title>Tessary</title><style>
body { width: 880dip; height: 589dip; margin: 0; display: flex; flex-direction: column; font: 13px "Roboto", Arial; }
.content { flex-grow: 1; display: flex; flex-direction: column; padding: 20px 24px 0 24px; overflow: hidden; }
.remove-list { flex-grow: 1; height: 1px; overflow-y: auto; font-size: 12px; line-height: 20px; color: #2c3a4a; }
.remove-list p { margin: 0; padding: 1px 14px; white-space: nowrap; }
.remove-list p span { color: #6b7886; }
.remove-list p span:first-child { color: #1f2a37; font-weight: 500; margin-right: 8px; }
.remove-list p.path { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; color: #3a4757; padding-left: 26px; }
.remove-list .error-code { color: #e8730c; font-weight: 500; }
.btn-primary:hover { background-color: #3b78e6; } .btn-primary:disabled { color: #f2f5f9; }
</style></head><body role="window-caption"><div class="content"><div class="remove-list"></div>
<p id="state"></p><button id="find-reference" class="btn btn-primary">FIND REFERENCES</button></div></body></html>)PAGE";

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Needs at least one value, which the check for zero runs in main ensures. For an even count it
// takes the upper middle value.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The peak of the whole process so far. It never falls, so the later reading also covers the
// floor; two equal readings mean that the engine runs needed no more than the floor did.
double PeakWorkingSetMb() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof(c);
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c));
  return static_cast<double>(c.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Receives a match through the pointer given as param. TRUE ends the walk, so the first match is
// kept; with no match the caller's handle stays null.
BOOL CALLBACK TakeFirst(HELEMENT he, LPVOID p) {
  *static_cast<HELEMENT*>(p) = he;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned rows = 20000, runs = 5;
  // Arguments are read in pairs of name and value. A last name without a value is not looked at,
  // and an unknown pair is skipped.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rows"))
      rows = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--runs"))
      runs = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  // Also catches text that is not a number, which strtoul turns into 0. Without a row or a run,
  // out.back() and Median would read from empty vectors.
  if (!rows || !runs) {
    std::fprintf(stderr, "usage: ui-engine-parse-bench [--rows N] [--runs N]\n");
    return 2;
  }

  // The same texts for both: each path, and the rows as the result list receives them.
  std::vector<std::string> paths;
  std::string html;
  paths.reserve(rows);
  for (unsigned i = 0; i < rows; ++i) {
    // The two escaped bytes are one UTF-8 character, so the conversion has to decode and the
    // result is shorter than its input. Row 250 lands in the folder ending in 2, as file-250.txt.
    paths.push_back("C:\\Users\\tester\\AppData\\Local\\Tessary\\Kaleon 12\\Cache\\f\xC3\xBCr-" + std::to_string(i / 100) +
                    "\\file-" + std::to_string(i) + ".txt");
    html += "<p class=\"path\">" + paths.back() + "</p>";
  }

  std::vector<double> floorMs;
  std::size_t checksum = 0;
  for (unsigned r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    // The allocations belong to the timed work. The strings are freed at the end of the loop body,
    // after the clock has been read.
    std::vector<std::wstring> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) {
      int n = MultiByteToWideChar(CP_UTF8, 0, p.data(), static_cast<int>(p.size()), nullptr, 0);
      std::wstring w(static_cast<std::size_t>(n), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, p.data(), static_cast<int>(p.size()), &w[0], n);
      out.push_back(std::move(w));
    }
    floorMs.push_back(Ms(std::chrono::steady_clock::now() - t0));
    // Uses the result, so that the compiler cannot drop the work being timed.
    checksum += out.back().size();
  }
  // Has to be read before the engine starts, as the peak cannot go back down.
  double floorPeak = PeakWorkingSetMb();

  const SciterAPI& api = *UiEngine::Api();
  // No window is created. The value merely has to be the same in every call below, so that they
  // all reach one window state.
  HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0xBE0000));
  std::vector<double> parseMs, styleMs, totalMs;
  for (unsigned r = 0; r < runs; ++r) {
    // A fresh page for each run, loaded before the clock starts, so every run appends to an empty
    // list.
    api.SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(kPage), sizeof(kPage) - 1, L"app://base/bench.htm");
    HELEMENT root = nullptr, list = nullptr;
    api.SciterGetRootElement(hwnd, &root);
    api.SciterSelectElements(root, ".remove-list", &TakeFirst, &list);
    UiEngine::Document& doc = *UiEngine::FindWindowState(hwnd)->document;

    auto t0 = std::chrono::steady_clock::now();
    api.SciterSetElementHtml(list, reinterpret_cast<const BYTE*>(html.data()), static_cast<UINT>(html.size()),
                             SIH_APPEND_AFTER_LAST);
    auto t1 = std::chrono::steady_clock::now();
    // Styling is forced here to give it a time of its own, apart from parsing and inserting.
    doc.Restyle();
    auto t2 = std::chrono::steady_clock::now();
    parseMs.push_back(Ms(t1 - t0));
    styleMs.push_back(Ms(t2 - t1));
    // In one run this is the sum of the other two, but the printed medians may come from different
    // runs and need not add up.
    totalMs.push_back(Ms(t2 - t0));
    // Must come before the state is dropped: no reference was taken on the list, so its handle
    // lives no longer than the page.
    checksum += UiEngine::Element::FromHandle(list)->children().size();
    UiEngine::DropWindowState(hwnd);
  }
  double enginePeak = PeakWorkingSetMb();

  // Where the parse time goes: the tokenizer and tree builder alone, into a detached tree.
  std::vector<double> buildMs;
  for (unsigned r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    // The nodes belong to no document, so this time leaves out inserting them. They are freed
    // after the clock has been read.
    auto nodes = UiEngine::html::ParseFragment(html);
    buildMs.push_back(Ms(std::chrono::steady_clock::now() - t0));
    checksum += nodes.size();
  }

  double f = Median(floorMs), p = Median(parseMs), s = Median(styleMs), t = Median(totalMs);
  std::printf("%u rows, %u runs (median)\n", rows, runs);
  std::printf("%-44s %10.2f ms\n", "floor: UTF-8 -> std::vector<std::wstring>", f);
  std::printf("%-44s %10.2f ms\n", "engine: parse + insert (SciterSetElementHtml)", p);
  std::printf("%-44s %10.2f ms\n", "  of which tokenizing + building the nodes", Median(buildMs));
  std::printf("%-44s %10.2f ms\n", "engine: styling (cascade)", s);
  std::printf("%-44s %10.2f ms\n", "engine: total", t);
  // The limit is only printed; a higher ratio does not change the exit code.
  std::printf("ratio engine / floor: %.2f (keep within 10)\n", t / f);
  std::printf("peak working set: %.1f MB after the floor, %.1f MB after the engine runs\n", floorPeak, enginePeak);
  return checksum == 0 ? 1 : 0;
}
