// The call table as a host uses it: the element calls, selection, text, state and values,
// on small pages and on the application's own pages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "core/Utf.h"

namespace {

using UiEngineTest::ScriptedHost;

const SciterAPI& Api() { return *UiEngine::Api(); }

// Makes a distinct handle value per number without creating a window: FakeWindow(2) is 0x5B008.
// Tests use different numbers so that their window states stay apart.
HWND FakeWindow(int n) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x5B000 + n * 4)); }

// What a host's selection does: one held reference per match.
struct Selection {
  // A null entry is a match whose reference was refused: it still counts in the size, and the
  // destructor skips it.
  std::vector<HELEMENT> elements;
  bool stopAfterFirst = false;
  ~Selection() {
    for (HELEMENT he : elements)
      if (he) Api().Sciter_UnuseElement(he);
  }
  static BOOL CALLBACK Add(HELEMENT he, LPVOID p) {
    auto* self = static_cast<Selection*>(p);
    self->elements.push_back(Api().Sciter_UseElement(he) == SCDOM_OK ? he : nullptr);
    // TRUE ends the engine's walk, FALSE asks for the next match.
    return self->stopAfterFirst ? TRUE : FALSE;
  }
};

// Returns a copy of the handles while the references stay with s, so s has to outlive their use.
// The call's result code is not returned: a failed selection looks like one without matches.
std::vector<HELEMENT> SelectHeld(Selection& s, HELEMENT root, const char* selector) {
  Api().SciterSelectElements(root, selector, &Selection::Add, &s);
  return s.elements;
}

// The text comes with a length, so it is copied by count and not up to a terminator. p must be a
// wstring if the engine gets as far as calling this.
void CALLBACK Receive(LPCWSTR chars, UINT n, LPVOID p) { static_cast<std::wstring*>(p)->assign(chars, n); }

std::wstring TextOf(HELEMENT he) {
  // The placeholder stays if Receive is not called, which tells a failed read from an element
  // whose text is empty.
  std::wstring s = L"<none>";
  Api().SciterGetElementTextCB(he, &Receive, &s);
  return s;
}

// Reads the attribute from the engine's element directly, not through the call table. A bad
// handle, a missing attribute and an empty one all give an empty string.
std::string Attr(HELEMENT he, const char* name) {
  UiEngine::Element* e = UiEngine::Element::FromHandle(he);
  const std::string* v = e ? e->GetAttribute(name) : nullptr;
  return v ? *v : std::string();
}

// Loads the same small dialog page for each test. GoogleTest builds a new fixture object per test,
// so what one test does to the page is not seen by the next, and a failed ASSERT in SetUp keeps
// the test body from running.
class ApiPage : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Attach();
    ASSERT_TRUE(host.Load(R"(<html><head><title> Tessary </title></head>
<body role="window-caption">
  <div class="top"><button class="close-btn"><span id="cross1"></span><span id="cross2"></span></button></div>
  <select id="product" type="select-dropdown"><option value="0" selected>Tessary Kaleon 12</option></select>
  <div class="remove-list"></div>
  <p id="state"></p>
  <span id="message"></span>
  <button id="find-reference" class="btn btn-primary">FIND REFERENCES</button>
  <button id="remove-all" class="btn btn-primary">REMOVE ALL</button>
</body></html>)"));
    root = host.Root();
    ASSERT_NE(root, nullptr);
  }

  // Gives null for no match and also for several, so a selector that turns ambiguous fails the
  // test. The selection's reference is dropped on return: the handle is good while the element
  // stays in the page, and a test that removes it needs a reference of its own.
  HELEMENT One(const char* selector) {
    Selection s;
    SelectHeld(s, root, selector);
    return s.elements.size() == 1 ? s.elements[0] : nullptr;  // the page holds it
  }

  ScriptedHost host{FakeWindow(1)};
  HELEMENT root = nullptr;
};

