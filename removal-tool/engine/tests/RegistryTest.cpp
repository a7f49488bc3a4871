/*
 * Checks registry reading, subkey listing, tree deletion and value enumeration against the real
 * registry. Tests create a uniquely named key under a guard, fill it through the TestSupport
 * helpers, and then compare what the RemovalTool functions return or leave behind. Tests under
 * HKEY_CURRENT_USER see one key in both registry views; those that need two separate views use
 * HKEY_LOCAL_MACHINE and skip themselves unless a 32-bit process runs on 64-bit Windows. Output
 * variables start with a marker text, so an untouched output can be told from an emptied one.
 * Calls that might loop forever run on a thread with a time limit.
 */
#include "RemovalTool/Registry.h"

#include "WinCommon/Handles.h"
#include "TestSupport/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using RemovalTool::RegistryView;
using TestSupport::KeyExists;
using TestSupport::RegistryKeyGuard;
using TestSupport::UniqueKeyPath;

// Adds no terminator: Bytes(L"abc") is 6 bytes. A caller who wants the closing zero stored has to
// include it in the string, as std::wstring(L"abc", 4) does, which gives 8 bytes.
std::string Bytes(const std::wstring& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(wchar_t));
}

// Keeps the machine's byte order, low byte first on Windows, so 0x00420041 becomes 41 00 42 00.
std::string DwordBytes(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

// True only for a 32-bit process on 64-bit Windows. A failed query also counts as false, so the
// tests that depend on it are skipped and not run on a wrong assumption.
bool ProcessIsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Only borrows the task. EndsWithin owns it and frees it after the thread has ended.
DWORD WINAPI RunTask(LPVOID parameter) {
  (*static_cast<std::function<void()>*>(parameter))();
  return 0;
}

// Runs work on a thread of its own; false when it has not ended within the time (the thread
// is then left running until the process ends).
bool EndsWithin(std::function<void()> work, DWORD milliseconds) {
  // On the heap because the thread may outlive this call; a task on the stack would vanish under a
  // thread that is still running.
  auto* task = new std::function<void()>(std::move(work));
  HANDLE thread = CreateThread(nullptr, 0, RunTask, task, 0, nullptr);
  if (thread == nullptr) {
    // No thread took the task, so nothing else will free it.
    delete task;
    ADD_FAILURE() << "cannot start a thread";
    return false;
  }
  const bool ended = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  // Closing the handle doesn't stop the thread. After a timeout it goes on using the task, which
  // is why the task is freed only when the wait saw the thread end.
  CloseHandle(thread);
  if (ended)
    delete task;
  return ended;
}

// Tells "left alone" from "set to empty": in the table below the value without data keeps this
// marker, while the dword with a zero low half produces an empty string.
const std::wstring Unchanged = L"<unchanged>";

struct ValueCase {
  const char* label;
  std::wstring name;
  DWORD type;
  std::string data;
  bool stringRead;
  std::wstring text; // Unchanged: the output keeps what it held
  bool binaryRead;
};

TEST(RegistryRead, StringAndBinaryValuesOfEveryShape) {
  RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"read"));
  const std::wstring longText(3000, L'x');
  // String reads take the stored bytes as characters up to the first zero, whatever the value's
  // type. The dword 0x00420041 holds the units 0x0041 and 0x0042 and reads as "AB"; 0x00410000
  // starts with a zero unit and reads as "". The multi-string's 9 units are "one", zero, "two",
  // zero and the literal's own zero, which closes the list. The long text takes 6002 bytes with
  // its terminator.
  const std::vector<ValueCase> cases = {
      {"terminated string", L"text", REG_SZ, Bytes(std::wstring(L"abc", 4)), true, L"abc", true},
      {"value without data", L"nodata", REG_SZ, "", true, Unchanged, false},
      {"unterminated string (binary data)", L"unterminated", REG_BINARY, Bytes(L"abc"), true, L"abc", true},
      {"embedded zero", L"embedded", REG_SZ, Bytes(std::wstring(L"ab\0cd", 6)), true, L"ab", true},
      {"multi-string gives its first string", L"multi", REG_MULTI_SZ, Bytes(std::wstring(L"one\0two\0", 9)), true,
       L"one", true},
      {"dword as two characters, low half first", L"dword", REG_DWORD, DwordBytes(0x00420041), true, L"AB", true},
      {"dword whose low half is zero", L"dwordlow", REG_DWORD, DwordBytes(0x00410000), true, L"", true},
      {"long string", L"long", REG_SZ, Bytes(longText + L'\0'), true, longText, true},
      {"default value (empty name)", L"", REG_SZ, Bytes(std::wstring(L"dflt", 5)), true, L"dflt", true},
  };
  for (const ValueCase& c : cases)
    ASSERT_TRUE(TestSupport::SetValue(HKEY_CURRENT_USER, key.Path(), c.name, c.type, c.data)) << c.label;

  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring text = Unchanged;
    EXPECT_EQ(c.stringRead, RemovalTool::Registry::ReadString(HKEY_CURRENT_USER, key.Path(), c.name, text));
    EXPECT_EQ(c.text, text);

    // The key is the same one in each view, so the text must not depend on the view asked for.
    for (RegistryView view : {RegistryView::Default, RegistryView::Bits64, RegistryView::Bits32}) {
      std::wstring inView = Unchanged;
      RemovalTool::Registry::ReadStringInView(HKEY_CURRENT_USER, key.Path(), c.name, inView, view);
      EXPECT_EQ(c.text, inView) << "view " << static_cast<int>(view);
    }

    std::string bytes = "<unchanged>";
    // The binary read returns all stored bytes, including terminators and whatever follows an
    // embedded zero, where the string read stops. A value without data is a failure here although
    // the string read reports success.
    EXPECT_EQ(c.binaryRead, RemovalTool::Registry::ReadBinary(HKEY_CURRENT_USER, key.Path(), c.name, bytes, RegistryView::Default));
    EXPECT_EQ(c.binaryRead ? c.data : std::string("<unchanged>"), bytes);
  }
}

