#pragma once
// UTF-8 <-> UTF-16 conversion over the system's code-page functions.
#include <iosfwd>
#include <string>

namespace WinCommon {

struct ConvertResult {
  enum Enum {
    Success = 0,
    Failure = 1,
    InvalidArgument = 3,
    InsufficientBuffer = 8,
    NoUnicodeTranslation = 9,
  };
};

// On entry *length is the destination's capacity (ignored when destination is null,
// which asks for the size only); on success it receives the count of units. Never throws;
// on failure *length is left unchanged.
int ConvertUtf16ToUtf8(const wchar_t* source, int sourceLength, char* destination, int* length);
int ConvertUtf8ToUtf16(const char* source, int sourceLength, wchar_t* destination, int* length);

// The UTF-8 copy of a wide string; results of up to 30 bytes stay inline.
class Utf16ToUtf8 {
public:
  explicit Utf16ToUtf8(const std::wstring& source);
  ~Utf16ToUtf8();
  Utf16ToUtf8(const Utf16ToUtf8&) = delete;
  Utf16ToUtf8& operator=(const Utf16ToUtf8&) = delete;

  const char* Data() const { return data_; }
  int Length() const { return length_; }
  std::string ToString() const;
  explicit operator bool() const { return data_ != nullptr && length_ != 0; }

private:
  char buffer_[32];
  char* data_;
  int length_;
};

std::ostream& operator<<(std::ostream& out, const Utf16ToUtf8& text);

// The UTF-16 copy of a UTF-8 string; results of up to 30 units stay inline.
class Utf8ToUtf16 {
public:
  explicit Utf8ToUtf16(const std::string& source);
  ~Utf8ToUtf16();
  Utf8ToUtf16(const Utf8ToUtf16&) = delete;
  Utf8ToUtf16& operator=(const Utf8ToUtf16&) = delete;

  const wchar_t* Data() const { return data_; }
  int Length() const { return length_; }
  std::wstring ToWString() const;
  explicit operator bool() const { return data_ != nullptr && length_ != 0; }

private:
  wchar_t buffer_[32];
  wchar_t* data_;
  int length_;
};

} // namespace WinCommon