TEST(ApiTable, EveryCallIsThere) {
  const SciterAPI& t = Api();
  const void* calls[] = {
      reinterpret_cast<const void*>(t.SciterStartStop),        reinterpret_cast<const void*>(t.SciterSetOption),
      reinterpret_cast<const void*>(t.SciterGraphicsCaps),     reinterpret_cast<const void*>(t.SciterSetCallback),
      reinterpret_cast<const void*>(t.SciterWindowAttachEventHandler),
      reinterpret_cast<const void*>(t.SciterLoadHtml),         reinterpret_cast<const void*>(t.SciterLoadFile),
      reinterpret_cast<const void*>(t.SciterDataReady),        reinterpret_cast<const void*>(t.SciterProcND),
      reinterpret_cast<const void*>(t.SciterUpdateWindow),     reinterpret_cast<const void*>(t.SciterGetMinWidth),
      reinterpret_cast<const void*>(t.SciterGetMinHeight),     reinterpret_cast<const void*>(t.SciterSetMediaVars),
      reinterpret_cast<const void*>(t.Sciter_UseElement),      reinterpret_cast<const void*>(t.Sciter_UnuseElement),
      reinterpret_cast<const void*>(t.SciterGetRootElement),   reinterpret_cast<const void*>(t.SciterSelectElements),
      reinterpret_cast<const void*>(t.SciterSelectParent),     reinterpret_cast<const void*>(t.SciterFindElement),
      reinterpret_cast<const void*>(t.SciterGetElementTextCB), reinterpret_cast<const void*>(t.SciterSetElementText),
      reinterpret_cast<const void*>(t.SciterSetElementHtml),   reinterpret_cast<const void*>(t.SciterSetElementState),
      reinterpret_cast<const void*>(t.SciterGetElementState),  reinterpret_cast<const void*>(t.SciterGetValue),
      reinterpret_cast<const void*>(t.SciterSetValue),         reinterpret_cast<const void*>(t.ValueInit),
      reinterpret_cast<const void*>(t.ValueClear),             reinterpret_cast<const void*>(t.ValueCopy),
      reinterpret_cast<const void*>(t.ValueStringDataSet),     reinterpret_cast<const void*>(t.ValueStringData),
      reinterpret_cast<const void*>(t.ValueIntData),           reinterpret_cast<const void*>(t.ValueIntDataSet),
      reinterpret_cast<const void*>(t.ValueSetValueToKey),
  };
  for (std::size_t i = 0; i < sizeof(calls) / sizeof(calls[0]); ++i) {
    // Adds the index to a failure message, which names the missing entry: index 4, for example, is
    // SciterWindowAttachEventHandler.
    SCOPED_TRACE(i);
    EXPECT_NE(calls[i], nullptr);
  }
  EXPECT_EQ(UiEngine::Api(), UiEngine::Api()) << "one table for the process";
}

TEST(ApiTable, TestHookSwapsTheTable) {
  // All entries are null, so the table is for comparing addresses; no call may go through it.
  static SciterAPI recording{};
  const SciterAPI* engine = UiEngine::Api();
  UiEngine::SetApiForTesting(&recording);
  // EXPECT and not ASSERT, so that a mismatch still reaches the reset below. Otherwise later tests
  // would run on the null table.
  EXPECT_EQ(UiEngine::Api(), &recording);
  UiEngine::SetApiForTesting(nullptr);
  EXPECT_EQ(UiEngine::Api(), engine);
}