TEST(RegistryRead, MissingKeyOrValueLeavesTheOutput) {
  RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"missing"));
  ASSERT_TRUE(TestSupport::SetString(HKEY_CURRENT_USER, key.Path(), L"present", L"here"));
  const std::wstring missingKey = key / L"absent";
  struct Where {
    const char* label;
    std::wstring path;
    std::wstring name;
  };
  // Two different ways to miss: the key exists without the value, or the value's name is right but
  // its key doesn't exist.
  for (const Where& w : {Where{"missing value", key.Path(), L"absent"}, Where{"missing key", missingKey, L"present"}}) {
    SCOPED_TRACE(w.label);
    std::wstring text = Unchanged;
    EXPECT_FALSE(RemovalTool::Registry::ReadString(HKEY_CURRENT_USER, w.path, w.name, text));
    // Works on the same variable as the read before it. This function's outcome is judged by its
    // output alone, so the marker must survive both calls.
    RemovalTool::Registry::ReadStringInView(HKEY_CURRENT_USER, w.path, w.name, text, RegistryView::Bits64);
    EXPECT_EQ(Unchanged, text);
    std::string bytes = "<unchanged>";
    EXPECT_FALSE(RemovalTool::Registry::ReadBinary(HKEY_CURRENT_USER, w.path, w.name, bytes, RegistryView::Bits32));
    EXPECT_EQ("<unchanged>", bytes);
  }
}

