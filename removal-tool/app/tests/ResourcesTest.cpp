// The pages, styles, images, fonts, icon and manifest as the executable carries them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Gives an empty string when the resource is missing or can't be loaded, so callers see both as no
// content. The copy takes its length from SizeofResource, which keeps the zero bytes inside fonts
// and images. Nothing is freed, because resource data stays mapped with its module.
std::string Resource(const wchar_t* name, const wchar_t* type = L"UI-DATA") {
  HRSRC info = FindResourceW(nullptr, name, type);
  if (!info)
    return std::string();
  HGLOBAL loaded = LoadResource(nullptr, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(nullptr, info)) : std::string();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The presence test and the SVG test both walk this list. An SVG that is not entered here is not
// checked against the drawn subset.
const wchar_t* const AllNames[] = {
    L"REMOVAL-TOOL-DIALOG.HTM", L"POPUP-EXIT.HTM", L"POPUP-COMMON-ERROR.HTM", L"POPUP-RESTART.HTM",
    L"STYLES/REMOVAL-TOOL-DIALOG.CSS", L"STYLES/DROPDOWN-SELECT.CSS", L"STYLES/MY-V-SCROLLBAR.CSS",
    L"STYLES/ICOMOON.CSS", L"STYLES/POPUP.CSS", L"STYLES/COMMON.CSS", L"FONTS/ROBOTO-REGULAR.TTF",
    L"FONTS/ROBOTO-LIGHT.TTF", L"FONTS/ROBOTO-MEDIUM.TTF", L"FONTS/ROBOTO-BOLD.TTF", L"FONTS/ICOMOON.TTF",
    L"FONTS/SELECTION.JSON",
    L"IMAGES/BG.SVG", L"IMAGES/LOGO-MAIN.SVG", L"IMAGES/ICON-CLOSE.SVG", L"IMAGES/ICON-MINIMIZE.SVG",
    L"IMAGES/ICON-WARNING.SVG", L"IMAGES/CHECKED.SVG", L"IMAGES/DROPDOWN/DROPDOWN.SVG",
    L"IMAGES/DROPDOWN/ARROW-NORMAL.PNG", L"IMAGES/DROPDOWN/ARROW-HOVER.PNG",
};

std::string Lower(const wchar_t* name) {
  std::string lower;
  // The cast to unsigned char keeps the argument in the range tolower accepts. It also drops the
  // high byte, so this suits only names in plain ASCII, like those above.
  for (const wchar_t* c = name; *c; ++c)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return lower;
}

TEST(Resources, EveryPageStyleImageAndFontIsThere) {
  for (const wchar_t* name : AllNames) {
    SCOPED_TRACE(Lower(name));
    EXPECT_FALSE(Resource(name).empty());
  }
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  // A numeric name is a small integer stored in the pointer, and copying it as a string would read
  // an invalid address. Real names are copied because the pointer is only good during the
  // callback; returning TRUE keeps the enumeration going.
  if (!IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(name);
  return TRUE;
}

// Only what is drawn ships: every image the executable carries is one that a page or a
// style sheet refers to.
TEST(Resources, EveryImageShippedIsUsedByAPageOrAStyleSheet) {
  std::vector<std::wstring> shipped;
  // The names come from the executable and not from AllNames, so an image that was added without
  // being listed is examined too.
  EnumResourceNamesW(nullptr, L"UI-DATA", &AddName, reinterpret_cast<LONG_PTR>(&shipped));
  std::string pagesAndSheets;
  for (const std::wstring& name : shipped) {
    // The length test comes first because size() - 4 would wrap around for a shorter name and make
    // compare throw.
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, L".HTM") == 0 || name.compare(name.size() - 4, 4, L".CSS") == 0))
      pagesAndSheets += Resource(name.c_str());
  }
  int images = 0;
  for (const std::wstring& name : shipped) {
    if (name.compare(0, 7, L"IMAGES/") != 0)
      continue;
    ++images;
    // IMAGES/DROPDOWN/ARROW-HOVER.PNG becomes /images/dropdown/arrow-hover.png, the form in which
    // pages and style sheets write it.
    const std::string path = "/" + Lower(name.c_str());
    SCOPED_TRACE(path);
    // The path must be followed by the bracket that ends a url() or by a double quote, so a longer
    // name that merely starts the same does not count. A path in single quotes would not be found.
    EXPECT_TRUE(Contains(pagesAndSheets, path + ")") || Contains(pagesAndSheets, path + "\""));
  }
  // Seven SVG and two PNG files. Without the count, an enumeration that returned nothing would
  // pass, as the loop would check nothing; adding or removing an image means changing it.
  EXPECT_EQ(9, images);
}