TEST(ApiTable, OptionsBeforeStartAndRepeatedStartStop) {
  UINT caps = 99;
  EXPECT_TRUE(Api().SciterSetOption(nullptr, SCITER_SET_SCRIPT_RUNTIME_FEATURES, 4));
  EXPECT_TRUE(Api().SciterGraphicsCaps(&caps));
  EXPECT_TRUE(Api().SciterSetOption(nullptr, 420, 1));
  // A null output pointer is accepted as well.
  EXPECT_TRUE(Api().SciterGraphicsCaps(nullptr));
  Api().SciterStartStop(FALSE);  // stop without start
  Api().SciterStartStop(TRUE);
  Api().SciterStartStop(TRUE);
  // Set before the first start and read after a stop and two starts: an option without a window
  // must outlast them all.
  EXPECT_EQ(UiEngine::EngineOptions()[420], 1u);
  Api().SciterStartStop(FALSE);
  Api().SciterStartStop(FALSE);
  HWND w = FakeWindow(99);
  EXPECT_TRUE(Api().SciterSetOption(w, SCITER_SET_DEBUG_MODE, 1));
  // The option call was the first to name this window and made its state. No ScriptedHost owns it,
  // so the test drops it itself.
  EXPECT_EQ(UiEngine::FindWindowState(w)->options[SCITER_SET_DEBUG_MODE], 1u);
  UiEngine::DropWindowState(w);
}

// Tries three kinds of bad handle on each element call: null, the address of something that was
// not an element, and the root of a document that has been freed. Each has to be refused with a
// code, without the handle being followed.
TEST(ApiTable, BadHandlesGetAnErrorCode) {
  int foreign = 0;
  HELEMENT stale;
  {
    ScriptedHost host(FakeWindow(2));
    host.Load("<p>x</p>");
    stale = host.Root();
  }  // window and document gone: the root is freed
  VALUE v;
  Api().ValueInit(&v);
  UINT bits;
  HELEMENT found;
  for (HELEMENT he : {static_cast<HELEMENT>(nullptr), reinterpret_cast<HELEMENT>(&foreign), stale}) {
    SCOPED_TRACE(reinterpret_cast<UINT_PTR>(he));
    EXPECT_EQ(Api().Sciter_UseElement(he), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().Sciter_UnuseElement(he), SCDOM_INVALID_HANDLE);
    // The null context is deliberate: Add would write through it, so this also shows that the
    // callback is not reached.
    EXPECT_EQ(Api().SciterSelectElements(he, "p", &Selection::Add, nullptr), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterSelectParent(he, "p", 1, &found), SCDOM_INVALID_HANDLE);
    // The output is cleared on failure too, so a caller that ignores the code does not go on with
    // a leftover handle.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Api().SciterGetElementTextCB(he, &Receive, nullptr), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterSetElementText(he, L"x", 1), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterSetElementHtml(he, reinterpret_cast<const BYTE*>("x"), 1, 2), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterSetElementState(he, STATE_DISABLED, 0, TRUE), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterGetElementState(he, &bits), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterGetValue(he, &v), SCDOM_INVALID_HANDLE);
    EXPECT_EQ(Api().SciterSetValue(he, &v), SCDOM_INVALID_HANDLE);
  }
  // Starts as a non-null value, so the null check below proves that the call wrote to it.
  HELEMENT root = reinterpret_cast<HELEMENT>(&foreign);
  EXPECT_EQ(Api().SciterGetRootElement(FakeWindow(3), &root), SCDOM_INVALID_HWND);
  EXPECT_EQ(root, nullptr) << "null on failure";
}

TEST_F(ApiPage, SelectElementsReportsDescendantsInDocumentOrder) {
  Selection s;
  auto buttons = SelectHeld(s, root, "button");
  ASSERT_EQ(buttons.size(), 3u);
  // The close button comes first because its div stands before the others in the page; nesting
  // depth plays no part.
  EXPECT_EQ(Attr(buttons[0], "class"), "close-btn");
  EXPECT_EQ(Attr(buttons[1], "id"), "find-reference");
  EXPECT_EQ(Attr(buttons[2], "id"), "remove-all");

  Selection first;
  first.stopAfterFirst = true;
  EXPECT_EQ(SelectHeld(first, root, "button").size(), 1u) << "TRUE stops";

  Selection none;
  EXPECT_TRUE(SelectHeld(none, root, "#nothing").empty());
  Selection self;
  EXPECT_TRUE(SelectHeld(self, root, "html").empty()) << "the element itself is not its descendant";
  Selection title;
  // The page has spaces around the title, and the reported text comes without them. at(0) throws
  // if nothing matched, where [0] would read past the end.
  EXPECT_EQ(TextOf(SelectHeld(title, root, "title").at(0)), L"Tessary");
  // A selector that ends in a combinator is a parameter error, not an empty result.
  EXPECT_EQ(Api().SciterSelectElements(root, "p >", &Selection::Add, &none), SCDOM_INVALID_PARAMETER);
  EXPECT_EQ(Api().SciterSelectElements(root, nullptr, &Selection::Add, &none), SCDOM_INVALID_PARAMETER);
}

