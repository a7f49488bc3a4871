// Layout with fixed font metrics: every character is half its font size wide, ascent 0.8 em,
// descent 0.2 em, so "line-height: normal" is one em and positions can be worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dom/Document.h"
#include "layout/LayoutEngine.h"
#include "text/FixedTextMeasurer.h"

using namespace UiEngine;
using namespace UiEngine::layout;

namespace {

class NoImages : public ImageSource {
 public:
  std::shared_ptr<Image> ImageFor(Document&, const std::string&, std::wstring& resolved) override {
    resolved.clear();
    return nullptr;
  }
};

class LayoutTest : public ::testing::Test {
 protected:
  void Load(const std::string& html, float dipScale = 1) {
    doc = ParseDocument(html, L"app://base/test.htm", nullptr);
    ASSERT_TRUE(doc);
    engine = std::make_unique<LayoutEngine>(text, images);
    engine->SetDipScale(dipScale);
  }
  Element* ById(const std::string& id) { return Find(doc->root(), id); }
  static Element* Find(Element& e, const std::string& id) {
    if (e.id() == id) return &e;
    for (auto& c : e.children())
      if (Element* ce = c->AsElement())
        if (Element* r = Find(*ce, id)) return r;
    return nullptr;
  }
  RectF Rect(const std::string& id) {
    Element* e = ById(id);
    EXPECT_TRUE(e) << id;
    return e ? engine->BorderBoxInViewport(*e) : RectF{};
  }
  Box& BoxById(const std::string& id) { return *BoxOf(ById(id)); }
  // Lines of the element's own inline content.
  std::size_t LineCount(const std::string& id) {
    std::size_t n = 0;
    for (auto& item : BoxById(id).items)
      if (item.inlines) n += item.inlines->lines.size();
    return n;
  }
  std::wstring LineText(const std::string& id, std::size_t line) {
    for (auto& item : BoxById(id).items) {
      if (!item.inlines) continue;
      InlineContent& ic = *item.inlines;
      if (line >= ic.lines.size()) {
        line -= ic.lines.size();
        continue;
      }
      std::wstring out;
      const LineBox& l = ic.lines[line];
      for (std::uint32_t k = 0; k < l.fragmentCount; ++k) {
        const Fragment& f = ic.fragments[l.firstFragment + k];
        if (f.kind == Fragment::Kind::Atomic) out += L"[]";
        else out += ic.text.substr(f.start, f.length);
      }
      return out;
    }
    return L"<none>";
  }

  FixedTextMeasurer text;
  NoImages images;
  std::unique_ptr<Document> doc;
  std::unique_ptr<LayoutEngine> engine;
};

TEST_F(LayoutTest, BlockBoxesTakeWidthHeightPaddingBorderAndMargins) {
  Load(R"(<html><body style="margin:0">
    <div id="a" style="width:100px;height:50px;padding:5px;border:2px solid red;margin:10px"></div>
    <div id="b" style="width:100px;height:50px;padding:5px;border:2px solid red;box-sizing:border-box"></div>
    <div id="c" style="margin:0 20px;height:10px"></div>
    <div id="d" style="width:50%;margin:0 auto;height:4px"></div>
    <div id="e" style="width:300px;max-width:120px;min-height:30px"></div>
  </body></html>)");
  engine->Layout(*doc, 400, 300);
  struct Row {
    const char* id;
    RectF rect;
  } rows[] = {
      {"a", {10, 10, 114, 64}},
      {"b", {0, 84, 100, 50}},  // a's bottom margin 10
      {"c", {20, 134, 360, 10}},
      {"d", {100, 144, 200, 4}},
      {"e", {0, 148, 120, 30}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.id);
    RectF got = Rect(r.id);
    EXPECT_FLOAT_EQ(got.x, r.rect.x);
    EXPECT_FLOAT_EQ(got.y, r.rect.y);
    EXPECT_FLOAT_EQ(got.width, r.rect.width);
    EXPECT_FLOAT_EQ(got.height, r.rect.height);
  }
}

TEST_F(LayoutTest, AdjacentVerticalMarginsCollapseToTheLarger) {
  Load(R"(<html><body style="margin:0">
    <div id="a" style="height:10px;margin-bottom:20px"></div>
    <div id="b" style="height:10px;margin-top:12px"></div></body></html>)");
  engine->Layout(*doc, 200, 100);
  EXPECT_FLOAT_EQ(Rect("b").y, 30);
}

TEST_F(LayoutTest, TextWrapsAtBlanksWhereTheLineIsFull) {
  // 10px font: 5px per character.
  struct Case {
    const char* label;
    const char* style;
    const char* text;
    float width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"fits", "", "aaa bbb", 100, {L"aaa bbb"}},
      {"wraps", "", "aaa bbb ccc", 40, {L"aaa bbb", L"ccc"}},
      {"collapses blanks", "", "  aaa    bbb  ", 100, {L"aaa bbb"}},
      {"long word overflows alone", "", "aaaaaaaaaaaa bb", 30, {L"aaaaaaaaaaaa", L"bb"}},
      {"nowrap", "white-space:nowrap", "aaa bbb ccc", 20, {L"aaa bbb ccc"}},
      {"pre keeps blanks and breaks", "white-space:pre", "a  b\nc", 100, {L"a  b", L"c"}},
      {"br breaks", "", "aaa<br>bbb", 100, {L"aaa", L"bbb"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load(std::string("<html><body style='margin:0;font-size:10px'><div id='t' style='width:") +
         std::to_string(static_cast<int>(c.width)) + "px;" + c.style + "'>" + c.text + "</div></body></html>");
    engine->Layout(*doc, 400, 300);
    ASSERT_EQ(LineCount("t"), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(LineText("t", i), c.lines[i]) << i;
    EXPECT_FLOAT_EQ(Rect("t").height, 10.0f * c.lines.size());
  }
}

TEST_F(LayoutTest, LineHeightAndTextAlignPlaceTheLines) {
  Load(R"(<html><body style="margin:0;font-size:10px">
    <div id="n" style="line-height:2">ab</div>
    <div id="p" style="line-height:30px;text-align:center;width:100px">abcd</div>
    <div id="r" style="text-align:right;width:100px">ab</div></body></html>)");
  engine->Layout(*doc, 400, 300);
  EXPECT_FLOAT_EQ(Rect("n").height, 20);
  EXPECT_FLOAT_EQ(Rect("p").height, 30);
  InlineContent& center = *BoxById("p").items[0].inlines;
  EXPECT_FLOAT_EQ(center.fragments[0].x, 40);                  // (100 - 20) / 2
  EXPECT_FLOAT_EQ(center.fragments[0].baseline, 10 + 8);  // half-leading 10, ascent 8
  EXPECT_FLOAT_EQ(BoxById("r").items[0].inlines->fragments[0].x, 90);
}

TEST_F(LayoutTest, EllipsisCutsAOneLinePathToTheBoxWidth) {
  Load(R"(<html><body style="margin:0;font-size:10px">
    <p id="p" style="width:50px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">C:\Program Files\Tessary\a.dll</p>
    <p id="q" style="width:500px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">C:\short</p>
  </body></html>)");
  engine->Layout(*doc, 600, 300);
  ASSERT_EQ(LineCount("p"), 1u);
  std::wstring line = LineText("p", 0);
  // 50px holds ten 5px characters: nine of the path and the ellipsis.
  EXPECT_EQ(line, std::wstring(L"C:\\Progra") + wchar_t(0x2026));
  EXPECT_EQ(LineText("q", 0), L"C:\\short");
}

}  // namespace
