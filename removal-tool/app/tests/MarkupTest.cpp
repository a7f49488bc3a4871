/*
 * Calls the markup builders directly and compares their whole output with literal strings, so a
 * changed tag, space or heading fails here. The row builders are first checked against literals;
 * the search result and failure report tests then reuse them to build their own expected text. The
 * functions take plain values and return strings, so no window or page is needed and the tests can
 * run in any order.
 */
#include "Markup.h"

#include <gtest/gtest.h>

namespace {

TEST(Markup, ModuleRowsShowKeyCodeAndVersion) {
  // With an empty code, as in the second case, the space that follows the code is still written,
  // so the two spans stay apart.
  EXPECT_EQ(L"<p><span>startup found:</span><span>product code:</span>{F98} <span>version</span> 12.0.7.1</p>",
            FoundProductRow({L"startup", L"{F98}", L"12.0.7.1"}));
  // The message application has no product code.
  EXPECT_EQ(L"<p><span>halverond-message found:</span><span>product code:</span> <span>version</span> 4.2.1.7</p>",
            FoundProductRow({L"halverond-message", L"", L"4.2.1.7"}));
}

TEST(Markup, ValuesShowTheirCharactersLiterally) {
  EXPECT_EQ(L"a &amp; b &lt;c&gt; &quot;d&quot; 100%", EscapeHtml(L"a & b <c> \"d\" 100%"));
  // The 31 characters cut off are the heading paragraph: 24 of text and 7 of tags.
  EXPECT_EQ(L"<p class=\"path\">C:\\Tom &amp; Jerry\\%1%</p>",
            SearchResultMarkup({}, {L"C:\\Tom & Jerry\\%1%"}, {}).substr(31));
  EXPECT_EQ(L"<p><span class=\"path\">HKEY_CURRENT_USER\\&lt;key&gt;.</span> <span class=\"error-code\">Error code: "
            L"5.</span></p>",
            NotDeletedRow(L"HKEY_CURRENT_USER\\<key>", 5));
}

TEST(Markup, SearchResultHasAHeadingOnlyForListsWithEntries) {
  const FoundProductList modules{{L"orvel", L"{7FC}", L"12.0.7.1"}};
  struct Case {
    const char* label;
    FoundProductList products;
    std::set<std::wstring> paths;
    std::set<std::wstring> keys;
    std::wstring expected;
  };
  // The paths are sets compared by character value, so b, B, a come out as B (0x42), a (0x61), b
  // (0x62), and the names that differ only in case both stay.
  const Case cases[] = {
      {"nothing", {}, {}, {}, L""},
      {"only keys", {}, {}, {L"HKEY_USERS\\k"}, L"<p>Registry keys found:</p><p class=\"path\">HKEY_USERS\\k</p>"},
      {"everything, paths in character order",
       modules,
       {L"C:\\b", L"C:\\B", L"C:\\a"},
       {L"HKEY_USERS\\k"},
       FoundProductRow(modules[0]) +
           L"<p>Files and folders found:</p><p class=\"path\">C:\\B</p><p class=\"path\">C:\\a</p>"
           L"<p class=\"path\">C:\\b</p><p>Registry keys found:</p><p class=\"path\">HKEY_USERS\\k</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, SearchResultMarkup(c.products, c.paths, c.keys));
  }
}

TEST(Markup, FailureReportListsPathsInMapOrderWithDecimalCodes) {
  // 4294967295 is the largest 32-bit code; formatted as a signed number it would show as -1.
  const FailureMap failures{{L"C:\\z.txt", 32}, {L"C:\\A.exe", 5}, {L"C:\\big", 4294967295ul}};
  EXPECT_EQ(L"<p>Files which have not been deleted:</p>" + NotDeletedRow(L"C:\\A.exe", 5) +
                NotDeletedRow(L"C:\\big", 4294967295ul) + NotDeletedRow(L"C:\\z.txt", 32),
            NotDeletedMarkup(failures));
  // The expected report above is built with NotDeletedRow itself, so the digits need this separate
  // look.
  EXPECT_NE(std::wstring::npos, NotDeletedRow(L"C:\\big", 4294967295ul).find(L"Error code: 4294967295."));
}

TEST(Markup, ErrorMessageShowsTheInstallerTextOrAGenericOne) {
  EXPECT_EQ(L"Fatal error during installation.<br>Code: 1603", ErrorMessageText(1603));
  EXPECT_EQ(L"Installation error.<br>Code: 1602", ErrorMessageText(1602));
  EXPECT_EQ(L"Installation error.<br>Code: 0", ErrorMessageText(0));
}

} // namespace
