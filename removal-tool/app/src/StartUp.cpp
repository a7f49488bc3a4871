/*
 * Prepares the process's log and reports a start that failed. InitLogger asks GetLogLevel for the
 * level and hands the finished logger to the holder; ReportStartFailure writes to the log as well,
 * so InitLogger has to come first for that line to be kept.
 */
#include "StartUp.h"

#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "Log/Statement.h"
#include "RemovalTool/Paths.h"
#include "WinCommon/Convert.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>

Log::Level::Enum GetLogLevel() {
  const std::map<std::string, Log::Level::Enum> levels{
      {"Trace", Log::Level::Trace},     {"Debug", Log::Level::Debug}, {"Info", Log::Level::Info},
      {"Warning", Log::Level::Warning}, {"Error", Log::Level::Error}, {"Fatal", Log::Level::Fatal},
  };
  const auto found = levels.find("Info");
  return found != levels.end() ? found->second : Log::Level::Error;
}

void InitLogger() {
  try {
    const std::wstring folder = GetUniqueTempPath(L"_logs");
    const Log::Level::Enum level = GetLogLevel();
    // With the level Info the limit is 0x1400000 (20971520); only Debug would select 0x6400000
    // (104857600).
    const unsigned sizeLimit = level == Log::Level::Debug ? 0x6400000u : 0x1400000u;
    std::shared_ptr<Log::Logger> logger = std::make_shared<Log::Logger>(folder, level, sizeLimit, 50u);
    // The holder gets the logger only after its construction succeeded, so an exception above
    // leaves the holder untouched.
    Log::LoggerHolder::Instance().Set(logger);
  } catch (const std::exception&) {
  }
}


int ReportStartFailure(const std::string& what) {
  LOG_ERROR(L"RemovalTool", L"the main window cannot be created: " << what);
  const std::wstring text = L"Tessary Software Removal Tool cannot open its window, so it cannot run.\n\n" +
                            WinCommon::Utf8ToUtf16(what).ToWString();
  MessageBoxW(nullptr, text.c_str(), L"Tessary Software Removal Tool", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 1;
}
