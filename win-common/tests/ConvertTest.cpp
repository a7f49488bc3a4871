/*
 * Tests the conversion functions and the two converter objects. A table of cases drives both
 * functions through the same checks of result code and length, and separate tests cover the null
 * length and the two-step use of size query and conversion. The object tests look at the edges of
 * the inline buffer, at empty text, embedded zeros and streaming.
 */
#include "WinCommon/Convert.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace WinCommon;

namespace {

// One row serves both directions: sourceLength counts UTF-16 units, and the test derives the UTF-8
// byte count from it.
struct FunctionCase {
  const char* name;
  bool nullSource;
  int sourceLength;
  bool withDestination;
  int capacity;
  int expected;
};

void PrintTo(const FunctionCase& c, std::ostream* out) { *out << c.name; }

class ConvertFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(ConvertFunctions, ResultCodesAndLengthOutParameter) {
  const FunctionCase& c = GetParam();
  const wchar_t wide[] = L"h\u00e9llo";
  const char narrow[] = "h\xc3\xa9llo";

  char narrowOut[16] = {};
  // Starts as the capacity and is compared with it again after a failure, which shows that the
  // function did not write to it.
  int length = c.capacity;
  int r = ConvertUtf16ToUtf8(c.nullSource ? nullptr : wide, c.sourceLength,
                             c.withDestination ? narrowOut : nullptr, &length);
  EXPECT_EQ(c.expected, r) << "to UTF-8";
  if (r != ConvertResult::Success) {
    EXPECT_EQ(c.capacity, length) << "left unchanged on failure";
  }

  wchar_t wideOut[16] = {};
  length = c.capacity;
  // Five units of the word are six bytes in UTF-8. Zero has to stay zero, or the ZeroLength row
  // would test a one-byte source.
  const int narrowLength = c.sourceLength == 0 ? 0 : c.sourceLength + 1; // é is two bytes
  r = ConvertUtf8ToUtf16(c.nullSource ? nullptr : narrow, narrowLength,
                         c.withDestination ? wideOut : nullptr, &length);
  EXPECT_EQ(c.expected, r) << "to UTF-16";
  if (r != ConvertResult::Success) {
    EXPECT_EQ(c.capacity, length);
  }
}

// ZeroCapacity and SmallCapacity expect the same code by different ways: 0 is refused before the
// system is called, while 2 is too small for the text and the system says so. SizeQueryAnyCapacity
// passes no destination, so its capacity of 0 is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFunctions,
    ::testing::Values(FunctionCase{"NullSource", true, 5, true, 16, ConvertResult::InvalidArgument},
                      FunctionCase{"ZeroLength", false, 0, true, 16, ConvertResult::InvalidArgument},
                      FunctionCase{"ZeroCapacity", false, 5, true, 0, ConvertResult::InsufficientBuffer},
                      FunctionCase{"SmallCapacity", false, 5, true, 2, ConvertResult::InsufficientBuffer},
                      FunctionCase{"SizeQueryAnyCapacity", false, 5, false, 0, ConvertResult::Success},
                      FunctionCase{"Convert", false, 5, true, 16, ConvertResult::Success}),
    [](const ::testing::TestParamInfo<FunctionCase>& info) { return std::string(info.param.name); });

TEST(ConvertFunctions, NullLengthIsInvalid) {
  EXPECT_EQ(ConvertResult::InvalidArgument, ConvertUtf16ToUtf8(L"a", 1, nullptr, nullptr));
  EXPECT_EQ(ConvertResult::InvalidArgument, ConvertUtf8ToUtf16("a", 1, nullptr, nullptr));
}

