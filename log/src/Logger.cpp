#include "Log/Logger.h"

#include "LogFile.h"
#include "WinCommon/Convert.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

namespace Log {
namespace {

// Levels are spdlog's level numbers one to one; a sink at this level takes every record
// that passed the core's filter, whatever its value.
constexpr auto EveryLevel = static_cast<spdlog::level::level_enum>(std::numeric_limits<int>::min());

spdlog::level::level_enum ToSpdlog(Level::Enum level) { return static_cast<spdlog::level::level_enum>(level); }

// The values the core gives a record when it is opened (after the filter). The sink
// formats on the writing thread, so they travel to the formatter flags through this slot.
struct RecordAttributes {
  unsigned lineId;
  std::chrono::steady_clock::duration upTime;
  unsigned long processId;
};
thread_local const RecordAttributes* currentRecord = nullptr;

class ScopedRecord {
public:
  explicit ScopedRecord(const RecordAttributes& record) : previous_(currentRecord) { currentRecord = &record; }
  ~ScopedRecord() { currentRecord = previous_; }
  ScopedRecord(const ScopedRecord&) = delete;
  ScopedRecord& operator=(const ScopedRecord&) = delete;

private:
  const RecordAttributes* previous_;
};

void Append(spdlog::memory_buf_t& dest, const char* text, int length) {
  if (length > 0)
    dest.append(text, text + length);
}

void AppendHex(spdlog::memory_buf_t& dest, unsigned long value) {
  char text[16];
  Append(dest, text, std::snprintf(text, sizeof text, "0x%08lx", value));
}

template <class Derived>
class Flag : public spdlog::custom_flag_formatter {
public:
  std::unique_ptr<spdlog::custom_flag_formatter> clone() const override { return std::make_unique<Derived>(); }
};

class LineIdFlag final : public Flag<LineIdFlag> {
public:
  void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
    char text[16];
    Append(dest, text, std::snprintf(text, sizeof text, "%u", currentRecord ? currentRecord->lineId : 0u));
  }
};

class SeverityFlag final : public Flag<SeverityFlag> {
public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string name = Level::ToString(static_cast<Level::Enum>(msg.level));
    Append(dest, name.data(), static_cast<int>(name.size()));
  }
};

// Hours (two digits at least, not limited to a day), minutes, seconds.
class UpTimeFlag final : public Flag<UpTimeFlag> {
public:
  void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
    long long seconds = 0;
    if (currentRecord)
      seconds = std::chrono::duration_cast<std::chrono::seconds>(currentRecord->upTime).count();
    if (seconds < 0)
      seconds = 0;
    char text[32];
    Append(dest, text,
           std::snprintf(text, sizeof text, "%02lld:%02d:%02d", seconds / 3600, static_cast<int>(seconds / 60 % 60),
                         static_cast<int>(seconds % 60)));
  }
};

class ProcessIdFlag final : public Flag<ProcessIdFlag> {
public:
  void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
    AppendHex(dest, currentRecord ? currentRecord->processId : 0ul);
  }
};

class ThreadIdFlag final : public Flag<ThreadIdFlag> {
public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    AppendHex(dest, static_cast<unsigned long>(msg.thread_id));
  }
};

// "[LineID][Severity][TimeStamp][UpTime][ProcessID][ThreadID]" and the message; the line
// end is the file's.
std::unique_ptr<spdlog::formatter> MakeFormatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, std::string());
  formatter->add_flag<LineIdFlag>('N')
      .add_flag<SeverityFlag>('V')
      .add_flag<UpTimeFlag>('U')
      .add_flag<ProcessIdFlag>('J')
      .add_flag<ThreadIdFlag>('K')
      .set_pattern("[%N][%V][%Y-%m-%d %H:%M:%S.%f][%U][%J][%K]%v");
  return formatter;
}

class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
  FileSink(Detail::FileCollector collector, std::wstring nameSuffix, std::uint64_t rotationSize)
      : file_(std::move(collector), std::move(nameSuffix), rotationSize) {}

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    file_.Write(line.data(), line.size());
  }
  void flush_() override {}  // every record is written through at once

private:
  Detail::LogFile file_;
};

std::wstring ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return std::wstring();
    if (length < buffer.size())
      return std::wstring(buffer.data(), length);
    if (buffer.size() >= 32768)
      return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

} // namespace

// Sinks, filter and global attributes of the process. Made by the first logger; ends with
// the last reference, at the latest when the C runtime runs its exit-time list.
class LoggingCore {
public:
  static std::shared_ptr<LoggingCore> Instance() {
    static const std::shared_ptr<LoggingCore> core = std::make_shared<LoggingCore>();
    return core;
  }

  LoggingCore() : dispatcher_("core") {
    dispatcher_.set_level(EveryLevel);
    // spdlog reports a failing sink to this handler from inside its catch block; passing
    // the exception on leaves the decision to the statement.
    dispatcher_.set_error_handler([](const std::string&) { throw; });
  }

  void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { dispatcher_.sinks().push_back(std::move(sink)); }

  // Global attributes are added once; a later logger finds them in place.
  void AddGlobalAttributes(unsigned long processId) {
    if (attributesAdded_)
      return;
    attributesAdded_ = true;
    processId_ = processId;
    upTimeStart_ = std::chrono::steady_clock::now();
  }

  void SetFilter(Level::Enum minimumLevel) { dispatcher_.set_level(ToSpdlog(minimumLevel)); }

  bool Passes(Level::Enum level) const { return dispatcher_.should_log(ToSpdlog(level)); }

  void Push(Level::Enum level, const std::wstring& message) {
    if (!Passes(level))
      return;
    const RecordAttributes record{nextLineId_.fetch_add(1), std::chrono::steady_clock::now() - upTimeStart_,
                                  processId_};
    const ScopedRecord scope(record);
    const WinCommon::Utf16ToUtf8 text(message);
    dispatcher_.log(ToSpdlog(level),
                    spdlog::string_view_t(text.Data() ? text.Data() : "", static_cast<std::size_t>(text.Length())));
  }

private:
  spdlog::logger dispatcher_;
  bool attributesAdded_ = false;
  std::atomic<unsigned> nextLineId_{1};
  std::chrono::steady_clock::time_point upTimeStart_;
  unsigned long processId_ = 0;
};

Logger::Logger(const std::wstring& logsFolder, Level::Enum minimumLevel, unsigned sizeLimit, unsigned maxFiles)
    : core_(LoggingCore::Instance()), minimumLevel_(minimumLevel) {
  const unsigned long processId = GetCurrentProcessId();
  const std::wstring nameSuffix = L"_" + std::filesystem::path(ExecutablePath()).stem().wstring() + L"_pid=" +
                                  std::to_wstring(processId) + L".txt";

  Detail::FileCollector collector(logsFolder, Detail::CollectorLimits{sizeLimit, sizeLimit, maxFiles});
  collector.Scan([&](const std::wstring& name) { return Detail::LogFile::IsLogFileName(name, nameSuffix); });
  auto sink = std::make_shared<FileSink>(std::move(collector), nameSuffix, sizeLimit);
  sink->set_level(EveryLevel);
  sink->set_formatter(MakeFormatter());
  core_->AddSink(std::move(sink));

  core_->AddGlobalAttributes(processId);
  core_->SetFilter(minimumLevel);
}

Logger::~Logger() = default;

bool Logger::IsEnabled(Level::Enum level) const { return core_->Passes(level); }

void Logger::Push(Level::Enum level, const std::wstring& message) { core_->Push(level, message); }

} // namespace Log
