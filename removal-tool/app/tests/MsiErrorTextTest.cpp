#include "MsiErrorText.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MsiErrorText, KnownCodesGiveTheInstallerMessage) {
  struct Case {
    unsigned long code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1601, L"The Windows Installer Service could not be accessed. This can occur if the Windows Installer is not "
             L"correctly installed."},
      {1603, L"Fatal error during installation."},
      {1605, L"This action is only valid for products that are currently installed."},
      {1612, L"The installation source for this product is not available. Verify that the source exists and that you "
             L"can access it."},
      {1641, L"The requested operation completed successfully. The system will be restarted so the changes can take "
             L"effect."},
      {1645, L"The Windows Installer does not permit installation from a Remote Desktop Connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, GetMsiErrorText(c.code));
  }
}

TEST(MsiErrorText, PairedCodesShareOneText) {
  EXPECT_EQ(L"This installation package could not be opened.", GetMsiErrorText(1619));
  EXPECT_EQ(GetMsiErrorText(1619), GetMsiErrorText(1620));
  EXPECT_EQ(L"This update package could not be opened.", GetMsiErrorText(1635));
  EXPECT_EQ(GetMsiErrorText(1635), GetMsiErrorText(1636));
}

// 22 codes of the range have a text, 20 of them distinct; every other code has none.
TEST(MsiErrorText, OnlyTheTableCodesHaveText) {
  const std::set<unsigned long> withText{1601, 1603, 1604, 1605, 1612, 1613, 1618, 1619, 1620, 1623, 1625,
                                         1631, 1632, 1633, 1635, 1636, 1637, 1638, 1641, 1643, 1644, 1645};
  std::set<std::wstring> texts;
  for (unsigned long code = 1590; code <= 1660; ++code) {
    SCOPED_TRACE(code);
    const std::wstring text = GetMsiErrorText(code);
    EXPECT_EQ(withText.count(code) != 0, !text.empty());
    if (!text.empty())
      texts.insert(text);
  }
  EXPECT_EQ(20u, texts.size());
  for (unsigned long code : {0ul, 1602ul, 3010ul, 0xFFFFFFFFul}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(L"", GetMsiErrorText(code));
  }
}

} // namespace
