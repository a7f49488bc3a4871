/*
 * Gathers the pieces of a log message through chained << calls into one wide stream that Text()
 * copies out, with chars and narrow C strings all routed through the std::string overload.
 */
#pragma once
#include <sstream>
#include <string>
#include <type_traits>

namespace Log {

// The message stream of one record: wide text; narrow strings are taken as UTF-8.
class RecordStream {
public:
  RecordStream& operator<<(const std::wstring& text) { out_ << text; return *this; }
  // A null pointer prints as a marker, because streaming a null character pointer is undefined
  // behaviour.
  RecordStream& operator<<(const wchar_t* text) { out_ << (text ? text : L"(null)"); return *this; }
  RecordStream& operator<<(wchar_t c) { out_ << c; return *this; }
  RecordStream& operator<<(const std::string& text);
  RecordStream& operator<<(const char* text) { return *this << std::string(text ? text : "(null)"); }
  RecordStream& operator<<(char c) { return *this << std::string(1, c); }
  RecordStream& operator<<(bool value) { out_ << (value ? 1 : 0); return *this; }
  RecordStream& operator<<(const void* p) { out_ << p; return *this; }

  template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value || std::is_enum<T>::value>>
  RecordStream& operator<<(T value) {
    // A scoped enum has no implicit conversion to a number, so enums print their underlying value:
    // Level::Error gives 4.
    if constexpr (std::is_enum<T>::value)
      out_ << static_cast<std::underlying_type_t<T>>(value);
    else
      out_ << value;
    return *this;
  }

  std::wstring Text() const { return out_.str(); }

private:
  std::wostringstream out_;
};

} // namespace Log
