/*
 * Tests the error text and what a thrown WinException carries. The expected text comes from a
 * direct call to the system, so the tests don't depend on its wording. FailWith stands in for a
 * failed Windows call: it sets the last error and throws through the macro. The later tests catch
 * its exception by various types, read the attached information and pass it through an exception
 * pointer.
 */
#include "WinCommon/Exception.h"

#include <windows.h>

#include <boost/exception/get_error_info.hpp>
#include <boost/exception_ptr.hpp>

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

// What the system says for a code in English (US), or nothing.
std::string FormatMessageText(DWORD code) {
  char* buffer = nullptr;
  // The number 0x1300 is the sum of the flags GetSystemErrorMessage uses (0x100, 0x200 and
  // 0x1000), and 0x409 is the same US English.
  const DWORD length = FormatMessageA(0x1300, nullptr, code, 0x409, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length != 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  if (buffer != nullptr)
    LocalFree(buffer);
  return text;
}

// A code no system has a text for (the customer bit is set).
constexpr DWORD NoTextCode = 0x20001234;

TEST(SystemErrorMessage, IsTheSystemTextAsGivenOrTheDecimalCode) {
  EXPECT_EQ("0", WinCommon::GetSystemErrorMessage(0));

  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    const std::string text = FormatMessageText(code);
    ASSERT_FALSE(text.empty()) << "the system has a text for " << code;
    EXPECT_EQ(text, WinCommon::GetSystemErrorMessage(code));
  }
  const std::string notFound = WinCommon::GetSystemErrorMessage(ERROR_FILE_NOT_FOUND);
  // Keeps the subtraction in the next check from wrapping around on a shorter text.
  ASSERT_GE(notFound.size(), 2u);
  EXPECT_EQ("\r\n", notFound.substr(notFound.size() - 2)) << "the text is not trimmed";

  // The premise of the next check: 0x20001234 is 536875572 in decimal, which is expected only when
  // the system has no text.
  ASSERT_TRUE(FormatMessageText(NoTextCode).empty());
  EXPECT_EQ("536875572", WinCommon::GetSystemErrorMessage(NoTextCode));
}

// The macro records the line it is expanded on, which is four below this one; lines added or
// removed in between need a new offset.
constexpr int ThrowLine = __LINE__ + 4;

void FailWith(DWORD code) {
  SetLastError(code);
  WINCOMMON_THROW_LAST_ERROR();
}

TEST(WinException, CarriesTheCodeItsTextAndThePlaceOfTheThrow) {
  // For a code without text, FormatMessageA fails and sets a last error of its own: the
  // attached code must still be the one the failed call left.
  for (DWORD code : {static_cast<DWORD>(ERROR_ACCESS_DENIED), NoTextCode}) {
    try {
      FailWith(code);
      ADD_FAILURE() << "nothing thrown";
    } catch (const WinCommon::Exception& e) {
      const unsigned long* attachedCode = boost::get_error_info<WinCommon::win_error>(e);
      const std::string* attachedText = boost::get_error_info<WinCommon::error_message>(e);
      // get_error_info gives null for information that isn't attached, so the pointers are checked
      // before they are read.
      ASSERT_TRUE(attachedCode && attachedText);
      EXPECT_EQ(code, *attachedCode);
      EXPECT_EQ(WinCommon::GetSystemErrorMessage(code), *attachedText);

      // These two items hold a const char* themselves, so the lookup gives a pointer to that
      // pointer.
      const char* const* function = boost::get_error_info<boost::throw_function>(e);
      const char* const* file = boost::get_error_info<boost::throw_file>(e);
      const int* line = boost::get_error_info<boost::throw_line>(e);
      ASSERT_TRUE(function && file && line);
      EXPECT_NE(std::string::npos, std::string(*function).find("FailWith(DWORD)")) << *function;
      EXPECT_NE(std::string::npos, std::string(*file).find("ExceptionTest.cpp")) << *file;
      EXPECT_EQ(ThrowLine, *line);
    }
  }
}

TEST(WinException, IsCaughtAsEachOfItsBasesAndSurvivesAnExceptionPointer) {
  EXPECT_THROW(FailWith(ERROR_FILE_NOT_FOUND), WinCommon::WinException);
  EXPECT_THROW(FailWith(ERROR_FILE_NOT_FOUND), std::exception);
  EXPECT_THROW(FailWith(ERROR_FILE_NOT_FOUND), boost::exception);
  // This is the type boost::throw_exception really throws; the three above are bases of it.
  EXPECT_THROW(FailWith(ERROR_FILE_NOT_FOUND), boost::wrapexcept<WinCommon::WinException>);

  // Declared outside the try block so that the exception outlives its handler and can be thrown
  // again.
  boost::exception_ptr captured;
  try {
    FailWith(ERROR_FILE_NOT_FOUND);
  } catch (...) {
    captured = boost::current_exception();
  }
  ASSERT_TRUE(captured);
  try {
    boost::rethrow_exception(captured);
  } catch (const WinCommon::WinException& e) {
    const unsigned long* code = boost::get_error_info<WinCommon::win_error>(e);
    ASSERT_TRUE(code);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), *code);
  } catch (...) {
    // Reached when the rethrown object has lost its type, for example if the capture had kept a
    // substitute exception.
    ADD_FAILURE() << "the rethrown exception is not a WinException";
  }
}

} // namespace