// The same key path holds different values in the two views of HKLM\Software.
TEST(RegistryRead, ViewSelectsTheRedirectedKey) {
  if (!ProcessIsWow64())
    GTEST_SKIP() << "needs a 32-bit process on 64-bit Windows";
  RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UniqueKeyPath(L"views"));
  // "v" exists in both views with different texts, and "only64" in one of them. A read in the
  // wrong view therefore shows up either as the other text or as a value found where none should
  // be.
  ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE, key.Path(), L"v", L"sixty-four", KEY_WOW64_64KEY));
  ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE, key.Path(), L"only64", L"64", KEY_WOW64_64KEY));
  ASSERT_TRUE(TestSupport::SetString(HKEY_LOCAL_MACHINE, key.Path(), L"v", L"thirty-two", KEY_WOW64_32KEY));

  struct ViewCase {
    RemovalTool::RegistryView view;
    std::wstring v;
    std::wstring only64;
  };
  // The default view is the 32-bit one here.
  for (const ViewCase& c : {ViewCase{RegistryView::Default, L"thirty-two", Unchanged},
                            ViewCase{RegistryView::Bits64, L"sixty-four", L"64"},
                            ViewCase{RegistryView::Bits32, L"thirty-two", Unchanged}}) {
    SCOPED_TRACE("view " + std::to_string(static_cast<int>(c.view)));
    std::wstring v = Unchanged;
    std::wstring only64 = Unchanged;
    RemovalTool::Registry::ReadStringInView(HKEY_LOCAL_MACHINE, key.Path(), L"v", v, c.view);
    RemovalTool::Registry::ReadStringInView(HKEY_LOCAL_MACHINE, key.Path(), L"only64", only64, c.view);
    EXPECT_EQ(c.v, v);
    EXPECT_EQ(c.only64, only64);

    std::string bytes;
    ASSERT_TRUE(RemovalTool::Registry::ReadBinary(HKEY_LOCAL_MACHINE, key.Path(), L"v", bytes, c.view));
    // The raw bytes include the terminator that was stored with the text: "thirty-two" has 10
    // characters, so 22 bytes are expected.
    EXPECT_EQ(Bytes(c.v + L'\0'), bytes);
  }

  // ReadString takes no view and follows the process default, which is the 32-bit view in this
  // process.
  std::wstring text;
  ASSERT_TRUE(RemovalTool::Registry::ReadString(HKEY_LOCAL_MACHINE, key.Path(), L"v", text));
  EXPECT_EQ(L"thirty-two", text);
}

TEST(RegistrySubKeys, NamesOrNullWhenThereAreNone) {
  RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"names"));
  // "c\deeper" creates two levels. Only "c" may appear in the result, because the listing covers
  // direct children and does not descend.
  for (const wchar_t* name : {L"b", L"A", L"c\\deeper"})
    ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, key / name));
  // Gives "b" a value but no subkey, which the null check further down relies on.
  ASSERT_TRUE(TestSupport::SetString(HKEY_CURRENT_USER, key / L"b", L"value", L"not a key"));

  const auto names = RemovalTool::Registry::GetSubKeyNames(HKEY_CURRENT_USER, key.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ((std::set<std::wstring>{L"A", L"b", L"c"}), *names);

  // A key with only values, and a key that does not exist.
  EXPECT_EQ(nullptr, RemovalTool::Registry::GetSubKeyNames(HKEY_CURRENT_USER, key / L"b"));
  EXPECT_EQ(nullptr, RemovalTool::Registry::GetSubKeyNames(HKEY_CURRENT_USER, key / L"absent"));
}

TEST(RegistrySubKeys, InViewListsTheKeysOfThatView) {
  if (!ProcessIsWow64())
    GTEST_SKIP() << "needs a 32-bit process on 64-bit Windows";
  RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UniqueKeyPath(L"viewnames"));
  ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, key / L"x64", KEY_WOW64_64KEY));
  ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, key / L"x86", KEY_WOW64_32KEY));
  // The leaf gives "x86" a child in the 32-bit view. The null expected for "x86" in the 64-bit
  // view at the end thus shows that the other view was really consulted.
  ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, key / L"x86\\leaf", KEY_WOW64_32KEY));

  using Names = std::set<std::wstring>;
  for (const auto& c : {std::make_pair(RegistryView::Default, Names{L"x86"}),
                        std::make_pair(RegistryView::Bits64, Names{L"x64"}),
                        std::make_pair(RegistryView::Bits32, Names{L"x86"})}) {
    SCOPED_TRACE("view " + std::to_string(static_cast<int>(c.first)));
    // Takes no root key: the names come from HKEY_LOCAL_MACHINE, where the test created them.
    const auto names = RemovalTool::Registry::GetSubKeyNamesInView(key.Path(), c.first);
    ASSERT_TRUE(names);
    EXPECT_EQ(c.second, *names);
  }
  EXPECT_EQ(nullptr, RemovalTool::Registry::GetSubKeyNamesInView(key / L"x86\\leaf", RegistryView::Bits32));
  EXPECT_EQ(nullptr, RemovalTool::Registry::GetSubKeyNamesInView(key / L"x86", RegistryView::Bits64));
}

// Brings the deletion functions to one signature, so that each deletion rule is tested against all
// of them in the same loop.
struct Deleter {
  const char* label;
  std::function<void(HKEY, const std::wstring&)> remove;
};

