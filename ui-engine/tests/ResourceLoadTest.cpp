// Loading a page's resources through the host: what is asked for, in which order, each
// once, with which URL, and what a missing resource does.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptedHost.h"
#include "core/Url.h"
#include "core/Utf.h"
#include "css/SpecifiedStyle.h"
#include "dom/Document.h"
#include "resources/ImageSource.h"
#include "resources/ResourceLoader.h"

namespace {

using namespace UiEngine;
using UiEngineTest::ScriptedHost;
// Inside this namespace the name Api means this wrapper, which hides the one the using directive
// brings in; the body has to spell out UiEngine:: or it would call itself.
const SciterAPI* Api() { return UiEngine::Api(); }

// Counts a notification of any code, since it never looks at the first argument, and p must point
// to an int that lives as long as the callback is set. It answers LOAD_OK without calling
// SciterDataReady, so the engine gets no bytes.
UINT CALLBACK CountingCallback(SCITER_CALLBACK_NOTIFICATION*, LPVOID p) {
  ++*static_cast<int*>(p);
  return LOAD_OK;
}

// Makes up a handle value without creating a window: FakeWindow(1) is 0x7A004, FakeWindow(2) is
// 0x7A008. Window state is looked up by handle, so each test takes its own number to keep clear of
// the state of another.
HWND FakeWindow(int n) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7A000 + n * 4)); }

// Serves every URL as the same small picture and records what was asked.
class PictureLoader : public ResourceLoader {
 public:
  // The URL is recorded before anything is returned, so requested keeps call order and shows
  // repeats. The resource type is ignored.
  std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring& url, UINT) override {
    requested.push_back(url);
    static const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>";
    // The array ends in a null character that is no part of the picture, hence the - 1.
    return std::make_shared<const std::vector<std::uint8_t>>(svg, svg + sizeof(svg) - 1);
  }
  std::vector<std::wstring> requested;
};

// The URL a page load fetches a picture under is the one an image lookup finds it under.
TEST(ResourceUrl, PagesFetchAndImagesFindEachResourceUnderOneUrl) {
  // An empty expected means the reference names no resource: nothing may be fetched and no image
  // found. "#only" is such a case, because dropping the fragment leaves nothing.
  struct Case {
    const wchar_t* base;
    const wchar_t* ref;
    const wchar_t* expected;
  } cases[] = {
      {L"app://base/page.htm", L"styles/a.css", L"app://base/styles/a.css"},
      {L"app://base/page.htm", L"/styles/a.css", L"app://base/styles/a.css"},
      {L"app://base/page.htm", L"./styles/./a.css", L"app://base/styles/a.css"},
      {L"app://base/styles/a.css", L"../fonts/r.ttf", L"app://base/fonts/r.ttf"},
      {L"app://base/styles/a.css", L"../../../x.png", L"app://base/x.png"},
      {L"app://base/styles/a.css", L"img/../b.png", L"app://base/styles/b.png"},
      {L"app://base/styles/a.css", L"\\images\\b.png", L"app://base/images/b.png"},
      {L"app://base/page.htm", L"a.png#frag", L"app://base/a.png"},
      {L"app://base/page.htm", L"a.png?v=2", L"app://base/a.png?v=2"},
      {L"app://base/page.htm", L"  a.png  ", L"app://base/a.png"},
      {L"app://base/page.htm", L"dir//a.png", L"app://base/dir//a.png"},
      {L"C:\\pages\\page.htm", L"images/a.png", L"C:/pages/images/a.png"},
      {L"app://base/page.htm", L"https://example.org/x/../y.css", L"https://example.org/y.css"},
      {L"app://base/page.htm", L"//other/y.css", L"app://other/y.css"},
      {L"app://base/page.htm", L"", L""},
      {L"app://base/page.htm", L"#only", L""},
      {L"app://base/", L"fonts/x.ttf", L"app://base/fonts/x.ttf"},
  };
  // Each row is checked three ways against the same expected URL: by resolving directly, by
  // loading a page and by looking up an image. If the last two disagreed, a picture would be
  // fetched under one URL and searched for under another.
  for (const auto& c : cases) {
    std::string ref = Utf16ToUtf8(c.ref);
    SCOPED_TRACE(Utf16ToUtf8(c.base) + " + '" + ref + "'");
    EXPECT_EQ(ResolveUrl(c.base, c.ref), c.expected);

    PictureLoader loader;
    // The reference is pasted between double quotes, so a row may hold spaces or backslashes but
    // no double quote. The base is handed over as the page's own URL.
    auto doc = ParseDocument("<img src=\"" + ref + "\">", c.base, &loader);
    std::vector<std::wstring> fetched;
    // For an empty expected the list stays empty, which makes the next check demand that the
    // loader was not called.
    if (*c.expected) fetched.push_back(c.expected);
    EXPECT_EQ(loader.requested, fetched) << "page load";

    DocumentImageSource images;
    std::wstring resolved;
    // The lookup gets the reference as written, not the resolved URL, and reports through resolved
    // which URL it came to.
    std::shared_ptr<Image> image = images.ImageFor(*doc, ref, resolved);
    EXPECT_EQ(resolved, c.expected) << "image lookup";
    // The loader serves a picture for whatever it is asked, so a null image for a non-empty URL
    // can only mean that the lookup or the decoding failed.
    EXPECT_EQ(image != nullptr, *c.expected != 0) << "image lookup";
  }
}

