#include "Log/LoggerHolder.h"

#include "Log/Logger.h"

#include <cstdlib>

namespace Log {
namespace {

// A single-threaded singleton with a deletable lifetime: destroyed by the C runtime's
// exit-time list, re-created empty (and not registered again) if used after that.
LoggerHolder* instance = nullptr;
bool destroyed = false;
bool dead = true;
bool firstPass = true;
bool registration = true;
void (*deleter)() = nullptr;

} // namespace

LoggerHolder& LoggerHolder::Instance() {
  if (instance == nullptr) {
    destroyed = false;
    instance = new LoggerHolder();
    dead = false;
    deleter = &LoggerHolder::DestroyInstance;
    if (firstPass || registration) {
      std::atexit(&LoggerHolder::OnExit);
      firstPass = false;
      registration = false;
    }
  }
  return *instance;
}

void LoggerHolder::Set(std::shared_ptr<Logger> logger) {
  logger_.swap(logger);
  // The previous logger (now in 'logger') is released after the new one is stored.
}

void LoggerHolder::OnExit() {
  registration = false;
  if (!dead) {
    dead = true;
    if (deleter != nullptr)
      deleter();
  }
}

void LoggerHolder::DestroyInstance() {
  if (instance != nullptr) {
    instance->logger_.reset();
    delete instance;
  }
  destroyed = true;
  instance = nullptr;
}

} // namespace Log
