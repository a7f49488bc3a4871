/*
 * Checks how a statement names its function and its level, and that it evaluates no message
 * without a logger. The name cases go through one parameterized test as pairs of a
 * __PRETTY_FUNCTION__ text and the name expected from it, and a further test feeds in the
 * compiler's own text. The level test covers both directions, value to text and name to value. The
 * last test needs a program that has put no logger into the holder.
 */
#include "Log/FunctionName.h"
#include "Log/Level.h"
#include "Log/Statement.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* pretty;
  const char* expected;
};

// googletest finds this by argument-dependent lookup and prints the signature of a failing case
// instead of the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.pretty; }

class FunctionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FunctionNames, QualifiedNameOfPrettyFunction) {
  EXPECT_EQ(GetParam().expected, Log::QualifiedFunctionName(GetParam().pretty));
}

// The cases pin what is cut off: return type, parameters, trailing const and the [with ...] part.
// Spaces and parentheses inside template arguments must not mislead the search, operator() keeps
// its own parentheses, and a lambda keeps those of the enclosing function.
INSTANTIATE_TEST_SUITE_P(
    Gcc, FunctionNames,
    ::testing::Values(
        NameCase{"bool Support::FileSystem::Remove(const std::wstring&)", "Support::FileSystem::Remove"},
        NameCase{"{anonymous}::ProductInfoImpl::ProductInfoImpl(const std::wstring&, void*)",
                 "`anonymous-namespace'::ProductInfoImpl::ProductInfoImpl"},
        NameCase{"std::wstring {anonymous}::ProductInfoImpl::InstallPath()",
                 "`anonymous-namespace'::ProductInfoImpl::InstallPath"},
        NameCase{"GuiFramework::HtmlViewHolder::HtmlViewHolder()", "GuiFramework::HtmlViewHolder::HtmlViewHolder"},
        NameCase{"virtual void GuiFramework::HtmlView::OnShown() const", "GuiFramework::HtmlView::OnShown"},
        NameCase{"std::shared_ptr<RemovalTool::IProductInfo> RemovalTool::GetProductInfo(const std::wstring&, void*)",
                 "RemovalTool::GetProductInfo"},
        NameCase{"static std::map<std::basic_string<wchar_t>, int> A::B::F(int (*)(int))", "A::B::F"},
        NameCase{"void Common::Invoker<T>::InvokeAsync(const std::function<void()>&) [with T = GuiFramework::HtmlView]",
                 "Common::Invoker<T>::InvokeAsync"},
        NameCase{"int main()", "main"},
        NameCase{"const char* A::Name() const", "A::Name"},
        NameCase{"void A::operator()(int)", "A::operator()"},
        NameCase{"A::operator bool() const", "A::operator bool"},
        NameCase{"RemovalTool::ProductFinder::Remove()::<lambda()>", "RemovalTool::ProductFinder::Remove()::<lambda()>"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "Case" + std::to_string(info.index); });

TEST(FunctionNames, NameOfThisFunction) {
  // TEST builds the class name from the suite and test names, so renaming either changes the
  // expected text.
  EXPECT_EQ("`anonymous-namespace'::FunctionNames_NameOfThisFunction_Test::TestBody",
            Log::QualifiedFunctionName(__PRETTY_FUNCTION__));
}

TEST(Levels, PrintedNamesAndConfigurationNames) {
  const char* printed[] = {"trace", "debug", "info", "warning", "error", "fatal"};
  const char* names[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(printed[i], Log::Level::ToString(static_cast<Log::Level::Enum>(i)));
    // Differs from the expected value for all but the last name, so a call that writes nothing is
    // noticed.
    Log::Level::Enum level = Log::Level::Fatal;
    ASSERT_TRUE(Log::Level::FromName(names[i], level));
    EXPECT_EQ(i, level);
  }
  EXPECT_EQ("7", Log::Level::ToString(static_cast<Log::Level::Enum>(7)));
  EXPECT_EQ("-1", Log::Level::ToString(static_cast<Log::Level::Enum>(-1)));
  Log::Level::Enum level = Log::Level::Trace;
  // Configuration names are case-sensitive, and a failed lookup leaves the output as it was.
  EXPECT_FALSE(Log::Level::FromName("info", level));
  EXPECT_FALSE(Log::Level::FromName("INFO", level));
  EXPECT_EQ(Log::Level::Trace, level);
}

TEST(Statement, WithoutLoggerTheMessageIsNotEvaluated) {
  ASSERT_FALSE(Log::LoggerHolder::Instance().Get());
  int evaluated = 0;
  auto sideEffect = [&] { return ++evaluated; };
  LOG_ERROR(L"Support", L"value " << sideEffect());
  LOG_TRACE(L"Support", sideEffect());
  EXPECT_EQ(0, evaluated);
}

} // namespace
