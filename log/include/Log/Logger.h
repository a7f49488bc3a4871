#pragma once
#include "Log/Level.h"

#include <memory>
#include <string>

namespace Log {

class LoggingCore;

// The process logger: configures the process-wide log file once, in its constructor.
// Statements reach it through LoggerHolder and the macros of Log/Statement.h.
class Logger {
public:
  Logger(const std::wstring& logsFolder, Level::Enum minimumLevel, unsigned sizeLimit, unsigned maxFiles);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  Level::Enum MinimumLevel() const { return minimumLevel_; }

  // Whether a record at this level passes the filter; nothing is built otherwise.
  bool IsEnabled(Level::Enum level) const;
  // Writes one record whose message is the statement's text. May throw.
  void Push(Level::Enum level, const std::wstring& message);

private:
  // The process-wide logging core: sinks, filter and global attributes. Shared, so that
  // the log file ends (and is collected) when both the logger and the core are gone.
  std::shared_ptr<LoggingCore> core_;
  Level::Enum minimumLevel_;
};

} // namespace Log
