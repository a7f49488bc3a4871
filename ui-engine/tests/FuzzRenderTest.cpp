// Generated pages of random styles with values pushed to their extremes, from a few bytes to
// large sheets and trees at the depth cap, through the whole way a window takes them without
// a window: parse with their sheets, fonts and pictures, compute styles, lay out with Roboto's
// real metrics, paint through the DIB painter into a small surface, then pointer, keys,
// scrolling and state changes with a layout and a paint after each. Each variant must end in
// time and within its memory; a page paints the same twice, and a box outside the random
// part still shows.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FuzzPages.h"
#include "FuzzRendered.h"
#include "FuzzSupport.h"

namespace {

using namespace UiEngine;
using FuzzRendered::Rendered;

// Kept outside the generated part, whose rules all sit under #fz: it shows whatever they do
// (above all of it with the highest z-index; a later box of the same z-index would paint over
// it, which no seed here makes).
const char kSentinel[] =
    "<div id=sentinel style='position: fixed; left: 0; top: 0; width: 4px; height: 4px; margin: 0; padding: 0; "
    "border: none; background: #ff00ff; z-index: 2147483647; opacity: 1; display: block; visibility: visible'></div>";

void ExpectSentinel(const DibSurface& s) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(s.Pixel(x, y), 0xFFFF00FFu) << "the box outside the random part at " << x << "," << y;
}

// Lays out and paints a page, then drives it: what every variant does.
void Exercise(Rendered& page, std::mt19937& r, bool sentinel) {
  const DibSurface& first = page.Paint();
  if (sentinel) ExpectSentinel(first);
  const std::vector<std::uint32_t> pixels = page.Pixels();
  page.Paint();
  ASSERT_TRUE(page.Pixels() == pixels) << "a second paint differs";
  (void)page.layout().MinWidth(page.doc());
  (void)page.layout().HeightAt(page.doc(), static_cast<float>(r() % 2000));
  std::vector<Element*> elements = page.Elements();
  const int steps = 4 + static_cast<int>(r() % 12);
  for (int i = 0; i < steps; ++i) {
    const PointF p{static_cast<float>(static_cast<int>(r() % (page.width() + 40)) - 20),
                   static_cast<float>(static_cast<int>(r() % (page.height() + 40)) - 20)};
    Element* e = elements[r() % elements.size()];
    switch (r() % 9) {
      case 0: page.input().MouseMove(p); break;
      case 1: page.input().MouseDown(p, MAIN_MOUSE_BUTTON); page.input().MouseUp(p, MAIN_MOUSE_BUTTON); break;
      case 2: page.input().MouseWheel(p, static_cast<int>(r() % 2400) - 1200); break;
      case 3: page.input().KeyDown(std::initializer_list<UINT>{VK_TAB, VK_DOWN, VK_END, VK_RETURN, VK_ESCAPE, VK_F4, VK_SPACE}.begin()[r() % 7], 0); break;
      case 4: page.layout().ScrollTo(*e, static_cast<float>(r() % 3 ? r() % 5000 : 1e30)); break;
      case 5: e->SetState(STATE_HOVER | STATE_FOCUS | STATE_ACTIVE | STATE_CHECKED, r() % 2 ? STATE_DISABLED : 0); page.input().Sync(); break;
      case 6: e->SetState(STATE_DISABLED, 0); page.input().Sync(); break;
      case 7: page.Resize(1 + static_cast<int>(r() % 400), 1 + static_cast<int>(r() % 300)); break;
      default: (void)page.layout().HitTest(page.doc(), p); (void)page.layout().ScrollbarAt(page.doc(), p); break;
    }
    page.Paint();
  }
  page.layout().SetDipScale(std::initializer_list<float>{0.25f, 1.25f, 2, 3.5f}.begin()[r() % 4]);
  page.Paint();
}

