// Running out of memory inside the engine: this program's operator new fails once, at a
// chosen allocation, and every allocation of a call or a window message is made to fail in
// turn. The call fails (the page or fragment it was given is dropped) and says so in the
// debug output; the window goes on; the tree stays whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ScriptedHost.h"
#include "WindowTestSupport.h"
#include "core/Utf.h"

namespace {
// Allocations to let through before the one that fails; negative: none fails.
std::atomic<long> allocationsLeft{-1};

// What this program wrote to the debug output: OutputDebugString raises an exception that
// the debugger, or else the call itself, takes; a vectored handler sees it first. Kept in
// place, so that the handler allocates nothing.
char debugOutput[1 << 20];
std::atomic<std::size_t> debugOutputSize{0};

LONG CALLBACK NoteDebugOutput(EXCEPTION_POINTERS* p) {
  const EXCEPTION_RECORD& r = *p->ExceptionRecord;
  const bool wide = r.ExceptionCode == 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
  if ((r.ExceptionCode == 0x40010006 || wide) && r.NumberParameters >= 2) {
    const ULONG_PTR length = r.ExceptionInformation[0];
    for (ULONG_PTR i = 0; i + 1 < length; ++i) {
      const std::size_t at = debugOutputSize.fetch_add(1);
      if (at >= sizeof debugOutput) break;
      debugOutput[at] = wide ? static_cast<char>(reinterpret_cast<const wchar_t*>(r.ExceptionInformation[1])[i])
                             : reinterpret_cast<const char*>(r.ExceptionInformation[1])[i];
    }
    const std::size_t at = debugOutputSize.fetch_add(1);
    if (at < sizeof debugOutput) debugOutput[at] = '\n';
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
const PVOID noteDebugOutput = AddVectoredExceptionHandler(1, NoteDebugOutput);

std::string DebugOutput() { return std::string(debugOutput, std::min(debugOutputSize.load(), sizeof debugOutput)); }
}  // namespace

void* operator new(std::size_t n) {
  if (allocationsLeft.load(std::memory_order_relaxed) >= 0 && allocationsLeft.fetch_sub(1) == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace UiEngine;
using UiEngineTest::ScriptedHost;

const SciterAPI& Api() { return *UiEngine::Api(); }

// Runs `run` with its first, second, ... allocation failing, until a run makes no more
// allocations than were let through; `prepare` comes before each run (nothing fails in it),
// `check` after it, told whether an allocation failed. Gives the number of runs.
template <class Prepare, class Run, class Check>
int EachAllocationFails(Prepare prepare, Run run, Check check) {
  for (long n = 0;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    prepare();
    allocationsLeft = n;
    run();
    const bool failed = allocationsLeft.load() < 0;
    allocationsLeft = -1;
    check(failed);
    if (!failed || ::testing::Test::HasFatalFailure()) return static_cast<int>(n);
  }
}

// Every node below e knows its parent, its place and e's document.
void ExpectWhole(const Element& e) {
  for (std::size_t i = 0; i < e.children().size(); ++i) {
    const Node& c = *e.children()[i];
    ASSERT_EQ(c.parent(), &e);
    ASSERT_EQ(c.indexInParent(), i);
    ASSERT_EQ(c.document(), e.document());
    if (const Element* ce = c.AsElement()) ExpectWhole(*ce);
  }
}

std::string Rows(int n, const char* word) {
  std::string rows;
  for (int i = 0; i < n; ++i)
    rows += "<p class='path'><span>" + std::string(word) + "</span> C:\\Data\\file-" + std::to_string(i) + ".txt</p>";
  return rows;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(OutOfMemory, AFragmentThatCannotBeHeldIsDroppedAndLogged) {
  const std::size_t logged = DebugOutput().size();
  Document doc(L"app://base/p.htm");
  doc.body()->SetHtml("<div id=list><p>old</p></div><p id=after>after</p>", SIH_REPLACE_CONTENT);
  Element& list = *doc.body()->firstChild()->AsElement();
  const std::string rows = Rows(20, "new");
  for (UINT where : {SIH_APPEND_AFTER_LAST, SIH_INSERT_AT_START, SIH_REPLACE_CONTENT}) {
    SCOPED_TRACE(where);
    SCDOM_RESULT result = SCDOM_OK;
    std::size_t before = 0;
    const int runs = EachAllocationFails(
        [&] {
          list.SetHtml("<p>old</p>", SIH_REPLACE_CONTENT);
          before = list.children().size();
        },
        [&] {
          result = Api().SciterSetElementHtml(list.handle(), reinterpret_cast<const BYTE*>(rows.data()),
                                              static_cast<UINT>(rows.size()), where);
        },
        [&](bool failed) {
          ExpectWhole(doc.root());
          const std::size_t now = list.children().size();
          if (!failed) {
            EXPECT_EQ(result, SCDOM_OK);
            EXPECT_EQ(now, (where == SIH_REPLACE_CONTENT ? 0 : before) + 20);
            return;
          }
          EXPECT_EQ(result, SCDOM_OPERATION_FAILED);
          // None of the new rows, and of the old ones all or (replaced) none.
          EXPECT_TRUE(now == before || (where == SIH_REPLACE_CONTENT && now == 0)) << now;
          for (auto& c : list.children()) EXPECT_EQ(Utf16ToUtf8(c->AsElement()->TextContent()), "old");
        });
    EXPECT_GT(runs, 40);
  }
  EXPECT_EQ(Utf16ToUtf8(doc.body()->children()[1]->AsElement()->TextContent()), "after");
  EXPECT_GT(Count(DebugOutput().substr(logged), "UiEngine: Parsing a fragment failed: std::bad_alloc\n"), 120);
}

TEST(OutOfMemory, APageThatCannotBeHeldIsDroppedAndTheOneShownStays) {
  ScriptedHost host(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x5C000)));
  host.files[L"styles/a.css"] = "p { color: red } .path span { margin: 0 4px }";
  host.Attach();
  ASSERT_TRUE(host.Load("<p id=shown>shown</p>"));
  const std::string page = "<html><head><link rel=stylesheet href='styles/a.css'></head><body>" + Rows(20, "x") +
                           "<p id=new>new</p></body></html>";
  BOOL loaded = FALSE;
  const std::wstring base = L"app://base/page.htm";
  EachAllocationFails([] {},
                      [&] {
                        loaded = Api().SciterLoadHtml(host.hwnd, reinterpret_cast<LPCBYTE>(page.data()),
                                                      static_cast<UINT>(page.size()), base.c_str());
                      },
                      [&](bool failed) {
                        WindowState* ws = FindWindowState(host.hwnd);
                        ASSERT_TRUE(ws && ws->document);
                        ExpectWhole(ws->document->root());
                        const std::string text = Utf16ToUtf8(ws->document->body()->TextContent());
                        if (failed && !loaded) {
                          EXPECT_EQ(text, "shown") << "the page shown stays";
                        } else {
                          EXPECT_NE(text.find("new"), std::string::npos);
                          EXPECT_TRUE(host.Load("<p id=shown>shown</p>"));
                        }
                        // No request is in progress any more (also when the host's own callback
                        // ran out of memory): data that comes now is kept for its URL.
                        const BYTE late[] = "late";
                        ASSERT_TRUE(Api().SciterDataReady(host.hwnd, L"late.txt", late, 4));
                        EXPECT_TRUE(FindWindowState(host.hwnd)->document->ResourceFor(L"app://base/late.txt"));
                      });
}

const char* kPage = R"(<html><head><style>
  body { margin:0; background:#f4f6f9; font-family: sans-serif; font-size: 14px; }
  .bar { display:flex; gap:8px; padding:12px; }
  button { padding:6px 14px; border:1px solid #2d6cdf; border-radius:4px; background:#2d6cdf; color:white; }
  button:hover { background:#3b7cf0; }
  #list { height:60px; overflow-y:auto; }
</style></head><body>
  <div class="bar"><button id="ok">OK</button><button id="other">Other</button></div>
  <div id="list"><p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p>f</p></div>
</body></html>)";

TEST(OutOfMemory, TheWindowGoesOnWhenAMessageRunsOutOfMemory) {
  WindowTestSupport::TestWindow w(320, 200);
  w.events.reserve(100000);  // the test's own element procedure allocates nothing then
  ASSERT_TRUE(w.Load(kPage));
  const POINT ok = w.Centre("ok"), list = w.Centre("list");
  const DibSurface& before = w.Paint();
  const std::vector<std::uint32_t> expected(before.Pixels(), before.Pixels() + 320 * 200);
  const std::size_t logged = DebugOutput().size();
  auto send = [&](UINT msg, WPARAM wp, POINT at) { SendMessageW(w.hwnd, msg, wp, MAKELPARAM(at.x, at.y)); };
  POINT screen = list;
  ClientToScreen(w.hwnd, &screen);
  const std::string rows = Rows(5, "row"), fewer = Rows(2, "row");
  auto fill = [&](const std::string& html) {
    Api().SciterSetElementHtml(w.Find("list")->handle(), reinterpret_cast<const BYTE*>(html.data()),
                               static_cast<UINT>(html.size()), SIH_REPLACE_CONTENT);
  };
  const POINT away{1, 199};
  // Each run starts from the same state and ends with the paint of what it changed.
  struct Case {
    const char* label;
    std::function<void()> prepare, run;
  };
  const Case cases[] = {
      {"paint of new rows", [&] { fill(fewer); }, [&] { w.Paint(); }},
      {"rows put in", [&] { fill(fewer); w.Paint(); }, [&] { fill(rows); w.Paint(); }},
      {"pointer onto a button", [&] { send(WM_MOUSEMOVE, 0, away); w.Paint(); },
       [&] { send(WM_MOUSEMOVE, 0, ok); w.Paint(); }},
      {"click", [&] { send(WM_MOUSEMOVE, 0, away); w.Paint(); }, [&] { w.Click(ok); w.Paint(); }},
      {"wheel", [&] { send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA * 10)), screen); w.Paint(); },
       [&] { send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), screen); w.Paint(); }},
      {"tab", [] {}, [&] { w.Key(VK_TAB); w.Paint(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int runs = EachAllocationFails(c.prepare, c.run, [&](bool) { ExpectWhole(w.Doc()->root()); });
    EXPECT_GT(runs, 2);
  }
  EXPECT_GT(Count(DebugOutput().substr(logged), "UiEngine: SciterProcND failed: std::bad_alloc\n"), 10);
  // Back to where it was: the same page draws as before, and a click goes through.
  fill("<p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p>f</p>");
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA * 10)), screen);
  send(WM_MOUSEMOVE, 0, away);
  const DibSurface& after = w.Paint();
  int differ = 0;
  for (int i = 0; i < 320 * 200; ++i) differ += after.Pixels()[i] != expected[i];
  EXPECT_EQ(differ, 0);
  w.events.clear();
  w.Click(ok);
  EXPECT_EQ(w.Behavior(BUTTON_CLICK).size(), 2u);
}

}  // namespace
