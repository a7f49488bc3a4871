// The host's calls in random sequences on a real engine window (hidden, so that it takes no
// activation): pages and fragments of random styles loaded, put in and replaced, text, state,
// values and selections on any element, window messages for the pointer, wheel, keys and
// size, paints, and pages loaded or content replaced from inside the element procedure,
// while handles are kept after their elements were freed. Every call ends in a result it
// documents; a handle of a freed element is refused, however much churn followed; the window
// still draws a page afterwards. Sequences grow over the variants.
#include <gtest/gtest.h>

#include <UiEngine/Api.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "FuzzPages.h"
#include "FuzzRendered.h"
#include "FuzzSupport.h"
#include "WindowTestSupport.h"

namespace {

using namespace UiEngine;

// Drives one engine window with a reproducible stream of random calls and checks every answer it
// gets. RunSequences owns the window and the resource loader for all variants and makes a fresh
// Driver for each; Driver loads a page, gathers element handles and takes random steps against
// them, stale ones included. The window's events come back into the same Driver, so steps nest and
// draw from the same random generator. The event hook must be cleared before the final check,
// which releases held elements, loads a last page and tests the old handles.
const SciterAPI& Api() { return *UiEngine::Api(); }

bool Documented(SCDOM_RESULT r) {
  return r == SCDOM_OK || r == SCDOM_INVALID_HWND || r == SCDOM_INVALID_HANDLE || r == SCDOM_PASSIVE_HANDLE ||
         r == SCDOM_INVALID_PARAMETER || r == SCDOM_OPERATION_FAILED || r == SCDOM_OK_NOT_HANDLED;
}

// The limit is compared with the whole vector's size, not with the number added by one search, so
// a caller appending to a filled vector must add its current size.
struct Collected {
  std::vector<HELEMENT>* into;
  std::size_t limit;
};
BOOL CALLBACK Collect(HELEMENT he, LPVOID param) {
  auto* c = static_cast<Collected*>(param);
  c->into->push_back(he);
  // TRUE ends the engine's enumeration. The push comes before the test, so a search that matches
  // anything adds at least one handle.
  return c->into->size() >= c->limit;
}
void CALLBACK IgnoreText(LPCWSTR, UINT, LPVOID) {}

// The resources of the generated pages, as the host hands them over.
UINT CALLBACK Serve(SCITER_CALLBACK_NOTIFICATION* n, LPVOID param) {
  if (n->code != SC_LOAD_DATA) return 0;
  auto* ld = reinterpret_cast<SCN_LOAD_DATA*>(n);
  auto bytes = static_cast<FuzzRendered::FuzzLoader*>(param)->Load(ld->uri ? ld->uri : L"", ld->dataType);
  // The data is delivered before the callback returns, while the local buffer is still alive; a
  // request the loader has nothing for is answered with null and size 0.
  Api().SciterDataReady(n->hwnd, ld->uri, bytes ? bytes->data() : nullptr, bytes ? static_cast<UINT>(bytes->size()) : 0);
  return LOAD_DISCARD;
}

// Holds references to the window, random generator and variant, so all three must outlive it.
// Every choice comes from that one generator, so adding or moving a draw changes the rest of a
// seed's sequence.
class Driver {
 public:
  Driver(WindowTestSupport::TestWindow& w, std::mt19937& r, Fuzz::Variant& v, std::size_t pageBytes)
      : w_(w), r_(r), v_(v), g_(r), pageBytes_(pageBytes) {}

  // What was called, in order, for the report.
  void Log(const std::string& line) {
    // Two spaces for each handler level show which calls were made from inside a dispatch.
    log_ += std::string(inHandler_ * 2, ' ') + line + "\n";
    v_.Input("calls.txt", log_);
  }

  void Load() {
    const std::string html = g_.Page(pageBytes_, 8);
    Log("load page-" + std::to_string(loads_));
    // The counter moves on before the engine is called, because loading can dispatch to OnEvent,
    // which may load again and needs a number of its own.
    v_.Input("page-" + std::to_string(loads_++) + ".htm", html);
    Api().SciterLoadHtml(w_.hwnd, reinterpret_cast<LPCBYTE>(html.data()), static_cast<UINT>(html.size()),
                         L"app://base/page.htm");
    Refresh();
  }