TEST(Resources, FontsAreTrueTypeAndImagesPng) {
  for (const wchar_t* name : {L"FONTS/ROBOTO-REGULAR.TTF", L"FONTS/ROBOTO-LIGHT.TTF", L"FONTS/ROBOTO-MEDIUM.TTF",
                              L"FONTS/ROBOTO-BOLD.TTF", L"FONTS/ICOMOON.TTF"}) {
    const std::string font = Resource(name);
    ASSERT_GE(font.size(), 4u);
    // The length is given because the literal starts with a zero byte; built from the pointer
    // alone, the string would be empty.
    EXPECT_EQ(std::string("\x00\x01\x00\x00", 4), font.substr(0, 4)) << "sfnt version of a TrueType font";
  }
  // The weights are different files, not one copied four times.
  EXPECT_NE(Resource(L"FONTS/ROBOTO-REGULAR.TTF"), Resource(L"FONTS/ROBOTO-BOLD.TTF"));
  // The expected eight bytes are the PNG signature. They hold no zero, so a plain literal is
  // enough here.
  for (const wchar_t* name : {L"IMAGES/DROPDOWN/ARROW-NORMAL.PNG", L"IMAGES/DROPDOWN/ARROW-HOVER.PNG"})
    EXPECT_EQ("\x89PNG\r\n\x1a\n", Resource(name).substr(0, 8));
}

// Our engine draws a subset of SVG: nothing that needs text, paint servers or references.
TEST(Resources, ImagesStayWithinTheDrawnSvgSubset) {
  for (const wchar_t* name : AllNames) {
    const std::wstring n(name);
    if (n.size() < 4 || n.compare(n.size() - 4, 4, L".SVG") != 0)
      continue;
    const std::string svg = Resource(name);
    SCOPED_TRACE(svg.substr(0, 120));
    EXPECT_TRUE(Contains(svg, "<svg") && Contains(svg, "viewBox="));
    // This is a plain, case-sensitive text search, so a banned word fails even inside an XML
    // comment. Gradient has no opening bracket in front so that it matches both linearGradient and
    // radialGradient.
    for (const char* banned : {"<text", "Gradient", "<filter", "<mask", "<use", "<defs", "<image", "<style",
                               "clip-path", "url(", "stroke-linecap", "transform="})
      EXPECT_FALSE(Contains(svg, banned)) << banned;
  }
}

TEST(Resources, MainPageHoldsWhatTheWindowUses) {
  const std::string page = Resource(L"REMOVAL-TOOL-DIALOG.HTM");
  // Each part must occur character for character, including the order of attributes and the
  // spaces. The ids and the remove-list class are the selectors by which the window finds its
  // controls, so renaming one in the page breaks more than this test.
  for (const char* part : {"window-frame=\"transparent\"", "<title>Tessary</title>", "<body role=\"window-caption\">",
                           "class=\"close-btn\"><span></span><span></span></button>",
                           "class=\"minimize-btn\"><span></span></button>", "Tessary Software Removal Tool",
                           "Select Tessary Software Version:", "<select id=\"product\" type=\"select-dropdown\">",
                           "<option value=\"0\" selected localize>Tessary Kaleon 12</option>",
                           "<div class=\"remove-list\"></div>", "<p id=\"state\"></p>",
                           "id=\"find-reference\" class=\"btn btn-primary\"", "FIND REFERENCES",
                           "id=\"remove-all\" class=\"btn btn-primary\"", "REMOVE ALL", "/images/logo-main.svg"})
    EXPECT_TRUE(Contains(page, part)) << part;
  const std::string css = Resource(L"STYLES/REMOVAL-TOOL-DIALOG.CSS");
  EXPECT_TRUE(Contains(css, "width: 880dip;") && Contains(css, "height: 589dip;"));
  EXPECT_TRUE(Contains(css, "text-overflow: ellipsis;"));
}

