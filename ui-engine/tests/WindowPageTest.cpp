// The application's own pages in real windows: sizes from the engine, the controls in their
// states, screenshots kept in the prefix (C:\ui-engine-screens) for a person to look at.
#include "WindowTestSupport.h"

#include <cmath>

using namespace UiEngine;
using namespace WindowTestSupport;

namespace {

// Drives whole pages in real windows: load, ask the engine for the size, resize, then send input
// or change states and save a screenshot after each step. The size and state checks can fail by
// themselves, while the look of the controls is left to the saved pictures. Width has to be asked
// for first, since the minimum height depends on how text wraps at that width. The main page test
// is one long sequence in which each step starts from the state the last one left.
void SizeToPage(TestWindow& w) {
  UINT width = Api()->SciterGetMinWidth(w.hwnd);
  UINT height = Api()->SciterGetMinHeight(w.hwnd, width);
  SetWindowPos(w.hwnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height), SWP_NOZORDER | SWP_NOMOVE);
}

// Adds after the existing children, so the list keeps what it had. The size is in bytes, and the
// markup is passed without its terminator.
void Append(TestWindow& w, Element& list, const std::string& html) {
  Api()->SciterSetElementHtml(list.handle(), reinterpret_cast<const BYTE*>(html.data()),
                              static_cast<UINT>(html.size()), SIH_APPEND_AFTER_LAST);
  (void)w;
}

// Searches depth first in document order, starting with the root itself, and returns the first
// match or null. Children that aren't elements, such as text, are skipped.
Element* First(Element& root, const std::string& cls) {
  if (root.HasClass(cls)) return &root;
  for (auto& c : root.children())
    if (Element* e = c->AsElement())
      if (Element* r = First(*e, cls)) return r;
  return nullptr;
}

TEST(WindowPageTest, MainPageSizesToItsBodyAndShowsEveryControlState) {
  TestWindow w(0, 0);
  ASSERT_TRUE(w.LoadPage(L"removal-tool-dialog.htm"));
  float dip = w.Host()->layout().dipScale();
  UINT width = Api()->SciterGetMinWidth(w.hwnd);
  // Page sizes are scaled to device pixels and rounded up, so nothing is cut off. The 0.01 absorbs
  // float error: at scale 1.25 the product is 1100, and a result a hair above it would otherwise
  // become 1101.
  EXPECT_EQ(width, static_cast<UINT>(std::ceil(880 * dip - 0.01f)));
  EXPECT_EQ(Api()->SciterGetMinHeight(w.hwnd, width), static_cast<UINT>(std::ceil(589 * dip - 0.01f)));
  SizeToPage(w);
  SaveScreenshot(w.Paint(), L"main-start");

  Element* list = First(w.Doc()->root(), "remove-list");
  ASSERT_TRUE(list);
  std::string rows =
      "<p><span>Kaleon found:</span><span>product code:</span>{8D0A3C44-1B2F-4E71-9C35-2A7F3E9B1D20} "
      "<span>version</span> 12.0.4.1187</p><p>Files and folders found:</p>";
  // Forty long paths make the list overflow its box, which the scrolling step at the end depends
  // on.
  for (int i = 0; i < 40; ++i)
    rows += "<p class=\"path\">C:\\Program Files (x86)\\Tessary\\Kaleon 12\\Modules\\Imaging\\Filters\\Legacy\\"
            "very-long-folder-name-" + std::to_string(i) + "\\component.dll</p>";
  Append(w, *list, rows);
  // The second argument holds the bits to set and the third the bits to clear, so this enables the
  // button.
  Api()->SciterSetElementState(w.Find("remove-all")->handle(), 0, STATE_DISABLED, TRUE);
  SaveScreenshot(w.Paint(), L"main-results");

  // Hover over FIND REFERENCES, then press it.
  POINT find = w.Centre("find-reference");
  // SendMessage returns only after the window has handled the message, so the hover state is in
  // place before the screenshot.
  SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(find.x, find.y));
  SaveScreenshot(w.Paint(), L"main-hover-find");
  SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(find.x, find.y));
  SaveScreenshot(w.Paint(), L"main-pressed-find");
  // Releases the button before the next step, so that the disabled look isn't mixed with a pressed
  // one.
  SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(find.x, find.y));

  // Disabled buttons and select while a search runs.
  for (const char* id : {"find-reference", "remove-all", "product"})
    Api()->SciterSetElementState(w.Find(id)->handle(), STATE_DISABLED, 0, TRUE);
  Api()->SciterSetElementText(w.Find("state")->handle(), L"Searching in registry...", 24);
  SaveScreenshot(w.Paint(), L"main-disabled");
  for (const char* id : {"find-reference", "remove-all", "product"})
    Api()->SciterSetElementState(w.Find(id)->handle(), STATE_DISABLED, STATE_DISABLED, TRUE);

  // The drop-down open over the list.
  w.Click(w.Centre("product"));
  // The click can open the list only because the select was enabled again just above.
  EXPECT_TRUE(w.Host()->input().dropDownOpen());
  SaveScreenshot(w.Paint(), L"main-dropdown-open");
  w.Key(VK_ESCAPE);
  EXPECT_FALSE(w.Host()->input().dropDownOpen());

  // Scrolled to the end.
  layout::Box* lb = layout::BoxOf(list);
  ASSERT_TRUE(lb);
  // Makes sure there is something to scroll. With a range of zero the last screenshot would show
  // the list unmoved.
  EXPECT_GT(lb->MaxScrollY(), 0);
  w.Host()->layout().ScrollTo(*list, lb->MaxScrollY());
  POINT over = w.Centre("find-reference");
  (void)over;
  SaveScreenshot(w.Paint(), L"main-scrolled");
}

TEST(WindowPageTest, PopupIsThePopupBlockWideAndAsTallAsItsWrappedQuestion) {
  for (const wchar_t* page : {L"popup-exit.htm", L"popup-restart.htm", L"popup-common-error.htm"}) {
    SCOPED_TRACE(std::string(page, page + wcslen(page)));
    TestWindow w(0, 0);
    ASSERT_TRUE(w.LoadPage(page));
    // Not every page needs to have this element. Where it exists, its text goes in before
    // measuring, because it affects the height.
    if (Element* message = w.Find("message")) {
      std::string html = "The installation package could not be opened.<br>Code: 1619";
      Api()->SciterSetElementHtml(message->handle(), reinterpret_cast<const BYTE*>(html.data()),
                                  static_cast<UINT>(html.size()), SIH_REPLACE_CONTENT);
    }
    float dip = w.Host()->layout().dipScale();
    UINT width = Api()->SciterGetMinWidth(w.hwnd);
    EXPECT_EQ(width, static_cast<UINT>(std::ceil(320 * dip - 0.01f)));
    UINT height = Api()->SciterGetMinHeight(w.hwnd, width);
    // Only a lower bound, since the exact height depends on how many lines the question wraps to.
    EXPECT_GT(height, 100u);
    SizeToPage(w);
    std::wstring name(page);
    // Drops the four characters of ".htm", so popup-exit.htm is saved as popup-exit.
    SaveScreenshot(w.Paint(), name.substr(0, name.size() - 4));
  }
}

}  // namespace