  // Takes in the handles of the page as it is now (kept beside the older ones).
  void Refresh() {
    HELEMENT root = nullptr;
    Expect(Api().SciterGetRootElement(w_.hwnd, &root));
    if (!root) return;
    handles_.push_back(root);
    // Room for 400 more beyond what is kept, the root just added included: with 1000 handles held,
    // the search stops at 1400.
    Collected c{&handles_, handles_.size() + 400};
    Expect(Api().SciterSelectElements(root, "*", &Collect, &c));
    // Drops the oldest 2000, which are then no longer picked or checked at the end. Elements the
    // host holds are listed separately in used_, so their release is not lost.
    if (handles_.size() > 4000) handles_.erase(handles_.begin(), handles_.begin() + 2000);
  }

  // An element that survives several refreshes is listed once for each, so repeats are normal
  // here. With nothing gathered yet the result is null, which the calls must also answer with a
  // documented result.
  HELEMENT Any() {
    if (r_() % 50 == 0) return reinterpret_cast<HELEMENT>(static_cast<std::uintptr_t>(r_()));  // never a handle
    return handles_.empty() ? nullptr : handles_[r_() % handles_.size()];
  }

  // A failure here is not fatal, so the sequence goes on after it.
  void Expect(SCDOM_RESULT result) { EXPECT_TRUE(Documented(result)) << "result " << result; }