// Built on first use and kept until the process ends, so references to its elements stay valid
// even for a thread that outlives its test.
const std::vector<Deleter>& Deleters() {
  static const std::vector<Deleter> deleters = {
      {"64-bit view", [](HKEY root, const std::wstring& path) { RemovalTool::Registry::DeleteKeyTree(root, path, RegistryView::Bits64); }},
      {"32-bit view",
       [](HKEY root, const std::wstring& path) { RemovalTool::Registry::DeleteKeyTree(root, path, RegistryView::Bits32); }},
      {"default view",
       [](HKEY root, const std::wstring& path) { RemovalTool::Registry::DeleteKeyTreeDefaultView(root, path); }},
  };
  return deleters;
}

// A shared key (HKCU) is one key in both views: each deleter removes it with everything below.
TEST(RegistryDelete, NestedTreeGoesAndItsSiblingStays) {
  for (const Deleter& d : Deleters()) {
    SCOPED_TRACE(d.label);
    RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"tree"));
    // The sibling "tree2" begins with the same letters, so a deletion that matched paths by prefix
    // would take it as well.
    const std::wstring tree = key / L"tree";
    // Covers a deep chain, a branch next to it and a key directly below the top, each with a
    // value, because a key must lose its subkeys before it can be deleted.
    for (const wchar_t* name : {L"a\\b\\c\\d", L"a\\e", L"f"}) {
      ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, tree + L"\\" + name));
      ASSERT_TRUE(TestSupport::SetString(HKEY_CURRENT_USER, tree + L"\\" + name, L"v", L"data"));
    }
    ASSERT_TRUE(TestSupport::SetString(HKEY_CURRENT_USER, tree, L"v", L"data"));
    ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, key / L"tree2"));

    d.remove(HKEY_CURRENT_USER, tree);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, tree));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key / L"tree2"));

    // Gone already: nothing to do, nothing else touched.
    d.remove(HKEY_CURRENT_USER, tree);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key / L"tree2"));
  }
}

// HKLM\Software differs between the views; a tree is only deleted in the view asked for,
// children included.
TEST(RegistryDelete, OnlyTheChosenViewOfARedirectedKey) {
  if (!ProcessIsWow64())
    GTEST_SKIP() << "needs a 32-bit process on 64-bit Windows";
  RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UniqueKeyPath(L"viewtree"));
  const std::wstring deep = key / L"a\\b";
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
    ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, deep, view));

  RemovalTool::Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, key.Path(), RegistryView::Bits64);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_64KEY));
  // Looks at the deepest key, not just the top one, to show that the 32-bit tree kept its
  // children.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, deep, KEY_WOW64_32KEY));

  // Now only in the 32-bit view: the 64-bit deletion leaves it, the 32-bit one removes it.
  RemovalTool::Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, key.Path(), RegistryView::Bits64);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, deep, KEY_WOW64_32KEY));
  RemovalTool::Registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, key.Path(), RegistryView::Bits32);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_32KEY));
}

TEST(RegistryDelete, DefaultViewOfARedirectedKeyIsThe32BitOne) {
  if (!ProcessIsWow64())
    GTEST_SKIP() << "needs a 32-bit process on 64-bit Windows";
  RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UniqueKeyPath(L"defaulttree"));
  const std::wstring deep = key / L"a\\b";
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
    ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, deep, view));

  // Has no view argument. In a 32-bit process it must reach only the 32-bit tree and leave the
  // 64-bit one whole.
  RemovalTool::Registry::DeleteKeyTreeDefaultView(HKEY_LOCAL_MACHINE, key.Path());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_32KEY));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, deep, KEY_WOW64_64KEY));
}

// An empty path names the root itself and a trailing backslash the key as a parent: neither
// may lead to deleting what lies below.
TEST(RegistryDelete, EmptyPathOrTrailingBackslashDeletesNothing) {
  for (const Deleter& d : Deleters()) {
    SCOPED_TRACE(d.label);
    RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"refused"));
    ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, key / L"child\\grandchild"));

    HKEY opened = nullptr;
    // The test's own key is opened as the root, so an empty path that did delete would cost only
    // this key's contents and not the user's hive. Full access rules out missing rights as the
    // reason why nothing is deleted.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key.Path().c_str(), 0, KEY_ALL_ACCESS, &opened));
    d.remove(opened, L"");
    RegCloseKey(opened);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key / L"child\\grandchild"));

    // Tried on the test key and on its child, both of which have subkeys that would be lost if the
    // backslash were simply dropped or followed.
    d.remove(HKEY_CURRENT_USER, key.Path() + L"\\");
    d.remove(HKEY_CURRENT_USER, key / L"child\\");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key / L"child\\grandchild"));
  }
}

