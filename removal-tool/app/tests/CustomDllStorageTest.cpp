// The application's page storage over the resources this test program carries (the
// executable's own resource script).
#include "CustomDllStorage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RemovalTool::CustomDllStorage;

TEST(CustomDllStorage, RequestsAreCleanedToTheStoredNames) {
  struct Case {
    const wchar_t* request;
    const wchar_t* cleaned;
  };
  const Case cases[] = {
      {L"removal-tool-dialog.htm", L"removal-tool-dialog.htm"},
      {L"app://base/styles/popup.css", L"styles/popup.css"},
      {L"APP://BASE/Images/Logo-Main.SVG", L"images/logo-main.svg"},
      {L"app://base/./images/bg.svg", L"/images/bg.svg"},
      {L"///fonts\\roboto-bold.ttf", L"fonts/roboto-bold.ttf"},
      {L"images\\\\\\dropdown\\arrow-hover.png", L"images//dropdown/arrow-hover.png"},
      {L"styles/app://base/icomoon.css", L"styles/icomoon.css"},
      {L"app://base/localization/en.json", L"app://base/localization/en.json"},
      {L"/", L""},
  };
  for (const Case& c : cases) {
    // Copying each wide character into a char is enough for the trace, as the requests are plain
    // ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.request, c.request + std::wcslen(c.request)));
    EXPECT_EQ(c.cleaned, CustomDllStorage::NormalizePath(c.request));
  }
}

TEST(CustomDllStorage, ServesTheResourcesWhateverTheRequestLooksLike) {
  CustomDllStorage storage(GetModuleHandleW(nullptr));
  const auto expected = storage.Load(L"styles/popup.css");
  ASSERT_TRUE(expected);
  ASSERT_GT(expected->Size(), 0u);
  for (const wchar_t* request : {L"app://base/styles/popup.css", L"APP://BASE/STYLES/POPUP.CSS",
                                 L"app://base/./styles/popup.css", L"\\styles\\popup.css", L"//styles/popup.css"}) {
    const auto item = storage.Load(request);
    ASSERT_TRUE(item);
    EXPECT_EQ(expected->Size(), item->Size());
    // Equal data pointers, not just equal bytes: each spelling leads to the same resource in
    // memory.
    EXPECT_EQ(expected->Data(), item->Data());
  }
  const auto page = storage.Load(L"app://base/removal-tool-dialog.htm");
  ASSERT_TRUE(page && page->Size() > 0);
  // Five bytes are compared without relying on a terminating zero, which resource data need not
  // have.
  EXPECT_EQ("<html", std::string(reinterpret_cast<const char*>(page->Data()), 5));
}

TEST(CustomDllStorage, EmptyAndUnknownRequests) {
  CustomDllStorage storage(GetModuleHandleW(nullptr));
  // An empty request gives an empty pointer, unlike an unknown name, which gives an item of size
  // 0; callers have to tell the two apart.
  EXPECT_FALSE(storage.Load(L""));
  for (const wchar_t* request : {L"app://base/localization/styles/popup.css", L"styles/missing.css"}) {
    const auto item = storage.Load(request);
    ASSERT_TRUE(item) << "an empty item, not an empty pointer";
    EXPECT_EQ(0u, item->Size());
  }
}

} // namespace