  void Step() {
    HELEMENT he = Any();
    // x runs from -20 to 379 and y from -20 to 279, so points also fall outside the window.
    const POINT p{static_cast<LONG>(r_() % 400) - 20, static_cast<LONG>(r_() % 300) - 20};
    // Each coordinate is cut to 16 bits: -20 travels as 0xFFEC and is negative again once read as
    // a signed short.
    const LPARAM at = MAKELPARAM(p.x, p.y);
    const unsigned op = r_() % 20;
    Log("step " + std::to_string(op) + " on " + std::to_string(reinterpret_cast<std::uintptr_t>(he)) + " at " +
        std::to_string(p.x) + "," + std::to_string(p.y));
    switch (op) {
      case 0: case 1: {
        // The +1 inside the modulus keeps it from being zero for tiny pages; a page size of 3000
        // gives fragment sizes from 1 to 751.
        const std::string html = g_.Fragment(1 + r_() % (pageBytes_ / 4 + 1), 6);
        Log("fragment-" + std::to_string(fragments_));
        v_.Input("fragment-" + std::to_string(fragments_++), html);
        // 0 to 2 are Sciter's replace, insert at start and append; one draw in eight passes 7,
        // which is none of its placements.
        const UINT where = r_() % 8 == 0 ? 7 : r_() % 3;
        Expect(Api().SciterSetElementHtml(he, reinterpret_cast<const BYTE*>(html.data()), static_cast<UINT>(html.size()), where));
        Refresh();
        break;
      }
      case 2: {
        const std::wstring text(1 + r_() % 300, static_cast<wchar_t>(L'a' + r_() % 26));
        Expect(Api().SciterSetElementText(he, text.c_str(), static_cast<UINT>(text.size())));
        break;
      }
      // The bits to set and to clear are drawn independently and may overlap; two times in three
      // nothing is cleared.
      case 3: Expect(Api().SciterSetElementState(he, r_() & 0x7FF, r_() % 3 ? 0 : r_() & 0x7FF, r_() % 2)); break;
      case 4: {
        UINT bits = 0;
        Expect(Api().SciterGetElementState(he, &bits));
        break;
      }
      case 5: {
        std::vector<HELEMENT> found;
        Collected c{&found, 1 + r_() % 50};
        // One selector in six is empty, cut off, unusual or not valid UTF-8, to reach the parser's
        // error paths.
        const std::string selector = r_() % 6 ? g_.Selector() : g_.Pick({"", ",", "p >", "[", ":nth-child(", "*|*", "\xFF"});
        Expect(Api().SciterSelectElements(he, selector.c_str(), &Collect, &c));
        for (HELEMENT f : found) handles_.push_back(f);
        break;
      }
      case 6: {
        HELEMENT parent = nullptr;
        Expect(Api().SciterSelectParent(he, g_.Selector().c_str(), r_() % 4, &parent));
        break;
      }
      case 7: Expect(Api().SciterGetElementTextCB(he, &IgnoreText, nullptr)); break;
      case 8: {
        VALUE value;
        Api().ValueInit(&value);
        if (r_() % 2) {
          Expect(Api().SciterGetValue(he, &value));
        } else {
          if (r_() % 2) Api().ValueIntDataSet(&value, static_cast<INT>(r_()), T_INT, 0);
          else Api().ValueStringDataSet(&value, L"7", 1, 0);
          Expect(Api().SciterSetValue(he, &value));
        }
        // Runs whatever the call above returned, since the value may own a string.
        Api().ValueClear(&value);
        break;
      }
      case 9: {
        HELEMENT found = nullptr;
        Expect(Api().SciterFindElement(w_.hwnd, p, &found));
        if (found) handles_.push_back(found);
        break;
      }
      case 10: {
        // Kept alive by the host: a handle that must stay good until it is let go.
        if (Api().Sciter_UseElement(he) == SCDOM_OK) used_.push_back(he);
        break;
      }
      case 11:
        if (!used_.empty()) {
          const std::size_t i = r_() % used_.size();
          // Stricter than Expect: only SCDOM_OK will do, even if the page was replaced since the
          // element was taken.
          EXPECT_EQ(Api().Sciter_UnuseElement(used_[i]), SCDOM_OK) << "an element the host holds";
          // Removes a single entry, because an element taken twice is listed twice and needs two
          // releases.
          used_.erase(used_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 12: SendMessageW(w_.hwnd, WM_MOUSEMOVE, 0, at); break;
      case 13:
        SendMessageW(w_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(w_.hwnd, WM_LBUTTONUP, 0, at);
        break;
      case 14: {
        // Unlike the other mouse messages, the wheel message carries screen coordinates.
        POINT screen = p;
        ClientToScreen(w_.hwnd, &screen);
        // The delta runs from -1200 to 1199, about ten notches either way; the cast to short keeps
        // its sign in the high word.
        SendMessageW(w_.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(static_cast<int>(r_() % 2400) - 1200)),
                     MAKELPARAM(screen.x, screen.y));
        break;
      }
      case 15: {
        static const UINT keys[] = {VK_TAB, VK_DOWN, VK_UP, VK_END, VK_HOME, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F4, 'A'};
        const UINT key = keys[r_() % (sizeof(keys) / sizeof(keys[0]))];
        SendMessageW(w_.hwnd, WM_KEYDOWN, key, 0);
        SendMessageW(w_.hwnd, WM_KEYUP, key, 0);
        break;
      }
      case 16:
        SetWindowPos(w_.hwnd, nullptr, 0, 0, 1 + static_cast<int>(r_() % 500), 1 + static_cast<int>(r_() % 400),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case 17:
        Api().SciterUpdateWindow(w_.hwnd);
        Api().SciterGetMinHeight(w_.hwnd, Api().SciterGetMinWidth(w_.hwnd));
        break;
      case 18:
        if (auto* host = w_.Host()) host->PaintSurface({0, 0, 4000, 4000});
        break;
      default: Load(); break;
    }
  }

  // The handler's own steps: what a host may do while the engine dispatches to it.
  BOOL OnEvent(HELEMENT he, UINT group) {
    // Steps taken in a handler can dispatch again, so nesting stops at three levels: depths 0, 1
    // and 2 enter, and at 3 the event is declined without a random draw.
    if (inHandler_ > 2) return FALSE;
    ++inHandler_;
    const unsigned op = r_() % 12;
    Log("in a handler of group " + std::to_string(group) + " on " + std::to_string(reinterpret_cast<std::uintptr_t>(he)) +
        ": " + std::to_string(op));
    switch (op) {
      case 0: Load(); break;
      case 1: {
        const std::string html = g_.Fragment(1 + r_() % 200, 4);
        Log("fragment-" + std::to_string(fragments_));
        v_.Input("fragment-" + std::to_string(fragments_++), html);
        HELEMENT root = nullptr;
        Api().SciterGetRootElement(w_.hwnd, &root);
        // Replacing the content of the root can free the very element whose event is being
        // dispatched.
        Expect(Api().SciterSetElementHtml(r_() % 2 ? he : root, reinterpret_cast<const BYTE*>(html.data()),
                                          static_cast<UINT>(html.size()), SIH_REPLACE_CONTENT));
        break;
      }
      case 2: Expect(Api().SciterSetElementState(he, STATE_DISABLED, 0, TRUE)); break;
      case 3: Step(); break;
      default: break;
    }
    --inHandler_;
    return r_() % 4 == 0;
  }

  // Every handle no one holds any longer, once the page is replaced, is refused.
  void ExpectFreedHandlesRefused() {
    // Must be built before used_ is cleared below, as it leaves out the handles the host still
    // holds.
    std::vector<HELEMENT> unheld;
    for (HELEMENT he : handles_)
      if (std::find(used_.begin(), used_.end(), he) == used_.end()) unheld.push_back(he);
    for (HELEMENT he : used_) EXPECT_EQ(Api().Sciter_UnuseElement(he), SCDOM_OK) << "an element the host holds";
    used_.clear();
    const std::string page = "<html><body style='margin:0;background:#ff00ff'></body></html>";
    ASSERT_TRUE(Api().SciterLoadHtml(w_.hwnd, reinterpret_cast<LPCBYTE>(page.data()), static_cast<UINT>(page.size()),
                                     L"app://base/last.htm"));
    // The window's host lets go of the old page's elements (hovered, pressed, focused) when
    // it is made for the new one.
    ASSERT_TRUE(w_.Host());
    HELEMENT root = nullptr;
    Api().SciterGetRootElement(w_.hwnd, &root);
    for (HELEMENT he : unheld) {
      // A kept value equal to the new root's handle names a living element, so refusal can't be
      // expected of it.
      if (he == root) continue;
      UINT bits = 0;
      // Only this one code passes, and the first miss ends the check rather than reporting for
      // thousands of handles.
      ASSERT_EQ(Api().SciterGetElementState(he, &bits), SCDOM_INVALID_HANDLE) << "a freed element's handle";
      ASSERT_EQ(Api().Sciter_UseElement(he), SCDOM_INVALID_HANDLE) << "a freed element's handle";
    }
  }

 private:
  WindowTestSupport::TestWindow& w_;
  std::mt19937& r_;
  Fuzz::Variant& v_;
  FuzzPages::Generator g_;
  std::size_t pageBytes_;
  // handles_ mixes live, stale and repeated handles; used_ has one entry for each successful
  // Sciter_UseElement not yet undone.
  std::vector<HELEMENT> handles_, used_;
  int loads_ = 0, fragments_ = 0, inHandler_ = 0;
  std::string log_;
};

void RunSequences(const std::string& test, std::uint32_t seed, int count, std::size_t smallest, std::size_t largest,
                  int shortest, int longest, Fuzz::Budget budget) {
  WindowTestSupport::TestWindow w(240, 180, WS_POPUP);
  ASSERT_TRUE(w.hwnd);
  FuzzRendered::FuzzLoader loader("p { color: red }");
  Api().SciterSetCallback(w.hwnd, &Serve, &loader);
  Fuzz::Run(test, seed, count, budget, [&](std::mt19937& r, Fuzz::Variant& v) {
    // Undoes whatever size the previous variant left, as the window is shared.
    SetWindowPos(w.hwnd, nullptr, 0, 0, 40 + static_cast<int>(r() % 300), 30 + static_cast<int>(r() % 200),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Driver driver(w, r, v, Fuzz::Growing(r, v.index(), count, smallest, largest));
    w.onEvent = [&](HELEMENT he, UINT group, void*) { return driver.OnEvent(he, group); };
    driver.Load();
    const int steps = static_cast<int>(Fuzz::Growing(r, v.index(), count, shortest, longest));
    for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) driver.Step();
    // The hook refers to this variant's driver, which is about to go out of scope, and a random
    // handler could otherwise load another page during the final check.
    w.onEvent = nullptr;
    w.events.clear();
    driver.ExpectFreedHandlesRefused();
    auto* host = w.Host();
    ASSERT_TRUE(host);
    host->EnsureLayout();
    host->PaintSurface({0, 0, 4000, 4000});
    // The mask drops the top byte; magenta reads the same with red and blue swapped.
    EXPECT_EQ(host->surface().Pixel(1, 1) & 0xFFFFFF, 0xFF00FFu) << "the last page's background";
  });
}

TEST(FuzzApi, ShortSequencesOfHostCallsOnSmallPages) { RunSequences("api-short", 8000, 160, 100, 3000, 4, 40, {2, 48}); }

// Each refresh adds at most 401 handles, so about ten full ones reach the trimming at 4000.
TEST(FuzzApi, LongSequencesOfHostCallsOnLargePages) { RunSequences("api-long", 9000, 24, 3000, 40000, 40, 300, {8, 96}); }

}  // namespace