TEST(Resources, PopupsHoldWhatTheirViewsUse) {
  struct Case {
    const wchar_t* page;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {L"POPUP-EXIT.HTM",
       {"<p id=\"question\"", ">Do you want to exit Tessary Software Removal Tool?</p>",
        "<button id=\"yes\" class=\"btn btn-primary\" localize>Yes</button>",
        "<button id=\"no\" class=\"btn btn-secondary\" localize>No</button>"}},
      {L"POPUP-RESTART.HTM",
       {">The uninstall has successfully completed. However, some files will be removed only after restarting your "
        "PC. Do you want restart now?</p>",
        "<button id=\"yes\" class=\"btn-primary\" localize>Yes</button>",
        "<button id=\"no\" class=\"btn-secondary\" localize>No</button>"}},
      {L"POPUP-COMMON-ERROR.HTM",
       {"<span id=\"message\"></span>", "<button id=\"close\" class=\"btn-primary btn-centered\" localize>CLOSE</button>"}},
  };
  for (const Case& c : cases) {
    const std::string page = Resource(c.page);
    SCOPED_TRACE(page.substr(0, 200));
    for (const std::string& part : c.parts)
      EXPECT_TRUE(Contains(page, part)) << part;
    // These parts are common to the three popups; the table holds only what differs between them.
    for (const char* part : {"<html window-frame=\"solid\">", "<body window-frame=\"solid\" caption-area>",
                             "<title>Tessary</title>", "class=\"popup\" caption-area"})
      EXPECT_TRUE(Contains(page, part)) << part;
    EXPECT_FALSE(Contains(page, "close-btn"));
    // Every block drags the popup; no button does.
    for (std::string::size_type at = page.find("<div"); at != std::string::npos; at = page.find("<div", at + 1))
      EXPECT_TRUE(Contains(page.substr(at, page.find('>', at) - at), "caption-area"));
    // The piece examined runs from the tag's start to just before its first closing bracket, so
    // only the button's own attributes count, not its label or its parent's. Searching on from at
    // + 1 moves to the next button.
    for (std::string::size_type at = page.find("<button"); at != std::string::npos; at = page.find("<button", at + 1))
      EXPECT_FALSE(Contains(page.substr(at, page.find('>', at) - at), "caption-area"));
  }
  EXPECT_TRUE(Contains(Resource(L"STYLES/POPUP.CSS"), "width: 320dip;"));
}

TEST(Resources, IconFontGlyphListNamesItsGlyphs) {
  // An absent or malformed list makes parse throw, and a missing key makes at() throw; either one
  // fails the test.
  const nlohmann::json list = nlohmann::json::parse(Resource(L"FONTS/SELECTION.JSON"));
  std::vector<std::pair<std::string, int>> glyphs;
  for (const auto& icon : list.at("icons"))
    glyphs.emplace_back(icon.at("properties").at("name").get<std::string>(), icon.at("properties").at("code").get<int>());
  // JSON has no hexadecimal numbers, so the list holds 0xF002 as 61442 and 0xF1F8 as 61944. The
  // page writes the same codes as character references, so the list and the page have to change
  // together.
  EXPECT_NE(glyphs.end(), std::find(glyphs.begin(), glyphs.end(), std::make_pair(std::string("search"), 0xF002)));
  EXPECT_NE(glyphs.end(), std::find(glyphs.begin(), glyphs.end(), std::make_pair(std::string("trash"), 0xF1F8)));
  EXPECT_TRUE(Contains(Resource(L"STYLES/ICOMOON.CSS"), "src: url(/fonts/icomoon.ttf);"));
  const std::string page = Resource(L"REMOVAL-TOOL-DIALOG.HTM");
  EXPECT_TRUE(Contains(page, "<i class=\"icon icon-search\">&#xf002;</i>"));
  EXPECT_TRUE(Contains(page, "<i class=\"icon icon-trash\">&#xf1f8;</i>"));
}

TEST(Resources, IconHoldsEveryImageSize) {
  HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
  ASSERT_NE(nullptr, group);
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(nullptr, group)));
  ASSERT_NE(nullptr, directory);
  for (int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
    SCOPED_TRACE(size);
    // The group resource is only a directory of images. This call picks the entry that fits the
    // wanted size best and returns the number under which that image is stored as an RT_ICON
    // resource, or 0 on failure.
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(0, id);
    HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_NE(nullptr, image);
    // 0x00030000 is the icon format version that Windows expects here.
    HICON icon = CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(nullptr, image))),
                                          SizeofResource(nullptr, image), TRUE, 0x00030000, size, size,
                                          LR_DEFAULTCOLOR);
    ASSERT_NE(nullptr, icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(size, bitmap.bmWidth);
    // GetIconInfo hands out copies of both bitmaps that belong to the caller; DestroyIcon does not
    // release them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  // Loads the group under the same number in the ordinary way. LoadIconW returns a shared icon,
  // which must not be destroyed.
  EXPECT_NE(nullptr, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128)));
}

TEST(Resources, ManifestAsksForAdministratorPerMonitorDpiAndCommonControls6) {
  // Type 24 is the manifest resource type, and number 1 is the one Windows reads when it starts an
  // executable.
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  EXPECT_TRUE(Contains(manifest, "level=\"requireAdministrator\""));
  EXPECT_TRUE(Contains(manifest, "<dpiAware>True/PM</dpiAware>"));
  EXPECT_TRUE(Contains(manifest, "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
}

TEST(Resources, ProductTableIsBesideThePages) {
  // This one is stored under the type settings, not UI-DATA, and by number. Only its presence is
  // checked, not its content.
  EXPECT_FALSE(Resource(MAKEINTRESOURCEW(115), L"settings").empty());
}

} // namespace
