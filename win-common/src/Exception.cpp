/*
 * Turns a Windows error code into text and into a thrown WinException. ThrowWinException takes the
 * code as a value, so the last error may change while the text is fetched.
 */
#include "WinCommon/Exception.h"

#include <windows.h>

#include <boost/throw_exception.hpp>

#include <sstream>

namespace WinCommon {

std::string GetSystemErrorMessage(unsigned long code) {
  std::ostringstream decimal;
  decimal << code;
  std::string result = decimal.str();
  if (code == 0)
    return result;

  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own memory in buffer, hence the cast
  // and the later LocalFree. IGNORE_INSERTS leaves placeholders such as %1 in the text, as there
  // are no arguments to fill them.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                      reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (length != 0 && buffer != nullptr)
    result.assign(buffer, length);
  if (buffer != nullptr)
    LocalFree(buffer);
  return result;
}

void ThrowWinException(unsigned long code, const char* function, const char* file, int line) {
  WinException exception;
  exception << error_message(GetSystemErrorMessage(code)) << win_error(code);
  boost::throw_exception(exception, boost::source_location(file, static_cast<boost::uint_least32_t>(line), function));
}

} // namespace WinCommon