// The depth counts the elements tested, starting with the given one. From the span, depth 1 covers
// the span and depth 2 adds the button; the body is the fourth, after the div, and depth 0 reaches
// it because 0 sets no limit.
TEST_F(ApiPage, SelectParentTestsTheElementItselfAtDepthOne) {
  HELEMENT cross = One("#cross1");
  // A junk value, so that the null expected at depth 1 must have been written by the call. No
  // match is still SCDOM_OK.
  HELEMENT out = reinterpret_cast<HELEMENT>(1);
  EXPECT_EQ(Api().SciterSelectParent(cross, ".close-btn", 1, &out), SCDOM_OK);
  EXPECT_EQ(out, nullptr) << "depth 1: the span only";
  EXPECT_EQ(Api().SciterSelectParent(cross, ".close-btn", 2, &out), SCDOM_OK);
  EXPECT_EQ(out, One(".close-btn"));
  EXPECT_EQ(Api().SciterSelectParent(cross, "[role=window-caption]", 0, &out), SCDOM_OK);
  EXPECT_EQ(Attr(out, "role"), "window-caption");
  HELEMENT button = One("#find-reference");
  EXPECT_EQ(Api().SciterSelectParent(button, "#find-reference", 1, &out), SCDOM_OK);
  EXPECT_EQ(out, button);
  EXPECT_EQ(Api().SciterSelectParent(button, "[caption-area]", 1, &out), SCDOM_OK);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ApiPage, RowsAppendedInOneCallThenCleared) {
  HELEMENT list = One(".remove-list");
  std::string rows = "<p>Files and folders found:</p><p class=\"path\">C:\\a &amp; b.txt</p>"
                     "<p><span class=\"path\">C:\\x.</span> <span class=\"error-code\">Error code: 5.</span></p>";
  EXPECT_EQ(Api().SciterSetElementHtml(list, reinterpret_cast<const BYTE*>(rows.data()),
                                       static_cast<UINT>(rows.size()), SIH_APPEND_AFTER_LAST),
            SCDOM_OK);
  // The first 13 bytes stop right after "Files and ", inside an unclosed paragraph. The parser has
  // to honour the length and close the paragraph itself, which gives the fourth row with its
  // trailing space dropped.
  EXPECT_EQ(Api().SciterSetElementHtml(list, reinterpret_cast<const BYTE*>(rows.data()), 13, SIH_APPEND_AFTER_LAST),
            SCDOM_OK)
      << "length without the rest of the buffer";
  Selection s;
  auto ps = SelectHeld(s, list, "p");
  // Three paragraphs from the full append and one from the cut one.
  ASSERT_EQ(ps.size(), 4u);
  EXPECT_EQ(TextOf(ps[1]), L"C:\\a & b.txt");
  EXPECT_EQ(TextOf(ps[2]), L"C:\\x. Error code: 5.");
  EXPECT_EQ(TextOf(ps[3]), L"Files and");

  // Emptied: the held rows stay valid, out of the page.
  EXPECT_EQ(Api().SciterSetElementText(list, nullptr, 0), SCDOM_OK);
  Selection after;
  EXPECT_TRUE(SelectHeld(after, list, "p").empty());
  // Readable because s still holds a reference to each row, although the page has let go of them.
  EXPECT_EQ(TextOf(ps[1]), L"C:\\a & b.txt");
  EXPECT_EQ(Api().SciterSetElementHtml(list, nullptr, 0, 7), SCDOM_INVALID_PARAMETER);
}

