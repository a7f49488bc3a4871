#pragma once
// Exceptions of the Windows utility library. A failed Windows call is thrown as a
// WinException carrying the error code and its English system text as error information,
// thrown through boost::throw_exception (so it arrives as boost::wrapexcept<WinException>).
#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>

#include <exception>
#include <string>

namespace WinCommon {

struct Exception : virtual std::exception, virtual boost::exception {};

// A failed Windows call.
struct WinException : Exception {};

struct error_message_ {};
struct win_error_ {};
typedef boost::error_info<error_message_, std::string> error_message;
typedef boost::error_info<win_error_, unsigned long> win_error;  // a DWORD

// The system's English text for an error code as the system gives it (with its line end),
// or the code in decimal when there is none; code 0 gives "0".
std::string GetSystemErrorMessage(unsigned long code);

// Throws a WinException for 'code', with the code's text and the place of the throw.
[[noreturn]] void ThrowWinException(unsigned long code, const char* function, const char* file, int line);

} // namespace WinCommon

// Right after a Windows call failed: reads the last error before anything else can change it.
#define WINCOMMON_THROW_LAST_ERROR() \
  ::WinCommon::ThrowWinException(::GetLastError(), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
