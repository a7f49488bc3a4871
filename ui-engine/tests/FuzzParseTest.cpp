// Thousands of damaged variants of a page (cut, doubled, shuffled and overwritten bytes;
// fixed seed) through the parser, the style sheets, the cascade and the fragment path:
// each must end with a consistent tree, without crash or hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "css/Selector.h"
#include "css/SpecifiedStyle.h"
#include "dom/Document.h"
#include "resources/ResourceLoader.h"

namespace {

using namespace UiEngine;

// The PAGE delimiter is needed because the text contains a parenthesis followed by a quote, in the
// style attribute of the state paragraph, which would end a plain raw string. The script holds
// "</p>" inside a string, which must not be read as a tag.
const char kFixture[] = R"PAGE(<!DOCTYPE html>
<html window-frame="transparent"><head><meta charset="utf-8"><title>Tessary &amp; co</title>
<link rel="stylesheet" href="/styles/a.css">
<style>
@import url(b.css);
@font-face { font-family: "Roboto"; font-weight: 400; src: url(/fonts/roboto-regular.ttf); }
@media screen { p { color: red } }
body { margin: 0; font: 13px/18px "Roboto", Arial; background: #f4f6f9 url(/images/bg.svg) no-repeat right top; }
.remove-list p span:first-child { color: #1f2a37; margin: 0 8px 0 0 !important; }
.close-btn span + span { display: none } button:hover > span, #x[caption-area] .y { border: 1px solid rgba(0,0,0,.5) }
/* comment */ .btn-primary:disabled { color: #f2f5f9; } [type~="select-dropdown"] option:checked { flex: 1 1 0% }
</style></head>
<body role="window-caption" caption-area>
  <div class="top-bar"><img class="logo" src="/images/logo-main.svg"><h1>Tessary Software Removal Tool</h1>
  <button class="close-btn"><span></span><span></span></button></div>
  <select id="product" type="select-dropdown"><option value="0" selected>Tessary Kaleon 12</option></select>
  <div class="remove-list"><p><span>KEY found:</span><span>product code:</span>{CODE} <span>version</span> 1.2.3.4</p>
  <p class="path">C:\Users\x\file-1.txt</p><p><span class="path">C:\x.</span> <span class="error-code">Error code: 5.</span></p></div>
  <p id="state" style="color: red; background: url('x.png')">&lt;b&gt; &#x41;&#66; &nbsp; &unknown; caf&#xE9;</p>
  <script>if (a < b && c > d) { x = "</p>"; }</script>
  <button id="find-reference" class="btn btn-primary" disabled>FIND<br>REFERENCES</button>
</body></html>)PAGE";

// Answers each style request with the same text whatever the address, and other types with null.
// An @import that gets followed therefore receives the same sheet, import included, so it is up to
// the engine to end the chain.
class EchoLoader : public ResourceLoader {
 public:
  explicit EchoLoader(std::string css) : css_(std::move(css)) {}
  std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring&, UINT type) override {
    if (type != RT_DATA_STYLE) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(css_.begin(), css_.end());
  }

 private:
  std::string css_;
};

std::string Mutate(const std::string& in, std::mt19937& rng) {
  std::string s = in;
  // Gives 0 to n - 1, and 0 for n = 0, where the remainder would divide by zero.
  auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  int edits = 1 + static_cast<int>(rng() % 8);
  static const char* const inserts[] = {"<", ">", "&", "\"", "'", "{", "}", "/*", "<!--", "</", "<p", "\xFF",
                                        "\xC3", "&#", ";", ":", "\0", "<div>", "<script>", "[", "(", "@"};
  // Stops once a cut or drop has emptied the string, as the overwrite below needs at least one
  // byte to write to.
  for (int k = 0; k < edits && !s.empty(); ++k) {
    switch (rng() % 6) {
      case 0:  // cut
        s.resize(pick(s.size() + 1));
        break;
      case 1: {  // double a slice
        // The slice is held to what follows a: in 1000 bytes with a at 900, len is 0 to 100. The +
        // 1 makes the full length reachable.
        std::size_t a = pick(s.size()), len = pick(std::min<std::size_t>(s.size() - a, 400) + 1);
        s.insert(a, s.substr(a, len));
        break;
      }
      case 2: {  // shuffle a window
        std::size_t a = pick(s.size()), len = std::min<std::size_t>(s.size() - a, 1 + pick(64));
        std::shuffle(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(a + len), rng);
        break;
      }
      case 3:  // overwrite bytes
        for (int n = 0; n < 4; ++n) s[pick(s.size())] = static_cast<char>(rng());
        break;
      case 4: {  // insert markup
        const char* ins = inserts[pick(sizeof(inserts) / sizeof(inserts[0]))];
        // The "\0" entry measures as length 0, so the minimum of 1 is what gets its zero byte
        // inserted. The position may equal the size, which appends.
        s.insert(pick(s.size() + 1), ins, std::max<std::size_t>(1, std::char_traits<char>::length(ins)));
        break;
      }
      case 5: {  // drop a slice
        std::size_t a = pick(s.size());
        s.erase(a, pick(std::min<std::size_t>(s.size() - a, 200) + 1));
        break;
      }
    }
  }
  return s;
}

// Parent and child links agree, documents are set, depth is bounded, everything is styled.
void ExpectConsistent(const Element& root, const Document* doc) {
  // Walks with its own stack, so that a very deep tree fails the depth check instead of
  // overflowing the call stack here.
  struct Item {
    const Element* e;
    std::size_t depth;
  };
  std::vector<Item> stack{{&root, 0}};
  std::size_t count = 0;
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    ++count;
    ASSERT_LT(it.depth, 1000u);
    ASSERT_EQ(it.e->document(), doc);
    ASSERT_FALSE(it.e->tag().empty());
    if (doc) {
      // Callers must have the tree styled first: after SetHtml() that means Restyle(), while a
      // document fresh from ParseDocument() is expected to be styled already.
      ASSERT_FALSE(Any(it.e->dirty() & ElementDirty::Style)) << "left unstyled";
    }
    const auto& kids = it.e->children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      ASSERT_EQ(kids[i]->parent(), it.e);
      // Catches indexes left stale when content is inserted ahead of existing children.
      ASSERT_EQ(kids[i]->indexInParent(), i);
      ASSERT_EQ(kids[i]->document(), doc);
      if (const Element* c = kids[i]->AsElement()) stack.push_back({c, it.depth + 1});
    }
  }
  ASSERT_LT(count, 2000000u);
}