TEST_F(ApiPage, ReplaceMessageWithTextAndBreak) {
  HELEMENT message = One("#message");
  std::string html = "Installation error.<br>Code: 1603";
  EXPECT_EQ(Api().SciterSetElementHtml(message, reinterpret_cast<const BYTE*>(html.data()),
                                       static_cast<UINT>(html.size()), SIH_REPLACE_CONTENT),
            SCDOM_OK);
  // The same content goes in twice: a replace leaves text, break and text, three children, where
  // an append would leave six.
  EXPECT_EQ(Api().SciterSetElementHtml(message, reinterpret_cast<const BYTE*>(html.data()),
                                       static_cast<UINT>(html.size()), SIH_REPLACE_CONTENT),
            SCDOM_OK);
  UiEngine::Element* e = UiEngine::Element::FromHandle(message);
  ASSERT_EQ(e->children().size(), 3u);
  EXPECT_EQ(e->children()[1]->AsElement()->tag(), "br");
}

TEST_F(ApiPage, StateDisableEnable) {
  HELEMENT removeAll = One("#remove-all");
  UINT bits = 0;
  EXPECT_EQ(Api().SciterSetElementState(removeAll, STATE_DISABLED, 0, TRUE), SCDOM_OK);
  Api().SciterGetElementState(removeAll, &bits);
  // Compares the whole mask, so a state bit set by accident would fail here as well.
  EXPECT_EQ(bits, STATE_DISABLED);
  Selection disabled;
  EXPECT_EQ(SelectHeld(disabled, root, ":disabled").size(), 1u);
  // The same bit is in both the set and the clear mask; the result shows which is applied last.
  EXPECT_EQ(Api().SciterSetElementState(removeAll, STATE_DISABLED, STATE_DISABLED, TRUE), SCDOM_OK);
  Api().SciterGetElementState(removeAll, &bits);
  EXPECT_EQ(bits, 0u) << "the clear comes after the set";
}

TEST_F(ApiPage, ValuesOfSelectAndText) {
  VALUE v;
  Api().ValueInit(&v);
  EXPECT_EQ(Api().SciterGetValue(One("#product"), &v), SCDOM_OK);
  // The option's value attribute is the text "0", and the select reports it as an integer.
  EXPECT_EQ(v.t, T_INT);
  EXPECT_EQ(static_cast<INT>(static_cast<std::uint32_t>(v.d)), 0);
  Api().ValueClear(&v);

  HELEMENT state = One("#state");
  // The length counts characters without the terminator: 24 for this text. The same v is reused
  // below, as the setter releases the string it held.
  Api().ValueStringDataSet(&v, L"Searching in registry...", 24, 0);
  EXPECT_EQ(Api().SciterSetValue(state, &v), SCDOM_OK);
  EXPECT_EQ(TextOf(state), L"Searching in registry...");
  Api().ValueStringDataSet(&v, L"", 0, 0);
  EXPECT_EQ(Api().SciterSetValue(state, &v), SCDOM_OK);
  EXPECT_EQ(TextOf(state), L"");
  // Setting an empty string removes the old text node and leaves no empty one behind.
  EXPECT_TRUE(UiEngine::Element::FromHandle(state)->children().empty());
  Api().ValueClear(&v);
  EXPECT_EQ(Api().SciterSetValue(state, nullptr), SCDOM_INVALID_PARAMETER);
  EXPECT_EQ(Api().SciterGetValue(state, nullptr), SCDOM_INVALID_PARAMETER);
}

