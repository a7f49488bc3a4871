/*
 * Tests the two holders against the real system. For the token it checks that the handle works
 * inside the scope and is closed after it. For the environment it plants one variable in the
 * user's registry and one in the test process, then looks for both in blocks built with and
 * without a token. The last test compares a thrown error code with that of a direct call.
 */
#include "WinCommon/EnvironmentHolder.h"
#include "WinCommon/Exception.h"
#include "WinCommon/TokenHolder.h"

#include <windows.h>
#include <userenv.h>

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// NAME=value entries of a Unicode environment block.
std::map<std::wstring, std::wstring> Variables(const void* block) {
  std::map<std::wstring, std::wstring> variables;
  // Entries follow one another, each closed by a zero, and an empty entry ends the block. For
  // "A=1", zero, "B=2", zero, zero the loop steps 4 units at a time and stops at the last zero.
  for (const wchar_t* entry = static_cast<const wchar_t*>(block); *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring text(entry);
    // For "=C:=C:\" the search from index 1 finds the sign at 3, giving the name "=C:" and the
    // value "C:\"; a search from 0 would give an empty name.
    const std::wstring::size_type eq = text.find(L'=', 1);  // "=C:=C:\" entries begin with '='
    if (eq != std::wstring::npos)
      variables[text.substr(0, eq)] = text.substr(eq + 1);
  }
  return variables;
}

// A variable of the user's registry environment, removed again at the end.
class UserVariable {
public:
  UserVariable(const std::wstring& name, const std::wstring& value) : name_(name) {
    // The size is in bytes and includes the terminator: the 17 characters of "from the registry"
    // give 18 * 2 = 36. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor doesn't allow.
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, L"Environment", name.c_str(), REG_SZ, value.c_str(),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
  }
  ~UserVariable() { RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Environment", name_.c_str()); }

private:
  std::wstring name_;
};

TEST(TokenHolder, OpensTheProcessTokenAndClosesThatHandle) {
  HANDLE handle = nullptr;
  {
    WinCommon::TokenHolder token;
    // A copy of the handle value, needed to ask about it once the holder is gone.
    handle = token.Handle();
    ASSERT_NE(nullptr, handle);
    DWORD length = 0;
    // A size query with no buffer: on a token it fails with ERROR_INSUFFICIENT_BUFFER, while
    // another kind of handle would fail with a different error.
    GetTokenInformation(handle, TokenUser, nullptr, 0, &length);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "not a token handle";
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(handle, &flags)) << "the handle is still open";
}

TEST(EnvironmentHolder, HoldsTheUsersVariablesButNotTheProcesssOwn) {
  // The process id in the names keeps test processes that run at the same time apart.
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  // Has to exist before the block is built, since the block is a snapshot. The destructor removes
  // it also when an ASSERT leaves the test early.
  const UserVariable user(L"TESSARY_USER_" + id, L"from the registry");
  ASSERT_TRUE(SetEnvironmentVariableW((L"TESSARY_PROCESS_" + id).c_str(), L"own"));

  WinCommon::TokenHolder token;
  ASSERT_NE(nullptr, token.Handle());
  {
    WinCommon::EnvironmentHolder environment(token.Handle());
    ASSERT_NE(nullptr, environment.Block());
    const std::map<std::wstring, std::wstring> variables = Variables(environment.Block());
    EXPECT_EQ(L"from the registry", variables.count(L"TESSARY_USER_" + id) ? variables.at(L"TESSARY_USER_" + id) : L"");
    EXPECT_EQ(0u, variables.count(L"TESSARY_PROCESS_" + id));
    // Windows ignores case in variable names but the map does not, so both spellings are counted
    // and one of them must be there.
    EXPECT_EQ(1u, variables.count(L"SystemRoot") + variables.count(L"SYSTEMROOT"));
  }
  {
    // Without a token: the system's variables only.
    WinCommon::EnvironmentHolder environment(nullptr);
    ASSERT_NE(nullptr, environment.Block());
    const std::map<std::wstring, std::wstring> variables = Variables(environment.Block());
    EXPECT_EQ(0u, variables.count(L"TESSARY_USER_" + id));
    EXPECT_EQ(0u, variables.count(L"TESSARY_PROCESS_" + id));
  }
  SetEnvironmentVariableW((L"TESSARY_PROCESS_" + id).c_str(), nullptr);
}

TEST(EnvironmentHolder, AFailingBlockIsThrownWithTheCodeOfTheFailure) {
  // A valid handle, but not a token.
  const HANDLE notAToken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, notAToken);
  void* block = nullptr;
  // Makes the same call directly to learn the code this system gives, so that no particular value
  // is assumed.
  ASSERT_FALSE(CreateEnvironmentBlock(&block, notAToken, FALSE));
  // Read at once, before another call can replace it.
  const DWORD expected = GetLastError();
  ASSERT_NE(0u, expected);

  try {
    WinCommon::EnvironmentHolder environment(notAToken);
    ADD_FAILURE() << "no exception";
  } catch (const WinCommon::Exception& e) {
    const unsigned long* code = boost::get_error_info<WinCommon::win_error>(e);
    const std::string* text = boost::get_error_info<WinCommon::error_message>(e);
    ASSERT_TRUE(code && text);
    EXPECT_EQ(expected, *code);
    EXPECT_EQ(WinCommon::GetSystemErrorMessage(expected), *text);
  }
  CloseHandle(notAToken);
}

} // namespace
