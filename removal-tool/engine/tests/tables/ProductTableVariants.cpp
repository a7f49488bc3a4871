// Module descriptions made from broken or unusual product tables. The program is built once
// per table (TABLE_VARIANT names it); each test case runs in a process of its own.
#include "Log/Logger.h"
#include "Log/LoggerHolder.h"
#include "RemovalTool/ProductInfo.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using RemovalTool::GetProductInfo;

namespace {

const std::string Variant = TABLE_VARIANT;
// The tests count this text as a substring, so whatever the logger puts before or after it on a
// line does not matter.
const char* const FormatError = "Error. File prod_info.json content doesn't correspond to json format.";

// Kept at namespace scope because the exit handler takes no arguments. It is constructed before
// main, so it is still alive when a handler registered during a test runs.
std::wstring logsFolder;

// Runs as an exit handler, where an escaping exception would end the process, hence the overload
// that reports through an error code. A failed removal just leaves the folder behind.
void RemoveLogsFolder() {
  std::error_code ec;
  std::filesystem::remove_all(logsFolder, ec);
}

// Everything the logger wrote while 'action' ran, at level Trace and above. The log file
// stays open until the process ends, so the folder is removed at exit, after the logger.
template <class Action>
[[maybe_unused]] std::string LoggedWhile(Action action) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps apart test cases that run at the same time, each in its own process.
  logsFolder = std::wstring(temp) + L"tessary-table-logs-" + std::to_wstring(GetCurrentProcessId());
  // Exit handlers run in reverse order of registration. Registering before the holder is touched
  // on the next line lets a holder first created there be destroyed, and its file closed, before
  // the folder is removed.
  std::atexit(&RemoveLogsFolder);
  Log::LoggerHolder::Instance().Set(std::make_shared<Log::Logger>(logsFolder, Log::Level::Trace, 1u << 20, 5));
  action();
  std::string text;
  // Directory order is unspecified, so with several log files the joined text need not be
  // chronological. Callers should only search it, count in it or compare it with the empty string.
  for (const auto& entry : std::filesystem::directory_iterator(logsFolder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text += content.str();
  }
  return text;
}

// Counts occurrences that do not overlap: "aa" is found twice in "aaaa". The part must not be
// empty, since the search moves on by its length.
[[maybe_unused]] size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size()))
    ++n;
  return n;
}

// Turns a type error into "<id>: <message>", for example "302: [json.exception...". Any other
// exception passes through and fails the test by itself.
template <class Call>
[[maybe_unused]] std::string TypeErrorOf(Call call) {
  try {
    call();
  } catch (const nlohmann::json::type_error& e) {
    return std::to_string(e.id) + ": " + e.what();
  }
  return "no type error";
}

// The values a description gives when the table has no object for its module: empty strings, type
// 0 and false, with no getter throwing.
[[maybe_unused]] void ExpectNoModuleObject(const std::shared_ptr<RemovalTool::IProductInfo>& info) {
  EXPECT_EQ(L"", info->AppName());
  EXPECT_EQ(L"", info->CmdUninstall());
  EXPECT_EQ(L"", info->UpgradeCodeX64());
  EXPECT_EQ(L"", info->AppRootKey());
  EXPECT_EQ(0, info->Type());
  EXPECT_FALSE(info->OnlyX86());
}

#if defined(TABLE_ARRAY) || defined(TABLE_MALFORMED)
TEST(BrokenTable, LogsTheFormatErrorOncePerDescription) {
  const std::string log = LoggedWhile([] {
    auto startup = GetProductInfo(L"startup", nullptr);
    ExpectNoModuleObject(startup);
    EXPECT_EQ(17, startup->Kind());
    // The same key in another case adds no second error: of the three calls, only those for
    // "startup" and "orvel" are counted below.
    GetProductInfo(L"STARTUP", nullptr);
    ExpectNoModuleObject(GetProductInfo(L"orvel", nullptr));
  });
  EXPECT_EQ(2u, Count(log, FormatError)) << log;
  EXPECT_NE(std::string::npos, log.find("[RemovalTool][`anonymous-namespace'::ProductInfoImpl::ProductInfoImpl][")) << log;
  EXPECT_EQ(std::string::npos, log.find("cannot load")) << log;
}
#endif

