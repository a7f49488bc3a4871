// Start-up benchmark: the time from starting a program to the first paint of its window,
// measured from outside (window found by its title, its pixels read from the screen), for the
// tool beside a bare Win32 program that paints a window of the same size, in the same run.
//   app-startup-bench.exe TOOL BARE [--runs N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool NearBackground(COLORREF colour) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  return std::abs(r - 0xf4) <= 6 && std::abs(g - 0xf6) <= 6 && std::abs(b - 0xf9) <= 6;
}

// Seconds until the program's window shows the page background at a point of its content
// area; negative when it does not within the time.
double TimeToFirstPaint(const std::wstring& program, const wchar_t* title) {
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const double start = Now();
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  double painted = -1;
  HDC screen = GetDC(nullptr);
  while (Now() - start < 30) {
    HWND window = FindWindowW(nullptr, title);
    RECT rect{};
    if (window && IsWindowVisible(window) && GetWindowRect(window, &rect) && rect.right - rect.left >= 800) {
      // Inside the content area, left of the list: the page's background.
      if (NearBackground(GetPixel(screen, rect.left + 12, rect.top + 100)) &&
          NearBackground(GetPixel(screen, rect.right - 12, rect.bottom - 100))) {
        painted = Now() - start;
        break;
      }
    }
    Sleep(1);
  }
  ReleaseDC(nullptr, screen);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Sleep(300);
  return painted;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: app-startup-bench TOOL BARE [--runs N]\n");
    return 2;
  }
  int runs = 5;
  if (argc >= 5 && std::wcscmp(argv[3], L"--runs") == 0)
    runs = std::max(1, _wtoi(argv[4]));
  std::vector<double> tool, bare;
  for (int i = 0; i < runs; ++i) {
    // Alternating, so that both see the same state of the machine.
    const double b = TimeToFirstPaint(argv[2], L"Bare");
    const double t = TimeToFirstPaint(argv[1], L"Tessary");
    if (b < 0 || t < 0) {
      std::fwprintf(stderr, L"run %d: %ls did not paint within 30 s\n", i + 1, b < 0 ? L"the bare program" : L"the tool");
      return 1;
    }
    bare.push_back(b);
    tool.push_back(t);
    std::wprintf(L"run %d: tool %.0f ms, bare window %.0f ms\n", i + 1, t * 1000, b * 1000);
  }
  const double t = Median(tool), b = Median(bare);
  std::wprintf(L"start-up to first paint (median of %d): tool %.0f ms, bare window %.0f ms, ratio %.2f\n", runs,
               t * 1000, b * 1000, t / b);
  return 0;
}
