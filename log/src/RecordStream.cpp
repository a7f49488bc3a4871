/*
 * Appends narrow text to the record as UTF-16, reading its bytes as UTF-8.
 */
#include "Log/RecordStream.h"

#include "WinCommon/Convert.h"

namespace Log {

RecordStream& RecordStream::operator<<(const std::string& text) {
  out_ << WinCommon::Utf8ToUtf16(text).ToWString();
  return *this;
}

} // namespace Log