#if defined(TABLE_ARRAY)
TEST(BrokenTable, TheKeyIsStoredWhenTheTextParsesThoughTheTopLevelIsNoObject) {
  // The parse succeeded, so the key's UTF-8 form is there (a text that does not parse leaves
  // it empty); the array refused the look-up, so there is no module object.
  auto startup = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ("startup", startup->ModuleKeyUtf8());
  ExpectNoModuleObject(startup);
}
#endif

#if defined(TABLE_MALFORMED)
TEST(BrokenTable, NothingIsStoredWhenTheTextDoesNotParse) {
  EXPECT_EQ("", GetProductInfo(L"startup", nullptr)->ModuleKeyUtf8());
}
#endif

#if defined(TABLE_NULL)
TEST(NullTable, ReadsAsAnEmptyTableWithoutError) {
  // Null is valid JSON, so the parse succeeds and the key is stored, as checked below. The empty
  // log at level Trace shows that nothing at all was reported.
  const std::string log = LoggedWhile([] { ExpectNoModuleObject(GetProductInfo(L"startup", nullptr)); });
  EXPECT_EQ("", log);
  EXPECT_EQ("startup", GetProductInfo(L"startup", nullptr)->ModuleKeyUtf8());
}
#endif

#if defined(TABLE_BOM)
TEST(BomTable, ParsesLikeTheTextWithoutIt) {
  const std::string log = LoggedWhile([] {
    auto startup = GetProductInfo(L"startup", nullptr);
    EXPECT_EQ(L"Tessary Kaleon 12", startup->AppName());
    EXPECT_EQ(L"Kaleon 12", startup->OldAppName());
    EXPECT_EQ(1, startup->Type());
  });
  EXPECT_EQ("", log);
}
#endif

#if defined(TABLE_WRONG_TYPES)
TEST(WrongTypes, StringFieldsOfAnotherTypeFailWithTypeError302) {
  // Making the description succeeds; the error comes only from the getter that reads the bad
  // field. The messages are the JSON library's own wording, so a library update that rewords them
  // fails here.
  auto startup = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is number",
            TypeErrorOf([&] { startup->AppName(); }));
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is number",
            TypeErrorOf([&] { startup->OldAppName(); }));
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is boolean",
            TypeErrorOf([&] { startup->CmdUninstall(); }));
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is number",
            TypeErrorOf([&] { startup->UpgradeCodeX86(); }));
  // A null field is a wrong type, not a missing one: a module without an object gives an empty
  // string here instead.
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is null",
            TypeErrorOf([&] { startup->UpgradeCodeX64(); }));
  EXPECT_EQ("302: [json.exception.type_error.302] type must be boolean, but is string",
            TypeErrorOf([&] { startup->OnlyX86(); }));
  EXPECT_EQ("302: [json.exception.type_error.302] type must be string, but is number",
            TypeErrorOf([&] { startup->AppRootKey(); }));
}

TEST(WrongTypes, LenientFieldsGiveEmptyValues) {
  auto startup = GetProductInfo(L"startup", nullptr);
  EXPECT_EQ(0, startup->Type());
  EXPECT_EQ(L"", startup->AppExeName());
  EXPECT_EQ(L"", startup->InstallerName());
  EXPECT_EQ(L"", startup->AppInstallationKey());
  // A correctly typed field keeps its value although its neighbours have wrong types.
  EXPECT_EQ(L"Software\\Kept", startup->AppUninstallKey());

  auto brantic = GetProductInfo(L"brantic", nullptr);
  EXPECT_EQ(0, brantic->Type()) << "type names are compared exactly";
  EXPECT_EQ(L"", brantic->AppRootKey());
  EXPECT_EQ("302: [json.exception.type_error.302] type must be boolean, but is null",
            TypeErrorOf([&] { brantic->OnlyX86(); }));
}

TEST(WrongTypes, AMemberThatIsNoObjectCountsAsMissing) {
  auto orvel = GetProductInfo(L"orvel", nullptr);
  ExpectNoModuleObject(orvel);
  // The kind is still known without a usable module object, so it cannot depend on one.
  EXPECT_EQ(2, orvel->Kind());
}
#endif

} // namespace
