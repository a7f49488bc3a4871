/*
 * Converts text between UTF-16 and UTF-8 through Windows, as two plain functions and two objects
 * that own their result. Both functions run through ConvertWith, which checks the arguments and
 * turns the system's outcome into a ConvertResult code. Both constructors run through ConvertInto,
 * which calls the matching function once for the size and once for the text. The destructors
 * compare the data pointer with the inline buffer to tell whether there is heap memory to free.
 */
#include "WinCommon/Convert.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <new>
#include <ostream>

namespace WinCommon {
namespace {

// Must stay below the 32 units of the inline buffers, as the terminator needs a place too: 30
// units take 31.
constexpr int InlineCapacity = 30;

int MapLastError() {
  switch (GetLastError()) {
  case ERROR_INVALID_PARAMETER:
  case ERROR_INVALID_FLAGS:
    return ConvertResult::InvalidArgument;
  case ERROR_INSUFFICIENT_BUFFER:
    return ConvertResult::InsufficientBuffer;
  case ERROR_NO_UNICODE_TRANSLATION:
    return ConvertResult::NoUnicodeTranslation;
  default:
    return ConvertResult::Failure;
  }
}

// Shared steps of both converter objects: size query, buffer choice, conversion.
template <class Unit, class Source, class ConvertFn>
void ConvertInto(const Source& source, Unit (&inlineBuffer)[32], Unit*& data, int& length, ConvertFn convert) {
  // Null data with length 0 is what a failed conversion leaves behind; an empty source differs
  // from it by pointing at the zeroed inline buffer.
  data = nullptr;
  length = 0;
  if (source.empty()) {
    std::memset(inlineBuffer, 0, sizeof inlineBuffer);
    data = inlineBuffer;
    return;
  }
  const int sourceLength = static_cast<int>(source.size());
  int needed = 0;
  if (convert(source.data(), sourceLength, nullptr, &needed) != ConvertResult::Success)
    return;
  Unit* buffer = inlineBuffer;
  if (needed > InlineCapacity) {
    // Matters where size_t has 32 bits: for two-byte units the limit is 2147483647, so a needed
    // count of 2147483647 plus the terminator would overflow the byte size.
    if (static_cast<size_t>(needed) + 1 > std::numeric_limits<size_t>::max() / sizeof(Unit))
      throw std::bad_alloc();
    buffer = new Unit[static_cast<size_t>(needed) + 1];
  }
  int written = needed;
  if (convert(source.data(), sourceLength, buffer, &written) != ConvertResult::Success) {
    if (buffer != inlineBuffer)
      delete[] buffer;
    return;
  }
  buffer[written] = 0;
  data = buffer;
  length = written;
}

// Shared steps of both conversion functions: argument checks, the call, the result code.
template <class From, class To, class Call>
int ConvertWith(const From* source, int sourceLength, To* destination, int* length, Call call) {
  if (source == nullptr || sourceLength == 0 || length == nullptr)
    return ConvertResult::InvalidArgument;
  int capacity = 0;
  if (destination != nullptr) {
    capacity = *length;
    // Windows takes a capacity of 0 as a size query, so passing it on would report success with
    // nothing written.
    if (capacity == 0)
      return ConvertResult::InsufficientBuffer;
  }
  const int n = call(source, sourceLength, destination, capacity);
  // The source is not empty here, so a count of 0 can only mean failure; the last error has to be
  // read before another call changes it.
  if (n == 0)
    return MapLastError();
  *length = n;
  return ConvertResult::Success;
}

template <class Unit>
void Release(Unit* data, const Unit* inlineBuffer) {
  if (data != inlineBuffer)
    delete[] data;
}

template <class Unit>
std::basic_string<Unit> Copy(const Unit* data, int length) {
  if (data == nullptr || length == 0)
    return std::basic_string<Unit>();
  return std::basic_string<Unit>(data, static_cast<size_t>(length));
}

} // namespace

int ConvertUtf16ToUtf8(const wchar_t* source, int sourceLength, char* destination, int* length) {
  return ConvertWith(source, sourceLength, destination, length, [](const wchar_t* from, int count, char* to, int capacity) {
    // With flags 0 a lone surrogate becomes U+FFFD instead of an error. The last two arguments
    // have to be null for CP_UTF8, or the call fails.
    return WideCharToMultiByte(CP_UTF8, 0, from, count, to, capacity, nullptr, nullptr);
  });
}

int ConvertUtf8ToUtf16(const char* source, int sourceLength, wchar_t* destination, int* length) {
  return ConvertWith(source, sourceLength, destination, length, [](const char* from, int count, wchar_t* to, int capacity) {
    return MultiByteToWideChar(CP_UTF8, 0, from, count, to, capacity);
  });
}

Utf16ToUtf8::Utf16ToUtf8(const std::wstring& source) {
  ConvertInto(source, buffer_, data_, length_, ConvertUtf16ToUtf8);
}

Utf16ToUtf8::~Utf16ToUtf8() { Release(data_, buffer_); }

std::string Utf16ToUtf8::ToString() const { return Copy(data_, length_); }

std::ostream& operator<<(std::ostream& out, const Utf16ToUtf8& text) {
  // Writing by length lets embedded zeros through, and a failed conversion, whose data is null,
  // prints nothing.
  if (text.Data() != nullptr && text.Length() != 0)
    out.write(text.Data(), text.Length());
  return out;
}

Utf8ToUtf16::Utf8ToUtf16(const std::string& source) {
  ConvertInto(source, buffer_, data_, length_, ConvertUtf8ToUtf16);
}

Utf8ToUtf16::~Utf8ToUtf16() { Release(data_, buffer_); }

std::wstring Utf8ToUtf16::ToWString() const { return Copy(data_, length_); }

} // namespace WinCommon
