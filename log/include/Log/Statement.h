/*
 * Turns a logging macro into a guarded call on the current logger: fetch the logger, test the
 * level, build the text in a RecordStream, then push it as one wide string.
 */
#pragma once
// The one logging statement:
//   LOG_STATEMENT(Log::Level::Error, L"Support", L"cannot remove file error code = " << code);
// Nothing of the message is evaluated when no logger is set or the level is filtered out;
// any std::exception while logging is dropped.
#include "Log/FunctionName.h"
#include "Log/Level.h"
#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "Log/RecordStream.h"

#define LOG_STATEMENT(level_, tag_, message_)                                                                   \
  do {                                                                                                          \
    if (const ::std::shared_ptr<::Log::Logger> log_logger_ = ::Log::LoggerHolder::Instance().Get()) {          \
      try {                                                                                                     \
        if (log_logger_->IsEnabled(level_)) {                                                                   \
          static const ::std::string log_function_ = ::Log::QualifiedFunctionName(__PRETTY_FUNCTION__);        \
          ::Log::RecordStream log_stream_;                                                                      \
          log_stream_ << L"[" << tag_ << L"][" << log_function_ << L"][" << __LINE__ << L"]: " << message_;     \
          log_logger_->Push(level_, log_stream_.Text());                                                        \
        }                                                                                                       \
      } catch (const ::std::exception&) {                                                                       \
      }                                                                                                         \
    }                                                                                                           \
  } while (false)

#define LOG_TRACE(tag_, message_) LOG_STATEMENT(::Log::Level::Trace, tag_, message_)
#define LOG_DEBUG(tag_, message_) LOG_STATEMENT(::Log::Level::Debug, tag_, message_)
#define LOG_INFO(tag_, message_) LOG_STATEMENT(::Log::Level::Info, tag_, message_)
#define LOG_WARNING(tag_, message_) LOG_STATEMENT(::Log::Level::Warning, tag_, message_)
#define LOG_ERROR(tag_, message_) LOG_STATEMENT(::Log::Level::Error, tag_, message_)