// The page names main.css and logo.svg twice in different spellings, and bg.svg appears twice in
// the sheet, to show that repeats are judged by resolved URL. The icon link and the script are
// expected to cause no request.
TEST(ResourceLoad, EverySubResourceIsAskedOnceInOrderBeforeLoadReturns) {
  ScriptedHost host(FakeWindow(1));
  host.Attach();
  host.files[L"styles/main.css"] =
      "@import url(base.css);\n"
      "@font-face { font-family: Roboto; font-weight: 400; src: url(../fonts/roboto-regular.ttf); }\n"
      "body { background: url(../images/bg.svg) no-repeat; }\n"
      ".x { background-image: url(\"/images/bg.svg\"); }\n";
  host.files[L"styles/base.css"] = "p { color: red; background-image: url(../images/dot.png) }";
  host.files[L"fonts/roboto-regular.ttf"] = "FONTDATA";
  host.files[L"images/bg.svg"] = "<svg/>";
  host.files[L"images/logo.svg"] = "<svg/>";
  // images/dot.png and styles/missing.css are missing
  ASSERT_TRUE(host.Load(
      "<html><head><link rel=stylesheet href=\"/styles/main.css\"><link rel=\"stylesheet\" href=\"styles/missing.css\">"
      "<link rel=icon href=favicon.ico><link rel=stylesheet href=\"./styles/main.css\">"
      "<script src=\"x.js\"></script></head>"
      "<body><img src=\"/images/logo.svg\"><p id=p style=\"background:url(images/inline.png)\">a</p>"
      "<img src=\"images/logo.svg\"></body></html>"));
  // An import is followed to its end before the importing sheet goes on: main.css, then base.css
  // with its dot.png, and only then the font and background of main.css. The second link follows,
  // and the body's pictures come last, in document order.
  EXPECT_EQ(host.requested, (std::vector<std::wstring>{
                                L"app://base/styles/main.css",
                                L"app://base/styles/base.css",
                                L"app://base/images/dot.png",
                                L"app://base/fonts/roboto-regular.ttf",
                                L"app://base/images/bg.svg",
                                L"app://base/styles/missing.css",
                                L"app://base/images/logo.svg",
                                L"app://base/images/inline.png",
                            }));
  // Runs parallel to requested, index by index: the fourth entry, RT_DATA_FONT, belongs to the
  // Roboto file.
  EXPECT_EQ(host.types, (std::vector<UINT>{RT_DATA_STYLE, RT_DATA_STYLE, RT_DATA_IMAGE, RT_DATA_FONT, RT_DATA_IMAGE,
                                           RT_DATA_STYLE, RT_DATA_IMAGE, RT_DATA_IMAGE}));

  WindowState* ws = FindWindowState(host.hwnd);
  ASSERT_TRUE(ws && ws->document);
  Document& doc = *ws->document;
  EXPECT_EQ(doc.styleSheets().size(), 2u) << "base.css ahead of main.css; the missing one adds nothing";
  ASSERT_EQ(doc.fontFaces().size(), 1u);
  EXPECT_EQ(doc.fontFaces()[0].family, L"Roboto");
  // The bytes are kept as delivered; "FONTDATA" is no real font, yet the face is still listed.
  EXPECT_EQ(std::string(doc.fontFaces()[0].bytes->begin(), doc.fontFaces()[0].bytes->end()), "FONTDATA");
  const Resource* logo = doc.ResourceFor(L"app://base/images/logo.svg");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->bytes->size(), 6u);
  // A resource that was asked for and not delivered still has an entry, with empty bytes, so the
  // pointer is not null.
  const Resource* dot = doc.ResourceFor(L"app://base/images/dot.png");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->bytes->empty()) << "missing: asked, empty";
  // The page is styled from what arrived.
  Element* p = doc.body()->children()[1]->AsElement();
  // Child 1 of the body is the paragraph between the two pictures. Its colour comes from base.css,
  // so this also proves that an imported sheet takes part in styling.
  EXPECT_EQ(p->specifiedStyle().Text(Property::Color, ""), "red");
}

