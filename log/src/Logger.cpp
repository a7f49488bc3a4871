#include "Log/Logger.h"

#include <stdexcept>

namespace Log {

Logger::Logger(const std::wstring&, Level::Enum minimumLevel, unsigned, unsigned) : minimumLevel_(minimumLevel) {
  throw std::runtime_error("log file sink is not available yet");
}

Logger::~Logger() = default;

bool Logger::IsEnabled(Level::Enum level) const { return static_cast<int>(level) >= static_cast<int>(minimumLevel_); }

void Logger::Push(Level::Enum, const std::wstring&) {}

} // namespace Log