// The three options cover the ways a value is found: a numeric attribute, a text attribute, and no
// attribute, where the option's own text counts. Text that is a whole number comes back as T_INT,
// other text as a string.
TEST(ApiValues, SelectValueFollowsTheChosenOption) {
  ScriptedHost host(FakeWindow(4));
  host.Load("<select id=s><option value=\"7\">a</option><option value=\"x1\" selected>b</option>"
            "<option>12</option></select>");
  Selection s;
  HELEMENT select = SelectHeld(s, host.Root(), "#s").at(0);
  VALUE v;
  Api().ValueInit(&v);
  Api().SciterGetValue(select, &v);
  LPCWSTR chars = nullptr;
  UINT n = 0;
  ASSERT_EQ(Api().ValueStringData(&v, &chars, &n), HV_OK) << "not a number: a string";
  // Copied at once: chars points into the string v holds, and the next setter on v frees it.
  EXPECT_EQ(std::wstring(chars, n), L"x1");
  Api().ValueIntDataSet(&v, 12, T_INT, 0);
  EXPECT_EQ(Api().SciterSetValue(select, &v), SCDOM_OK) << "chooses the option whose value is 12 (its text)";
  Api().SciterGetValue(select, &v);
  EXPECT_EQ(v.t, T_INT);
  EXPECT_EQ(static_cast<INT>(v.d), 12);
  Api().ValueClear(&v);
}

TEST(ApiRefs, ReferencesOutliveRemovalAndExtraUnuseIsRefused) {
  ScriptedHost host(FakeWindow(5));
  host.Load("<div id=list><p id=row>r</p></div>");
  HELEMENT row;
  {
    Selection s;
    row = SelectHeld(s, host.Root(), "#row").at(0);
    // After this block ends the selection's reference is gone and this one is left, along with the
    // page's own hold on the row.
    EXPECT_EQ(Api().Sciter_UseElement(row), SCDOM_OK);  // one of our own beyond the selection's
  }
  Selection s;
  // The list itself stays in the page and is held by s, so clearing it affects just its children.
  HELEMENT list = SelectHeld(s, host.Root(), "#list").at(0);
  Api().SciterSetElementText(list, nullptr, 0);
  EXPECT_EQ(TextOf(row), L"r") << "held: alive out of the page";
  // Gives back the last reference. The page dropped the row above, so the element is freed here
  // and its handle stops being valid.
  EXPECT_EQ(Api().Sciter_UnuseElement(row), SCDOM_OK);
  EXPECT_EQ(Api().Sciter_UnuseElement(row), SCDOM_INVALID_HANDLE) << "freed with the last reference";
}

// Handles as a host may keep them by mistake: no reference taken.
BOOL CALLBACK Remember(HELEMENT he, LPVOID p) {
  static_cast<std::vector<HELEMENT>*>(p)->push_back(he);
  return FALSE;
}

// Fills a list, frees the rows and fills it again, so that new rows may well land at the addresses
// of old ones. An old handle must then be refused; it must not pass for the new row at that
// address.
TEST(ApiRefs, HandlesOfRowsFreedByARefillAreRefusedAndTheNewRowsKeepTheirCounts) {
  ScriptedHost host(FakeWindow(6));
  host.Load("<div id=list></div>");
  std::vector<HELEMENT> lists, oldRows, newRows;
  Api().SciterSelectElements(host.Root(), "#list", &Remember, &lists);
  ASSERT_EQ(lists.size(), 1u);
  auto fill = [&](const char* row) {
    std::string rows;
    // Many rows make it likely that the allocator hands out freed addresses again; with a few, the
    // test could pass by luck.
    for (int i = 0; i < 2000; ++i) rows += row;
    Api().SciterSetElementText(lists[0], nullptr, 0);
    Api().SciterSetElementHtml(lists[0], reinterpret_cast<const BYTE*>(rows.data()), static_cast<UINT>(rows.size()),
                               SIH_APPEND_AFTER_LAST);
  };
  fill("<p>old</p>");
  Api().SciterSelectElements(lists[0], "p", &Remember, &oldRows);
  fill("<p>new</p>");
  Api().SciterSelectElements(lists[0], "p", &Remember, &newRows);
  ASSERT_EQ(newRows.size(), 2000u);
  int taken = 0;
  // Counts the accepted handles instead of checking each, so a failure gives one line and not
  // thousands.
  for (HELEMENT he : oldRows) taken += Api().Sciter_UseElement(he) == SCDOM_OK;
  EXPECT_EQ(taken, 0) << "old rows' handles reached new rows";
  int counted = 0;
  // A reference taken through an old handle would show up here as a host count on a row nobody
  // asked for.
  for (HELEMENT he : newRows) counted += UiEngine::Element::FromHandle(he)->hostRefs() != 0;
  EXPECT_EQ(counted, 0);
}