void RunPages(const std::string& test, std::uint32_t seed, int count, std::size_t smallest, std::size_t largest,
              int maxDepth, Fuzz::Budget budget) {
  Fuzz::Run(test, seed, count, budget, [&](std::mt19937& r, Fuzz::Variant& v) {
    FuzzPages::Generator g(r);
    const std::size_t bytes = Fuzz::Growing(r, v.index(), count, smallest, largest);
    const bool sentinel = r() % 2 == 0;
    std::string html;
    if (sentinel) {
      // Ahead of the generated part, whose unclosed tags would take it in.
      html = "<html><head><style>" + g.Sheet(bytes / 2, "#fz") + "</style></head><body style='margin:0'>" +
             std::string(kSentinel) + "<div id=fz>" + g.Fragment(bytes / 2, maxDepth) + "</div></body></html>";
    } else {
      html = g.Page(bytes, maxDepth);
    }
    const std::string imported = g.Sheet(bytes / 8 + 1, sentinel ? "#fz" : "");
    v.Input("page.htm", html);
    v.Input("imported.css", imported);
    Rendered page(html, imported, 40 + static_cast<int>(r() % 200), 30 + static_cast<int>(r() % 150));
    Exercise(page, r, sentinel);
  });
}

TEST(FuzzRender, SmallPagesOfRandomStylesLayOutPaintAndTakeInput) {
  RunPages("small-pages", 1000, 500, 40, 4000, 6, {2, 48});
}

TEST(FuzzRender, LargePagesAndSheetsLayOutPaintAndTakeInput) {
  RunPages("large-pages", 2000, 40, 4000, 300000, 12, {4, 96});
}

// Pages whose size is in one dimension: trees nested up to and past the depth cap, lists of
// thousands of rows, elements with thousands of attributes and classes, and long texts.
TEST(FuzzRender, DeepWideAndLongPagesLayOutPaintAndTakeInput) {
  const int count = 48;
  Fuzz::Run("deep-wide-long", 3000, count, {4, 96}, [&](std::mt19937& r, Fuzz::Variant& v) {
    FuzzPages::Generator g(r);
    std::string body;
    switch (v.index() % 4) {
      case 0: body = g.Nested(static_cast<int>(Fuzz::Growing(r, v.index(), count, 16, 320))); break;
      case 1: {
        const std::size_t rows = Fuzz::Growing(r, v.index(), count, 40, 20000);
        for (std::size_t i = 0; i < rows; ++i)
          body += "<p class=" + g.ClassName() + (i % 50 ? "" : " style=\"" + g.Declarations(2) + "\"") + ">" + g.Text() + "</p>";
        body = "<div style='overflow-y:auto;height:" + g.Length() + "'>" + body + "</div>";
        break;
      }
      case 2: {
        const std::size_t n = Fuzz::Growing(r, v.index(), count, 40, 20000);
        body = "<div class='";
        for (std::size_t i = 0; i < n; ++i) body += g.ClassName() + " ";
        body += "'";
        for (std::size_t i = 0; i < n; ++i) body += " a" + std::to_string(r() % (n / 2 + 1)) + "=" + std::to_string(i);
        body += " style=\"" + g.Declarations(static_cast<int>(std::min<std::size_t>(n, 2000))) + "\">" + g.Text() + "</div>";
        break;
      }
      default: {
        const std::size_t bytes = Fuzz::Growing(r, v.index(), count, 100, 200000);
        std::string text;
        while (text.size() < bytes) text += g.Text();
        body = "<p style=\"" + g.Declarations(4) + "\">" + text + "</p>";
        break;
      }
    }
    const std::string html = "<html><head><style>" + g.Sheet(2000) + "</style></head><body>" + body + "</body></html>";
    v.Input("page.htm", html);
    Rendered page(html, "", 40 + static_cast<int>(r() % 200), 30 + static_cast<int>(r() % 150));
    Exercise(page, r, false);
  });
}

}  // namespace