TEST(ConvertFunctions, SizeQueryAndConversionAgree) {
  // An arbitrary start value, to show that a size query does not read it as a capacity.
  int length = 12345;
  ASSERT_EQ(ConvertResult::Success, ConvertUtf16ToUtf8(L"h\u00e9llo", 5, nullptr, &length));
  EXPECT_EQ(6, length);
  // Exactly the queried size with no place for a terminator, as the functions don't add one. The
  // length of 6 from the query serves as the capacity of the next call.
  char out[6];
  ASSERT_EQ(ConvertResult::Success, ConvertUtf16ToUtf8(L"h\u00e9llo", 5, out, &length));
  EXPECT_EQ(std::string("h\xc3\xa9llo"), std::string(out, 6));
}

TEST(Converters, EmptySourceGivesTerminatedInlineText) {
  // Braces are needed: with parentheses this line would declare a function.
  Utf16ToUtf8 narrow{std::wstring()};
  ASSERT_NE(nullptr, narrow.Data());
  EXPECT_EQ('\0', narrow.Data()[0]);
  EXPECT_EQ(0, narrow.Length());
  EXPECT_FALSE(narrow);
  EXPECT_EQ("", narrow.ToString());

  Utf8ToUtf16 wide{std::string()};
  ASSERT_NE(nullptr, wide.Data());
  EXPECT_EQ(L'\0', wide.Data()[0]);
  EXPECT_EQ(L"", wide.ToWString());
}

TEST(Converters, RoundTripOfLongAndShortTexts) {
  // The lengths lie around the inline limit of 30. Alternating one-byte and two-byte letters makes
  // the two directions differ: 30 units become 15 + 30 = 45 bytes, so the UTF-8 copy is on the
  // heap while the way back fits inline.
  for (size_t n : {1u, 29u, 30u, 31u, 32u, 1000u}) {
    std::wstring text;
    for (size_t i = 0; i < n; ++i)
      text += static_cast<wchar_t>(i % 2 ? L'\u043a' : L'a'); // Cyrillic ka is two bytes
    Utf16ToUtf8 narrow(text);
    ASSERT_TRUE(narrow) << n;
    EXPECT_EQ('\0', narrow.Data()[narrow.Length()]);
    Utf8ToUtf16 back(narrow.ToString());
    EXPECT_EQ(text, back.ToWString()) << n;
    EXPECT_EQ(L'\0', back.Data()[back.Length()]);
  }
}

TEST(Converters, ThirtyUnitsFitInline) {
  // The object's inline buffer lies inside the object itself.
  auto insideObject = [](const void* object, size_t size, const void* data) {
    auto o = static_cast<const char*>(object);
    auto d = static_cast<const char*>(data);
    return d >= o && d < o + size;
  };
  Utf16ToUtf8 thirty(std::wstring(30, L'x'));
  EXPECT_TRUE(insideObject(&thirty, sizeof thirty, thirty.Data()));
  Utf16ToUtf8 thirtyOne(std::wstring(31, L'x'));
  EXPECT_FALSE(insideObject(&thirtyOne, sizeof thirtyOne, thirtyOne.Data()));
  EXPECT_EQ(31, thirtyOne.Length());

  Utf8ToUtf16 wide30(std::string(30, 'x'));
  EXPECT_TRUE(insideObject(&wide30, sizeof wide30, wide30.Data()));
  Utf8ToUtf16 wide31(std::string(31, 'x'));
  EXPECT_FALSE(insideObject(&wide31, sizeof wide31, wide31.Data()));
}

TEST(Converters, EmbeddedZeroIsKept) {
  // The explicit length of 3 is needed, as the constructor from a bare literal would stop at the
  // zero.
  const std::wstring text(L"a\0b", 3);
  Utf16ToUtf8 narrow(text);
  EXPECT_EQ(std::string("a\0b", 3), narrow.ToString());
  Utf8ToUtf16 wide(std::string("a\0b", 3));
  EXPECT_EQ(text, wide.ToWString());
}

TEST(Converters, StreamsTheUtf8Text) {
  std::ostringstream out;
  out << Utf16ToUtf8(L"\u00fcber");
  // The literal is split because the hex escape would otherwise take in the letters "be" as
  // further digits.
  EXPECT_EQ("\xc3\xbc" "ber", out.str());
}

} // namespace