// ---- the application's pages

std::string ReadResource(const std::string& relative) {
  // Binary mode keeps the bytes as they are on disk. A missing file gives an empty string, the
  // same as an empty one.
  std::ifstream f("C:\\fixtures\\ui-engine-pages\\" + relative, std::ios::binary);
  if (!f) return std::string();
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(ApiAppPages, PagesLoadWithTheirResourcesAndTheSelectorsTheCodeUses) {
  struct PageCase {
    const char* page;
    std::vector<const char*> selectors;  // each matches exactly one element
  } pages[] = {
      {"removal-tool-dialog.htm",
       {"title", "#state", ".remove-list", "#find-reference", "#remove-all", "#product", ".close-btn", ".minimize-btn"}},
      {"popup-exit.htm", {"title", "#yes", "#no"}},
      {"popup-restart.htm", {"title", "#yes", "#no"}},
      {"popup-common-error.htm", {"title", "#message", "#close"}},
  };
  // The pages take window numbers 10 to 13, clear of the fixed ones in the other tests.
  int n = 10;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    std::string html = ReadResource(p.page);
    // Skips the whole test at the first page that cannot be read, not just that page.
    if (html.empty()) GTEST_SKIP() << "the application's pages are not in this tree";
    ScriptedHost host(FakeWindow(n++));
    host.Attach();
    for (const char* f :
         {"styles/removal-tool-dialog.css", "styles/dropdown-select.css", "styles/my-v-scrollbar.css",
          "styles/icomoon.css", "styles/popup.css", "images/bg.svg", "images/logo-main.svg", "images/icon-close.svg",
          "images/icon-minimize.svg", "images/icon-warning.svg", "images/checked.svg", "images/scrollbar-bg.svg",
          "images/scrollbar-bg-wide.svg", "images/dropdown/dropdown.svg"}) {
      std::string data = ReadResource(f);
      // A resource that cannot be read is left out, so the host has nothing to answer with for it.
      if (!data.empty()) host.files[UiEngine::Utf8ToUtf16(f)] = data;
    }
    ASSERT_TRUE(host.Load(html, UiEngine::Utf8ToUtf16(p.page)));
    EXPECT_FALSE(host.requested.empty());
    // Each request must start with the base address (rfind at position 0 is a prefix test), have
    // its "." segments resolved, and differ from the requests before it, so a resource used in
    // several places is loaded once.
    for (std::size_t i = 0; i < host.requested.size(); ++i) {
      EXPECT_EQ(host.requested[i].rfind(L"app://base/", 0), 0u);
      EXPECT_EQ(host.requested[i].find(L"/./"), std::wstring::npos);
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(host.requested[i], host.requested[j]) << "asked twice";
    }
    for (const char* sel : p.selectors) {
      SCOPED_TRACE(sel);
      Selection s;
      EXPECT_EQ(SelectHeld(s, host.Root(), sel).size(), 1u);
    }
    Selection title;
    EXPECT_EQ(TextOf(SelectHeld(title, host.Root(), "title").at(0)), L"Tessary");
    // What the popups' drag test sees: the buttons carry no caption-area, the blocks do.
    for (const char* button : {"#yes", "#no", "#close"}) {
      Selection b;
      // A page without this button gives an empty selection, and the loop does nothing for it.
      for (HELEMENT he : SelectHeld(b, host.Root(), button)) {
        // Starts as the element itself, so the null expected next has to come from the call.
        HELEMENT out = he;
        EXPECT_EQ(Api().SciterSelectParent(he, "[caption-area]", 1, &out), SCDOM_OK);
        EXPECT_EQ(out, nullptr) << button;
        EXPECT_EQ(Api().SciterSelectParent(he, button, 1, &out), SCDOM_OK);
        EXPECT_EQ(out, he) << button;
      }
    }
    Selection body;
    // Covers pages whose body carries the attribute; for the others the loop is empty.
    for (HELEMENT he : SelectHeld(body, host.Root(), "body[caption-area]")) {
      HELEMENT out = nullptr;
      Api().SciterSelectParent(he, "[caption-area]", 1, &out);
      EXPECT_EQ(out, he);
    }
  }
}