TEST(FuzzParse, DamagedPagesEndWithAValidTree) {
  // One engine feeds all the variants in turn, so variant 1200 depends on the draws of those
  // before it; to repeat it, run the loop up to it.
  std::mt19937 rng(20261219u);
  const std::string fixture(kFixture);
  for (int i = 0; i < 3000; ++i) {
    std::string page = Mutate(fixture, rng);
    std::string css = Mutate(".a{color:red} @import 'c.css'; p span{margin:1px 2px}", rng);
    SCOPED_TRACE("variant " + std::to_string(i));
    // Declared before doc, so it is destroyed after it.
    EchoLoader loader(css);
    auto doc = ParseDocument(page, L"app://base/page.htm", &loader);
    // Holds even for an empty page, which a cut to length 0 can produce: document, head and body
    // must still exist.
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->head(), nullptr);
    ASSERT_NE(doc->body(), nullptr);
    ExpectConsistent(doc->root(), doc.get());

    // The same bytes as a fragment, appended twice and then replacing.
    Element& body = *doc->body();
    body.SetHtml(page, SIH_APPEND_AFTER_LAST);
    // Half the page usually stops in the middle of some construct, and going in at the start
    // shifts the children already there. One Restyle() then has to cover both changes.
    body.SetHtml(page.substr(0, page.size() / 2), SIH_INSERT_AT_START);
    doc->Restyle();
    ExpectConsistent(doc->root(), doc.get());
    body.SetHtml(page, SIH_REPLACE_CONTENT);
    doc->Restyle();
    ExpectConsistent(doc->root(), doc.get());

    // A damaged selector either parses and matches, or is refused.
    std::string sel = Mutate(".remove-list p span:first-child, #product > option[value=\"0\"]", rng);
    // The match results are dropped, as a damaged selector has no expected answer; what counts is
    // that matching against each element returns.
    if (auto list = css::ParseSelectorList(sel)) {
      std::vector<const Element*> stack{&doc->root()};
      while (!stack.empty()) {
        const Element* e = stack.back();
        stack.pop_back();
        (void)css::Matches(*e, *list);
        for (auto& c : e->children())
          if (const Element* ce = c->AsElement()) stack.push_back(ce);
      }
    }
    // A fatal assertion inside ExpectConsistent() leaves only that function, so the test has to
    // stop itself here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