// a.css imports b.css, which imports both a.css and itself. Each may be requested once, and the
// load has to return.
TEST(ResourceLoad, ImportCyclesEnd) {
  ScriptedHost host(FakeWindow(2));
  host.Attach();
  host.files[L"a.css"] = "@import 'b.css'; p{color:red}";
  host.files[L"b.css"] = "@import 'a.css'; @import 'b.css'; p{margin-top:1px}";
  ASSERT_TRUE(host.Load("<link rel=stylesheet href=a.css><p>x</p>"));
  EXPECT_EQ(host.requested, (std::vector<std::wstring>{L"app://base/a.css", L"app://base/b.css"}));
}

TEST(ResourceLoad, DataOutsideTheHostCallbackOrWithoutAnswerIsMissing) {
  ScriptedHost host(FakeWindow(3));
  host.Attach();
  // This counter replaces the scripted callback that Attach set, so host.requested stays empty
  // here.
  int calls = 0;
  // A host that answers nothing at all.
  Api()->SciterSetCallback(host.hwnd, &CountingCallback, &calls);
  ASSERT_TRUE(host.Load("<link rel=stylesheet href=a.css><img src=b.png><p>x</p>"));
  // One call for the sheet and one for the picture. Since the callback counts any notification,
  // the load may send no other kind.
  EXPECT_EQ(calls, 2);
  Document& doc = *FindWindowState(host.hwnd)->document;
  EXPECT_TRUE(doc.styleSheets().empty());
  EXPECT_TRUE(doc.ResourceFor(L"app://base/b.png")->bytes->empty());
}

TEST(ResourceLoad, WithoutHostCallbackThePageStillLoads) {
  HWND hwnd = FakeWindow(4);
  std::string html = "<link rel=stylesheet href=a.css><p id=x>x</p>";
  ASSERT_TRUE(Api()->SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(html.data()), static_cast<UINT>(html.size()),
                                    L"app://base/p.htm"));
  HELEMENT root = nullptr;
  EXPECT_EQ(Api()->SciterGetRootElement(hwnd, &root), SCDOM_OK);
  EXPECT_NE(root, nullptr);
  // There is no ScriptedHost here whose destructor would drop the state, so the test does it.
  DropWindowState(hwnd);
}

TEST(ResourceLoad, EmptyPageGivesAnEmptyDocument) {
  ScriptedHost host(FakeWindow(5));
  host.Attach();
  // A null pointer with length 0 is accepted as an empty page. The host is not asked for none.htm,
  // because the URL only serves as the base.
  EXPECT_TRUE(Api()->SciterLoadHtml(host.hwnd, nullptr, 0, L"app://base/none.htm"));
  EXPECT_NE(host.Root(), nullptr);
  EXPECT_TRUE(host.requested.empty());
}

TEST(ResourceLoad, WindowDestroyedDuringARequestStopsTheLoad) {
  ScriptedHost host(FakeWindow(6));
  host.Attach();
  host.files[L"a.css"] = "p{color:red}";
  // Runs inside the first request, before the callback calls SciterDataReady, so the data for
  // a.css arrives for a handle that no longer has a state. The destructor of host later drops the
  // same handle a second time.
  host.during = [&](const std::wstring&) { DropWindowState(host.hwnd); };
  EXPECT_FALSE(host.Load("<link rel=stylesheet href=a.css><link rel=stylesheet href=b.css><img src=c.png>"));
  EXPECT_EQ(host.requested.size(), 1u) << "no request after the window is gone";
  EXPECT_EQ(FindWindowState(host.hwnd), nullptr);
}

TEST(ResourceLoad, ReloadReplacesTheDocumentAndHeldElementsSurvive) {
  ScriptedHost host(FakeWindow(7));
  host.Attach();
  ASSERT_TRUE(host.Load("<p id=x>first</p>"));
  HELEMENT old = host.Root();
  // Must come before the second load: this reference is what keeps the old root alive once its
  // document is replaced.
  ASSERT_EQ(Api()->Sciter_UseElement(old), SCDOM_OK);
  ASSERT_TRUE(host.Load("<p id=x>second</p>"));
  EXPECT_NE(host.Root(), old);
  UINT state = 0;
  EXPECT_EQ(Api()->SciterGetElementState(old, &state), SCDOM_OK) << "held: still valid, detached";
  EXPECT_EQ(Api()->Sciter_UnuseElement(old), SCDOM_OK);
  // Giving up the last reference ends the element, and the stale handle must be answered with an
  // error code.
  EXPECT_EQ(Api()->SciterGetElementState(old, &state), SCDOM_INVALID_HANDLE);
}

TEST(ResourceLoad, LoadFileAsksTheHostForThePage) {
  ScriptedHost host(FakeWindow(8));
  host.Attach();
  host.files[L"https://example.org/p.htm"] = "<p>x</p>";
  EXPECT_FALSE(Api()->SciterLoadFile(host.hwnd, L"https://example.org/q.htm")) << "nothing from the network";
  EXPECT_NE(host.Root(), nullptr) << "an empty page instead";
  EXPECT_EQ(host.requested, std::vector<std::wstring>{L"https://example.org/q.htm"});
}

}  // namespace