// Empties the list at each match and reads the reported row.
struct ClearingWalk {
  HELEMENT list;
  int seen = 0;
  static BOOL CALLBACK Visit(HELEMENT he, LPVOID p) {
    auto* c = static_cast<ClearingWalk*>(p);
    ++c->seen;
    Api().SciterSetElementText(c->list, nullptr, 0);  // every row leaves the page
    std::wstring t;
    Api().SciterGetElementTextCB(he, &Receive, &t);   // the reported row is still valid
    // An empty text ends the walk early, and seen then falls short of the 3 the test expects.
    return t.empty() ? TRUE : FALSE;
  }
};

// The first visit already empties the list, so b and c are out of the page when their turn comes.
// They must still be reported and readable, which means the walk works on a list gathered
// beforehand and keeps its rows alive.
TEST(ApiReentry, CallbacksMayChangeThePageUnderAWalk) {
  ScriptedHost host(FakeWindow(30));
  host.Load("<div id=list><p>a</p><p>b</p><p>c</p></div>");
  Selection s;
  HELEMENT list = SelectHeld(s, host.Root(), "#list").at(0);
  ClearingWalk ctx{list};
  EXPECT_EQ(Api().SciterSelectElements(list, "p", &ClearingWalk::Visit, &ctx), SCDOM_OK);
  EXPECT_EQ(ctx.seen, 3) << "the matches found before the walk are reported";
}

// A host may start another load while the engine waits for its answer to a resource request. The
// stylesheet request of the outer load starts a nested one, which finishes first and replaces the
// old page; the outer load then completes and replaces the nested page.
TEST(ApiReentry, HostCallsTheEngineInsideALoadRequest) {
  ScriptedHost host(FakeWindow(31));
  host.Attach();
  host.files[L"a.css"] = "p{color:red}";
  ASSERT_TRUE(host.Load("<p id=old>old</p>"));
  int calls = 0;
  host.during = [&](const std::wstring&) {
    ++calls;
    // The old page is still the window's while the new one loads.
    Selection s;
    EXPECT_EQ(SelectHeld(s, host.Root(), "#old").size(), 1u);
    // Limits the nesting to the first request, so that a further one would not start yet another
    // load.
    if (calls == 1) {
      std::string other = "<p id=nested>n</p>";
      Api().SciterLoadHtml(host.hwnd, reinterpret_cast<LPCBYTE>(other.data()), static_cast<UINT>(other.size()),
                           L"app://base/other.htm");
    }
  };
  ASSERT_TRUE(host.Load("<link rel=stylesheet href=a.css><p id=new>new</p>"));
  Selection s;
  EXPECT_EQ(SelectHeld(s, host.Root(), "#new").size(), 1u) << "the outer load ends last and wins";
}

}  // namespace
