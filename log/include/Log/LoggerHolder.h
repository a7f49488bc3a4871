#pragma once
#include <memory>

namespace Log {

class Logger;

// The process-wide holder of the one logger. Written only during the single-threaded
// start-up and at exit, so it takes no lock.
class LoggerHolder {
public:
  static LoggerHolder& Instance();

  std::shared_ptr<Logger> Get() const { return logger_; }
  void Set(std::shared_ptr<Logger> logger);

  static void OnExit();
  static void DestroyInstance();

  LoggerHolder(const LoggerHolder&) = delete;
  LoggerHolder& operator=(const LoggerHolder&) = delete;

private:
  LoggerHolder() = default;
  ~LoggerHolder() = default;

  std::shared_ptr<Logger> logger_;
};

} // namespace Log
