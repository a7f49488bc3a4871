// The page storage over the "UI-DATA" resources of this test program (tests.rc).
#include "LogCapture.h"
#include "RecordingEngine.h"

#include <GuiFramework/DllStorage.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using Recording::LogCapture;
using testing::ElementsAre;

namespace {

// Loads resources of the running test program through DllStorage and checks the bytes, the size
// and the logged lines that come back. Every test builds its own storage on the handle from
// GetModuleHandleW(nullptr), so the tests share only this constant. It must equal the bytes of the
// styles/popup.css resource exactly, since they are compared with memcmp. A LogCapture is created
// before the Load it observes, because the checks read the lines logged during that call.
const std::string kCss = "body { color: red; }";

TEST(DllStorageTest, NamesAreFoundWithoutRegardToCaseAndWithEitherSeparator) {
  GuiFramework::DllStorage storage(GetModuleHandleW(nullptr));
  struct Case {
    const wchar_t* path;
    bool found;
    const char* error;
  };
  const Case cases[] = {
      {L"styles/popup.css", true, nullptr},
      {L"\\Styles\\Popup.CSS", true, nullptr},
      {L"/STYLES/POPUP.CSS", true, nullptr},
      {L"//styles/popup.css", false, "The resource /styles/popup.css UI-DATA was not found"},
      {L"styles/none.css", false, "The resource styles/none.css UI-DATA was not found"},
      {L"empty.bin", false, "empty.bin UI-DATA is bad"},
      {L"", false, "The resource  UI-DATA was not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Recording::Narrow(c.path));
    LogCapture log;
    const std::shared_ptr<GuiFramework::IStorageItem> item = storage.Load(c.path);
    // A failed lookup still gives an item, with size 0 and null data, not a null pointer.
    ASSERT_TRUE(item);
    if (c.found) {
      ASSERT_EQ(kCss.size(), item->Size());
      EXPECT_EQ(0, std::memcmp(kCss.data(), item->Data(), kCss.size()));
    } else {
      EXPECT_EQ(0u, item->Size());
      EXPECT_EQ(nullptr, item->Data());
    }
    const auto statements = log.Statements();
    std::vector<std::string> errors;
    for (const auto& statement : statements) {
      if (statement.severity == "error") {
        EXPECT_EQ("GuiFramework::DllStorage::Load", statement.function);
        errors.push_back(statement.message);
      }
    }
    if (c.error)
      EXPECT_THAT(errors, ElementsAre(c.error));
    else
      EXPECT_TRUE(errors.empty());
    // This line keeps the path as the caller wrote it; the error messages carry the normalised
    // name.
    EXPECT_EQ(log.Messages("GuiFramework::DllStorage::Load").front(), "load file: " + Recording::Narrow(c.path));
  }
}

TEST(DllStorageTest, TheItemLogsTheNormalisedName) {
  GuiFramework::DllStorage storage(GetModuleHandleW(nullptr));
  LogCapture log;
  storage.Load(L"\\Styles\\Popup.CSS");
  EXPECT_THAT(log.Messages("GuiFramework::DllStorageItem::DllStorageItem"), ElementsAre("load file: styles/popup.css"));
}

TEST(DllStorageTest, TwoLoadsGiveTwoItemsOverTheSameBytes) {
  GuiFramework::DllStorage storage(GetModuleHandleW(nullptr));
  const auto first = storage.Load(L"page.htm");
  const auto second = storage.Load(L"PAGE.HTM");
  EXPECT_NE(first, second);
  // Equal pointers show that neither item made its own copy of the bytes.
  EXPECT_EQ(first->Data(), second->Data());
  EXPECT_EQ(first->Size(), second->Size());
  EXPECT_NE(0u, first->Size());
}

TEST(DllStorageTest, NormalizeNameDropsOneLeadingSeparatorOnly) {
  EXPECT_EQ(L"styles/popup.css", GuiFramework::DllStorage::NormalizeName(L"\\STYLES\\Popup.css"));
  // The literal is \\A\B, which turns into //a/b and then loses one separator.
  EXPECT_EQ(L"/a/b", GuiFramework::DllStorage::NormalizeName(L"\\\\A\\B"));
  EXPECT_EQ(L"", GuiFramework::DllStorage::NormalizeName(L"/"));
  EXPECT_EQ(L"", GuiFramework::DllStorage::NormalizeName(L""));
}

} // namespace
