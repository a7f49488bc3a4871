// Runs the variants of a fuzz test: each made from a seed of its own, so any one of them can be
// made again; each held to a time limit (its own time on a steady clock; a guard against
// hangs, not a measure of speed) and a bound on the memory it takes at its peak. A variant
// that passes either, fails an expectation, crashes, throws out of the test or never ends is
// reported with its test, index and seed, and its inputs are written to
// C:\ui-engine-fuzz\<test>-<index>-<name> in the test prefix.
// UI_ENGINE_FUZZ_VARIANT=<index> in the environment runs that variant alone;
// UI_ENGINE_FUZZ_ALL=1 goes on past a failing variant to the others.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FuzzNumbers.h"
#include "PeakMemory.h"

#ifndef UI_ENGINE_FUZZ_HOST_DIR
#define UI_ENGINE_FUZZ_HOST_DIR "C:/ui-engine-fuzz"
#endif

namespace Fuzz {

struct Budget {
  double seconds = 2;   // one variant's time
  double peakMb = 64;   // how far above the working set before it a variant may raise the peak
};

// What the running variant works on, for its report.
class Variant {
 public:
  Variant(std::string test, int index, std::uint32_t seed) : test_(std::move(test)), index_(index), seed_(seed) {}
  int index() const { return index_; }
  std::uint32_t seed() const { return seed_; }
  // Keeps an input (a page, a sheet, an image, a call log) for the report; a later one of
  // the same name replaces it.
  void Input(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& in : inputs_)
      if (in.first == name) {
        in.second = std::move(bytes);
        return;
      }
    inputs_.emplace_back(name, std::move(bytes));
  }
  std::string Describe() const { return test_ + " variant " + std::to_string(index_) + " (seed " + std::to_string(seed_) + ")"; }
  // Writes the inputs out; the files' host paths, for the message.
  std::string Save() const {
    std::lock_guard<std::mutex> lock(mutex_);
    CreateDirectoryW(L"C:\\ui-engine-fuzz", nullptr);
    std::string where;
    for (const auto& in : inputs_) {
      const std::string file = test_ + "-" + std::to_string(index_) + "-" + in.first;
      HANDLE h = CreateFileA(("C:\\ui-engine-fuzz\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      DWORD written = 0;
      WriteFile(h, in.second.data(), static_cast<DWORD>(in.second.size()), &written, nullptr);
      CloseHandle(h);
      where += "\n  " + std::string(UI_ENGINE_FUZZ_HOST_DIR) + "/" + file;
    }
    return where;
  }

 private:
  std::string test_;
  int index_;
  std::uint32_t seed_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> inputs_;
};

namespace detail {

inline std::atomic<Variant*>& Current() {
  static std::atomic<Variant*> current{nullptr};
  return current;
}

// Said straight to the standard error handle: usable from a crash.
inline void Say(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

inline void ReportAndEnd(const char* what) {
  if (Variant* v = Current().load()) Say(std::string("\n") + v->Describe() + ": " + what + v->Save() + "\n");
  TerminateProcess(GetCurrentProcess(), 3);
}

inline LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  char code[64];
  const EXCEPTION_RECORD* e = info ? info->ExceptionRecord : nullptr;
  wsprintfA(code, "crashed (exception 0x%08lX at %p)", e ? e->ExceptionCode : 0ul, e ? e->ExceptionAddress : nullptr);
  ReportAndEnd(code);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Ends the process with the running variant's report when it runs far beyond its limit: a
// variant that never returns can't be failed after it returns.
class Watchdog {
 public:
  explicit Watchdog(double hangSeconds) : hang_(hangSeconds), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Started() {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = std::chrono::steady_clock::now();
    running_ = true;
  }
  void Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      if (running_ && std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() > hang_)
        ReportAndEnd("still running long past its time limit (hung)");
    }
  }
  double hang_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false, running_ = false;
  std::chrono::steady_clock::time_point start_;
  std::thread thread_;
};

}  // namespace detail

// Runs body(random, variant) for variants 0 .. count-1, variant i seeded with seed + i.
inline void Run(const std::string& test, std::uint32_t seed, int count, Budget budget,
                const std::function<void(std::mt19937&, Variant&)>& body) {
  SetUnhandledExceptionFilter(&detail::OnCrash);
  std::set_terminate([] { detail::ReportAndEnd("ended by an exception nothing caught"); });
  int only = -1;
  if (const char* v = std::getenv("UI_ENGINE_FUZZ_VARIANT")) only = std::atoi(v);
  detail::Watchdog watchdog(std::max(20.0, 10 * budget.seconds));
  double slowest = 0, largest = 0;
  int slowestAt = 0, largestAt = 0;
  for (int i = 0; i < count; ++i) {
    if (only >= 0 && i != only) continue;
    Variant variant(test, i, seed + static_cast<std::uint32_t>(i));
    std::mt19937 random(variant.seed());
    detail::Current() = &variant;
    const int partsBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    watchdog.Started();
    const auto start = std::chrono::steady_clock::now();
    double peak = 0;
    {
      SCOPED_TRACE(variant.Describe());
      peak = PeakMemory::NewPeakMb([&] {
        try {
          body(random, variant);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "threw " << e.what();
        }
      });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    watchdog.Ended();
    detail::Current() = nullptr;
    if (seconds > slowest) slowest = seconds, slowestAt = i;
    if (peak > largest) largest = peak, largestAt = i;
    EXPECT_LE(seconds, budget.seconds) << variant.Describe() << " took too long" << variant.Save();
    EXPECT_LE(peak, budget.peakMb) << variant.Describe() << " took too much memory at its peak (MB)" << variant.Save();
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > partsBefore) {
      ADD_FAILURE() << variant.Describe() << " failed; its inputs:" << variant.Save();
      if (!std::getenv("UI_ENGINE_FUZZ_ALL")) return;
    }
  }
  std::printf("%s: %d variants; the slowest (%d) took %.2f s of %.0f, the largest (%d) %.0f MB of %.0f\n", test.c_str(),
              count, slowestAt, slowest, budget.seconds, largestAt, largest, budget.peakMb);
}

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A size that grows with the variant: from `small` at the first to `large` at the last,
// geometrically, with some spread.
inline std::size_t Growing(std::mt19937& r, int index, int count, std::size_t small, std::size_t large) {
  const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 1;
  const double target = static_cast<double>(small) * std::pow(static_cast<double>(large) / small, t);
  const double spread = 0.5 + (r() % 1000) / 1000.0;
  return std::max<std::size_t>(1, static_cast<std::size_t>(target * spread));
}

}  // namespace Fuzz