// A subkey that can be neither opened nor deleted (it has a subkey of its own and a deny-all
// DACL) must not make the walk read it again and again: the walk ends, its siblings are
// deleted, and it and its parent stay.
TEST(RegistryDelete, UndeletableSubkeyEndsTheWalk) {
  for (const Deleter& d : Deleters()) {
    SCOPED_TRACE(d.label);
    RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"denied"));
    // "a" and "z" sort on either side of "locked", so the walk has to get past the key it can't
    // delete to remove both.
    for (const wchar_t* name : {L"a\\nested", L"locked\\inner", L"z"})
      ASSERT_TRUE(TestSupport::CreateKey(HKEY_CURRENT_USER, key / name));
    // Comes after the keys are created, since "locked\inner" couldn't be added once access is
    // denied.
    ASSERT_TRUE(TestSupport::DenyAll(HKEY_CURRENT_USER, key / L"locked"));
    HKEY probe = nullptr;
    // Confirms that the denial works for this account; otherwise the test would pass without
    // meeting an undeletable key.
    ASSERT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_CURRENT_USER, (key / L"locked").c_str(), 0, KEY_READ, &probe));

    const std::wstring path = key.Path();
    // The path is copied into the task, because a thread that misses the limit would outlive this
    // loop's variables. The deleter may be captured by reference, as its list is static.
    ASSERT_TRUE(EndsWithin([&d, path] { d.remove(HKEY_CURRENT_USER, path); }, 20000)) << "the deletion does not end";

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key / L"a"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key / L"z"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key / L"locked"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key.Path()));
  }
}

// An open key deleted meanwhile (a scan key another program removes during the search) answers
// "key deleted" at every index: the walk of its values ends there.
TEST(RegistryValues, TheWalkOfAKeyDeletedMeanwhileEnds) {
  RegistryKeyGuard key(HKEY_CURRENT_USER, UniqueKeyPath(L"deleted"));
  ASSERT_TRUE(TestSupport::SetString(HKEY_CURRENT_USER, key.Path(), L"url1", L"C:\\Tessary Kaleon 12"));
  // Opened before the deletion. The handle stays open afterwards but refers to a key marked as
  // deleted, which is the state the walk has to cope with.
  const auto open = std::make_shared<WinCommon::RegistryKey>(HKEY_CURRENT_USER, key.Path(), KEY_READ);
  ASSERT_TRUE(open->Valid());
  // Baseline: the same handle yields its one value while the key exists, so the empty result at
  // the end comes from the deletion.
  EXPECT_EQ(1u, RemovalTool::Registry::GetValuesOf(open->Get()).size());
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, key.Path().c_str()));

  // Shared with the thread, which a walk that does not end leaves running.
  const auto values = std::make_shared<std::map<std::wstring, std::string>>();
  ASSERT_TRUE(EndsWithin([open, values] { *values = RemovalTool::Registry::GetValuesOf(open->Get()); }, 10000))
      << "the walk goes on past the deleted key";
  // Read only once the thread is known to have ended, as the assertion above leaves the test
  // otherwise; no lock is needed.
  EXPECT_TRUE(values->empty());
}

// Told by the registry itself: a key made in the 64-bit view of HKLM\Software is missing from
// the 32-bit view only on 64-bit Windows (32-bit Windows ignores the view flags).
TEST(IsWow64, AnswersWhetherThe64BitViewExists) {
  RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UniqueKeyPath(L"wow64"));
  ASSERT_TRUE(TestSupport::CreateKey(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_64KEY));
  const bool separateViews = !KeyExists(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_32KEY);
  // The expected answer depends on Windows alone. ProcessIsWow64 above differs: it is false in a
  // 64-bit process even where two views exist.
  EXPECT_EQ(separateViews, RemovalTool::IsWow64());
  EXPECT_EQ(separateViews, RemovalTool::IsWow64()) << "the stored answer";
}

} // namespace
