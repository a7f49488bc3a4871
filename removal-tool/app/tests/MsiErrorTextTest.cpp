/*
 * Checks the code-to-text lookup from both sides: one test compares the wording of the codes that
 * have a message, the other walks a range of codes to prove that the rest give an empty string.
 * The two tests keep separate lists of the same codes, so a code added to the lookup must be
 * entered in both, and the count of distinct texts adjusted when its wording is new.
 */
#include "MsiErrorText.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every code of the table with its exact text; 1619/1620 and 1635/1636 share theirs.
TEST(MsiErrorText, EachCodeOfTheTableGivesItsInstallerMessage) {
  struct Case {
    unsigned long code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1601, L"The Windows Installer Service could not be accessed. This can occur if the Windows Installer is not "
             L"correctly installed."},
      {1603, L"Fatal error during installation."},
      {1604, L"Installation suspended, incomplete."},
      {1605, L"This action is only valid for products that are currently installed."},
      {1612, L"The installation source for this product is not available. Verify that the source exists and that you "
             L"can access it."},
      {1613, L"You must install a Windows service pack that contains a newer version of the Windows Installer service."},
      {1618, L"Another installation is already in progress. Complete that installation before proceeding with this "
             L"install."},
      {1619, L"This installation package could not be opened."},
      {1620, L"This installation package could not be opened."},
      {1623, L"The language of this installation package is not supported by your system."},
      {1625, L"This installation is forbidden by system policy. Contact your system administrator."},
      {1631, L"The Windows Installer service failed to start. Contact your support personnel."},
      {1632, L"The Temp folder is on a drive that is full or is inaccessible."},
      {1633, L"This installation package is not supported by this processor type."},
      {1635, L"This update package could not be opened."},
      {1636, L"This update package could not be opened."},
      {1637, L"This update package cannot be processed by the Windows Installer service."},
      {1638, L"Another version of this product is already installed."},
      {1641, L"The requested operation completed successfully. The system will be restarted so the changes can take "
             L"effect."},
      {1643, L"The update package is not permitted by software restriction policy."},
      {1644, L"One or more customizations are not permitted by software restriction policy."},
      {1645, L"The Windows Installer does not permit installation from a Remote Desktop Connection."},
  };
  for (const Case& c : cases) {
    // Names the code in a failure; the texts alone would not tell 1619 from 1620.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, GetMsiErrorText(c.code));
  }
}

// 22 codes of the range have a text, 20 of them distinct; every other code has none.
TEST(MsiErrorText, OnlyTheTableCodesHaveText) {
  const std::set<unsigned long> withText{1601, 1603, 1604, 1605, 1612, 1613, 1618, 1619, 1620, 1623, 1625,
                                         1631, 1632, 1633, 1635, 1636, 1637, 1638, 1641, 1643, 1644, 1645};
  // Equal texts collapse into one entry, so 22 codes with two shared pairs leave 20. If a third
  // pair came to share its wording, the size would drop to 19.
  std::set<std::wstring> texts;
  for (unsigned long code = 1590; code <= 1660; ++code) {
    SCOPED_TRACE(code);
    const std::wstring text = GetMsiErrorText(code);
    // This fails in both directions: for a listed code without text and for an unlisted one with
    // text. 1603 needs a text, while 1602 must give none.
    EXPECT_EQ(withText.count(code) != 0, !text.empty());
    if (!text.empty())
      texts.insert(text);
  }
  EXPECT_EQ(20u, texts.size());
  // Apart from 1602, which the loop has already covered, these lie outside 1590 to 1660; 0 and
  // 0xFFFFFFFF are the two ends of the 32-bit range.
  for (unsigned long code : {0ul, 1602ul, 3010ul, 0xFFFFFFFFul}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(L"", GetMsiErrorText(code));
  }
}

} // namespace
