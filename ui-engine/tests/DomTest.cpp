// The tree's reference counts and mutations: what holds a node alive, what a change
// marks for the later stages, and handles checked against the live elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DomDump.h"
#include "css/SpecifiedStyle.h"
#include "dom/Document.h"
#include "html/HtmlParser.h"

namespace {

using namespace UiEngine;
using UiEngineTest::Dump;
using UiEngineTest::DumpChildren;

TEST(Dom, ParentHoldsChildrenAndRemovedChildLivesWhileHeld) {
  Document doc(L"app://base/p.htm");
  RefPtr<Element> p = MakeRef<Element>("p");
  doc.body()->AppendChild(p);
  EXPECT_EQ(p->refCount(), 2u);  // the body and this test
  EXPECT_TRUE(p->inDocument());
  EXPECT_EQ(p->document(), &doc);

  HELEMENT he = p->handle();
  // RemoveChild hands back a reference to the removed node, so the element now has two holders
  // here, p and removed, and its handle still resolves.
  RefPtr<Node> removed = doc.body()->RemoveChild(0);
  EXPECT_FALSE(p->inDocument());
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(Element::FromHandle(he), p.get());

  // Both references have to go before the handle may fail: dropping this one leaves p as the only
  // holder.
  removed = nullptr;
  Element* raw = p.get();
  p = nullptr;  // the last reference
  EXPECT_EQ(Element::FromHandle(he), nullptr);
  (void)raw;
}

// Host references have a count of their own: adding two and releasing two leaves refCount at 1,
// the reference e holds. ReleaseHostRef reports false at zero instead of going below it.
TEST(Dom, HostReferencesAreCountedApart) {
  RefPtr<Element> e = MakeRef<Element>("div");
  EXPECT_FALSE(e->ReleaseHostRef()) << "no host reference to drop";
  e->AddHostRef();
  e->AddHostRef();
  EXPECT_EQ(e->hostRefs(), 2u);
  EXPECT_TRUE(e->ReleaseHostRef());
  EXPECT_TRUE(e->ReleaseHostRef());
  EXPECT_FALSE(e->ReleaseHostRef()) << "an extra release must not free an element its owners hold";
  EXPECT_EQ(e->refCount(), 1u);
}

TEST(Dom, HandlesOfNullForeignAndFreedElementsAreRefused) {
  EXPECT_EQ(Element::FromHandle(nullptr), nullptr);
  int notAnElement = 0;
  // The address is valid memory but holds no element, so FromHandle must refuse it without taking
  // it for one.
  EXPECT_EQ(Element::FromHandle(reinterpret_cast<HELEMENT>(&notAnElement)), nullptr);
  // Declared outside the block so that the handle outlives the element, whose only reference ends
  // with the block.
  HELEMENT he;
  {
    RefPtr<Element> e = MakeRef<Element>("div");
    he = e->handle();
    EXPECT_NE(Element::FromHandle(he), nullptr);
  }
  EXPECT_EQ(Element::FromHandle(he), nullptr);
}

TEST(Dom, FreedHandleStaysRefusedWhenANewElementTakesItsSlot) {
  HELEMENT stale;
  // Kept only to compare addresses. The element behind it is gone once the block ends, so it must
  // not be read through.
  const void* freedAt;
  {
    RefPtr<Element> e = MakeRef<Element>("p");
    stale = e->handle();
    freedAt = e.get();
  }
  // Churn as a result list does, a row made and dropped at a time, until the pool hands the
  // freed slot out again.
  RefPtr<Element> heir;
  int sameHandle = 0;
  for (int i = 0; i < 100000 && !heir; ++i) {
    RefPtr<Element> row = MakeRef<Element>("p");
    // Counts the rows that were given the stale handle, whichever slot they landed in. The
    // expected total is zero.
    sameHandle += row->handle() == stale;
    // Holding this row ends the loop and keeps the slot occupied. The checks below then run with a
    // live element at the old address, where a lookup by address alone would wrongly accept the
    // stale handle.
    if (row.get() == freedAt) heir = row;
  }
  ASSERT_TRUE(heir) << "the churn must reach the pool's reuse of freed slots";
  EXPECT_EQ(sameHandle, 0);
  EXPECT_EQ(Element::FromHandle(stale), nullptr);
  EXPECT_EQ(Element::FromHandle(heir->handle()), heir.get());
}

TEST(Dom, HandlesNeverComeBackWhenOneSlotIsReusedOverAndOver) {
  HELEMENT first;
  const void* slot;
  {
    RefPtr<Element> e = MakeRef<Element>("p");
    first = e->handle();
    slot = e.get();
  }
  // Every use of the slot is a new handle, up to the generations a handle can count; the
  // slot is then retired rather than giving out a handle of an earlier use.
  std::vector<HELEMENT> uses{first};
  int sinceLastUse = 0;
  // Stops after 100000 rows in a row have missed the slot, or after 3000000 rows in total.
  // Reaching the total first leaves sinceLastUse short of 100000, and the check for a retired slot
  // then fails.
  for (int i = 0; i < 3000000 && sinceLastUse < 100000; ++i, ++sinceLastUse) {
    RefPtr<Element> row = MakeRef<Element>("p");
    // A miss still runs the loop's increments, so sinceLastUse grows by one for each row placed
    // elsewhere.
    if (row.get() != slot) continue;
    uses.push_back(row->handle());
    sinceLastUse = 0;
  }
  EXPECT_GT(uses.size(), 100u) << "the slot was used again and again";
  EXPECT_EQ(sinceLastUse, 100000) << "and then no more (" << uses.size() << " uses)";
  // Sorting puts equal handles next to each other, so one pass over neighbours finds a repeat
  // between any two uses, however far apart they were.
  std::vector<HELEMENT> sorted = uses;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a handle came back";
  for (HELEMENT he : uses) EXPECT_EQ(Element::FromHandle(he), nullptr);
}

TEST(Dom, DestroyedDocumentLeavesHeldElementsDetached) {
  RefPtr<Element> kept;
  {
    Document doc(L"app://base/p.htm");
    doc.body()->SetHtml("<div><p id=x>a</p></div>", SIH_REPLACE_CONTENT);
    // This reference is the only thing that keeps the div once the document goes at the end of the
    // block. The p and its text live on through their parent.
    kept = RefPtr<Element>(doc.body()->firstChild()->AsElement());
  }
  EXPECT_FALSE(kept->inDocument());
  EXPECT_EQ(Dump(*kept), "div(p[id=x](\"a\"))");
  // The descendants are checked as well: a p that kept its document pointer would point at a
  // destroyed object.
  EXPECT_EQ(kept->firstChild()->AsElement()->document(), nullptr);
}

TEST(Dom, SetHtmlReplacesInsertsAndAppends) {
  Document doc(L"app://base/p.htm");
  Element& body = *doc.body();
  body.SetHtml("<p>b</p>", SIH_REPLACE_CONTENT);
  body.SetHtml("<p>c</p><p>d</p>", SIH_APPEND_AFTER_LAST);
  body.SetHtml("<p>a</p>", SIH_INSERT_AT_START);
  EXPECT_EQ(DumpChildren(body), "p(\"a\"),p(\"b\"),p(\"c\"),p(\"d\")");
  // Inserting at the start moves the later children along, so the cached index of each one must
  // have been renumbered. The paragraph b, for instance, went from 0 to 1.
  for (std::size_t i = 0; i < body.children().size(); ++i) {
    EXPECT_EQ(body.children()[i]->indexInParent(), i);
    EXPECT_EQ(body.children()[i]->document(), &doc);
  }
  EXPECT_EQ(body.children()[1]->nextSibling(), body.children()[2].get());
  EXPECT_EQ(body.children()[1]->previousSibling(), body.children()[0].get());
  body.SetHtml("<b>x</b>", SIH_REPLACE_CONTENT);
  EXPECT_EQ(DumpChildren(body), "b(\"x\")");
  // A position value the call does not know makes it return false and leaves the existing children
  // in place.
  EXPECT_FALSE(body.SetHtml("<i>y</i>", 7));
  EXPECT_EQ(DumpChildren(body), "b(\"x\")");
}

// A fragment goes into an element that has children as if parsed apart and then inserted:
// its text is not joined to theirs, the element's own tag and open tags play no part, and
// the new nodes and their neighbours are marked for restyling.
TEST(Dom, SetHtmlIntoAnElementWithChildren) {
  struct Call {
    UINT where;
    const char* html;
  };
  struct Case {
    const char* label;
    const char* page;  // the body; the target has id t
    std::vector<Call> calls;
    const char* children;
    const char* marks;  // per child after the last call: S restyle, - not, t text
  };
  // In the row marked -SSS the second i is restyled because it stops being the last child, while
  // the first i keeps its neighbours and its place at the start. In StS- it is the old first child
  // that loses its position. Selectors such as :last-child and + depend on this.
  const Case cases[] = {
      {"text after text stays apart", "<p id=t>a</p>", {{SIH_APPEND_AFTER_LAST, "b"}}, "\"a\",\"b\"", "tt"},
      {"text before text stays apart", "<p id=t>a</p>", {{SIH_INSERT_AT_START, "b"}}, "\"b\",\"a\"", "tt"},
      {"text of the fragment itself is joined", "<p id=t>a</p>", {{SIH_APPEND_AFTER_LAST, "b</p>c"}},
       "\"a\",\"bc\"", "tt"},
      {"a p does not close the p it goes into", "<p id=t>a</p>", {{SIH_APPEND_AFTER_LAST, "<p>b"}},
       "\"a\",p(\"b\")", "tS"},
      {"blanks kept at the top level, also in a table", "<table id=t></table>", {{SIH_APPEND_AFTER_LAST, " "}},
       "\" \"", "t"},
      {"an unclosed tag ends with its fragment", "<div id=t></div>",
       {{SIH_APPEND_AFTER_LAST, "<i>y"}, {SIH_APPEND_AFTER_LAST, "z"}}, "i(\"y\"),\"z\"", "St"},
      {"appended after elements: the last one restyles", "<div id=t><i>1</i><i>2</i></div>",
       {{SIH_APPEND_AFTER_LAST, "<b>3</b><b>4</b>"}}, "i(\"1\"),i(\"2\"),b(\"3\"),b(\"4\")", "-SSS"},
      {"inserted before elements: the first one restyles", "<div id=t><i>1</i><i>2</i></div>",
       {{SIH_INSERT_AT_START, "<b>0</b>x"}}, "b(\"0\"),\"x\",i(\"1\"),i(\"2\")", "StS-"},
      {"inserted into an empty element", "<div id=t></div>", {{SIH_INSERT_AT_START, "<b>0</b><b>1</b>"}},
       "b(\"0\"),b(\"1\")", "SS"},
      {"replaced", "<div id=t><i>1</i>x</div>", {{SIH_REPLACE_CONTENT, "<b>0</b>"}}, "b(\"0\")", "S"},
      {"replaced by nothing", "<div id=t><i>1</i>x</div>", {{SIH_REPLACE_CONTENT, ""}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Document doc(L"app://base/p.htm");
    html::ParsePage(doc, std::string("<body>") + c.page);
    Element* t = nullptr;
    for (auto& n : doc.body()->children())
      if (Element* e = n->AsElement(); e && e->id() == "t") t = e;
    ASSERT_NE(t, nullptr);
    // Settles the style marks left by parsing, so that the marks read below come from the SetHtml
    // calls. Without this step the rows that expect a dash could not hold.
    doc.Restyle();
    for (const Call& call : c.calls) EXPECT_TRUE(t->SetHtml(call.html, call.where));
    EXPECT_EQ(DumpChildren(*t), c.children);
    std::string marks;
    for (std::size_t i = 0; i < t->children().size(); ++i) {
      const Node& n = *t->children()[i];
      EXPECT_EQ(n.parent(), t);
      EXPECT_EQ(n.indexInParent(), i);
      EXPECT_EQ(n.document(), &doc);
      const Element* e = n.AsElement();
      marks += !e ? 't' : Any(e->dirty() & ElementDirty::Style) ? 'S' : '-';
    }
    EXPECT_EQ(marks, c.marks);
    // Rows that only add or remove text expect no element to be restyled, so the style flags of
    // the target and the document are checked only where an S appears.
    if (marks.find('S') != std::string::npos) {
      EXPECT_TRUE(Any(t->dirty() & ElementDirty::DescendantStyle));
      EXPECT_TRUE(Any(doc.dirty() & DirtyFlags::Style));
    }
    EXPECT_TRUE(Any(doc.dirty() & DirtyFlags::Layout));
  }
}

TEST(Dom, SetTextAndTextContent) {
  Document doc(L"app://base/p.htm");
  Element& body = *doc.body();
  body.SetHtml("<p>a<b>b</b>c</p>", SIH_REPLACE_CONTENT);
  Element* p = body.firstChild()->AsElement();
  EXPECT_EQ(p->TextContent(), L"abc");
  // SetText takes its argument as plain text: the angle brackets stay characters and make no
  // element.
  p->SetText(L"new <text>");
  EXPECT_EQ(Dump(*p), "p(\"new <text>\")");
  // Empty text leaves no child at all, not a text node of length zero.
  p->SetText(L"");
  EXPECT_TRUE(p->children().empty());
}

TEST(Dom, MovingANodeTakesItFromItsOldParent) {
  Document doc(L"app://base/p.htm");
  doc.body()->SetHtml("<div id=a><p>x</p></div><div id=b></div>", SIH_REPLACE_CONTENT);
  Element* a = doc.body()->children()[0]->AsElement();
  Element* b = doc.body()->children()[1]->AsElement();
  // The temporary RefPtr holds the paragraph while it passes from one parent to the other, so it
  // is not freed when a lets go of it.
  b->AppendChild(RefPtr<Node>(a->firstChild()));
  EXPECT_EQ(DumpChildren(*doc.body()), "div[id=a],div[id=b](p(\"x\"))");
}

TEST(Dom, AttributesKeepIdAndClassesCached) {
  RefPtr<Element> e = MakeRef<Element>("p");
  // The extra blanks check the splitting: runs of spaces separate words and make no empty classes,
  // so two remain. HasClass compares whole words, so the prefix btn- is not found.
  e->SetAttribute("class", "  btn  btn-primary ");
  e->SetAttribute("id", "find-reference");
  EXPECT_EQ(e->id(), "find-reference");
  ASSERT_EQ(e->classes().size(), 2u);
  EXPECT_TRUE(e->HasClass("btn-primary"));
  EXPECT_FALSE(e->HasClass("btn-"));
  e->RemoveAttribute("class");
  EXPECT_TRUE(e->classes().empty());
  EXPECT_EQ(e->GetAttribute("class"), nullptr);
}

TEST(Dom, StateIsSetThenCleared) {
  RefPtr<Element> e = MakeRef<Element>("button");
  EXPECT_TRUE(e->SetState(STATE_DISABLED, 0));
  EXPECT_EQ(e->state(), STATE_DISABLED);
  EXPECT_FALSE(e->SetState(STATE_DISABLED, 0)) << "no change";
  // The bit is already on, so the set changes nothing and the clear then removes it. The result is
  // true because the state went from disabled to 0.
  EXPECT_TRUE(e->SetState(STATE_DISABLED, STATE_DISABLED)) << "the clear comes after the set";
  EXPECT_EQ(e->state(), 0u);
}

TEST(Dom, ChangesMarkTheDocumentAndTheAncestors) {
  Document doc(L"app://base/p.htm");
  doc.body()->SetHtml("<div><p>x</p></div>", SIH_REPLACE_CONTENT);
  // Clears what building the page left behind: Restyle deals with the style marks, ClearDirty with
  // the document's flags, and the loop with the layout marks from p up to the root. A flag seen
  // later then comes from the change under test.
  doc.Restyle();
  doc.ClearDirty(DirtyFlags::All);
  Element* div = doc.body()->firstChild()->AsElement();
  Element* p = div->firstChild()->AsElement();
  for (Element* e = p; e; e = e->parent()) e->ClearDirty(ElementDirty::Layout | ElementDirty::DescendantLayout);
  std::uint64_t before = doc.mutationCount();

  p->SetState(STATE_HOVER, 0);
  EXPECT_TRUE(Any(doc.dirty() & DirtyFlags::Style));
  EXPECT_TRUE(Any(p->dirty() & ElementDirty::Style));
  EXPECT_TRUE(Any(div->dirty() & ElementDirty::DescendantStyle));
  EXPECT_GT(doc.mutationCount(), before);

  // The state change above asks for a restyle, whereas new text asks for layout: p is marked
  // itself, and its ancestors are marked as having a descendant to lay out.
  p->SetText(L"y");
  EXPECT_TRUE(Any(p->dirty() & ElementDirty::Layout));
  EXPECT_TRUE(Any(doc.body()->dirty() & ElementDirty::DescendantLayout));
  EXPECT_TRUE(Any(doc.dirty() & DirtyFlags::Layout));
}

TEST(Dom, LeavingTheDocumentDropsLayoutData) {
  struct Probe : LayoutExtension {
    explicit Probe(bool* g) : gone(g) {}
    ~Probe() override { *gone = true; }
    bool* gone;
  };
  Document doc(L"app://base/p.htm");
  doc.body()->SetHtml("<p>x</p>", SIH_REPLACE_CONTENT);
  bool gone = false;
  doc.body()->firstChild()->AsElement()->layout = std::make_unique<Probe>(&gone);
  // The returned reference keeps the element alive, so the probe's destructor can only have run
  // because the removal dropped the layout data, not because the element was freed.
  RefPtr<Node> held = doc.body()->RemoveChild(0);
  EXPECT_TRUE(gone);
}

TEST(Dom, FreeingASubtreeDetachesTheNodesHeldInIt) {
  Document doc(L"app://base/p.htm");
  doc.body()->SetHtml("<div><p><b>x</b>y</p><p>z</p></div><i>w</i>", SIH_REPLACE_CONTENT);
  Element* div = doc.body()->firstChild()->AsElement();
  // b lies two levels below the removed div, and its parent p is held by nobody. The freeing must
  // therefore cut b loose from a parent that is about to go, yet leave the part below b whole.
  RefPtr<Element> b(div->firstChild()->AsElement()->firstChild()->AsElement());
  HELEMENT second = div->children()[1]->AsElement()->handle();
  doc.body()->RemoveAllChildren();
  EXPECT_TRUE(doc.body()->children().empty());
  EXPECT_EQ(Element::FromHandle(second), nullptr) << "freed with its parent";
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_FALSE(b->inDocument());
  EXPECT_EQ(b->firstChild()->parent(), b.get());
  EXPECT_EQ(Dump(*b), "b(\"x\")");
}

TEST(Dom, DeepTreeIsFreedWithoutRecursion) {
  RefPtr<Element> root = MakeRef<Element>("div");
  Element* e = root.get();
  // A destructor that called itself for each child would need 200000 nested calls here, enough to
  // exhaust a usual stack.
  for (int i = 0; i < 200000; ++i) {
    RefPtr<Element> c = MakeRef<Element>("div");
    // The raw pointer is taken before the move, since c no longer refers to the element
    // afterwards.
    Element* next = c.get();
    e->AppendParsed(std::move(c));  // the parser's own step: the only one without a depth check
    e = next;
  }
  root = nullptr;  // must not overflow the stack
  SUCCEED();
}

// The deepest level of elements in e's tree below and including e (e itself 1).
std::size_t Levels(const Element& e) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Element*, std::size_t>> stack{{&e, 1}};
  while (!stack.empty()) {
    auto [x, level] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, level);
    for (const auto& c : x->children())
      if (const Element* ce = c->AsElement()) stack.push_back({ce, level + 1});
  }
  return deepest;
}

// Goes into the last element child at each level and returns the end of that branch. This reaches
// the greatest depth only when no earlier branch is longer, which holds for the trees these tests
// build.
Element* Deepest(Element& e) {
  Element* at = &e;
  for (bool down = true; down;) {
    down = false;
    for (auto& c : at->children())
      if (Element* ce = c->AsElement()) {
        at = ce;
        down = true;
      }
  }
  return at;
}

// The div tags are left open on purpose: the parser closes them at the end of the input, and the
// inside text lands in the innermost one.
std::string Nested(int levels, const std::string& inside) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<div>";
  return s + inside;
}

// Past the cap the parser puts elements beside the deepest one; into an element at the cap
// only the text goes. Nothing of the text is lost.
TEST(Dom, PagesAndFragmentsGoNoDeeperThanTheCapHoweverOftenTheyAreParsedIntoTheDeepest) {
  struct Case {
    const char* label;
    std::function<void(Document&)> build;
    const char* text;  // the body's
  };
  const Case cases[] = {
      {"a page", [](Document& d) { html::ParsePage(d, Nested(1000, "x")); }, "x"},
      {"fragments appended to the deepest",
       [](Document& d) {
         // Each round starts from the element the last one reached, so the tree grows until it
         // meets the cap. From then on a round adds only its text, and ten rounds still give ten
         // x.
         for (int i = 0; i < 10; ++i) Deepest(d.root())->SetHtml(Nested(300, "x"), SIH_APPEND_AFTER_LAST);
       },
       "xxxxxxxxxx"},
      {"fragments put first in the deepest",
       [](Document& d) {
         for (int i = 0; i < 10; ++i) Deepest(d.root())->SetHtml(Nested(300, "x"), SIH_INSERT_AT_START);
       },
       "xxxxxxxxxx"},
      {"markup into an element at the cap",
       [](Document& d) {
         html::ParsePage(d, Nested(1000, ""));
         // The script's content is not page text, so "c<d" must not show up, and br has no text to
         // keep. What remains is a, b and e.
         Deepest(d.root())->SetHtml("<p>a<b>b</b><script>c<d</script><br>e", SIH_REPLACE_CONTENT);
       },
       "abe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Document doc(L"app://base/p.htm");
    c.build(doc);
    // Levels counts by walking the tree, while depth() is the element's own answer. Checking both
    // against the cap shows that they agree as well.
    EXPECT_EQ(Levels(doc.root()), kMaxTreeDepth);
    EXPECT_EQ(Deepest(doc.root())->depth(), kMaxTreeDepth);
    EXPECT_EQ(Utf16ToUtf8(doc.body()->TextContent()), c.text);
  }
}

TEST(Dom, InsertingRefusesWhatWouldGoBelowTheCap) {
  Document doc(L"app://base/p.htm");
  // The root and the body take two levels above the divs, so kMaxTreeDepth - 5 nested divs end at
  // kMaxTreeDepth - 3.
  html::ParsePage(doc, Nested(kMaxTreeDepth - 5, ""));  // the deepest at kMaxTreeDepth - 3
  Element* deepest = Deepest(doc.root());
  ASSERT_EQ(deepest->depth(), kMaxTreeDepth - 3);
  auto chain = [](int levels) {
    auto nodes = html::ParseFragment(Nested(levels, "x"));
    return nodes.at(0);
  };
  // Three levels are left below deepest. A chain of 4 would end one level past the cap and is
  // refused whole, not cut to fit, while a chain of 3 ends exactly at the cap.
  EXPECT_FALSE(deepest->AppendChild(chain(4)));
  EXPECT_FALSE(deepest->InsertChild(0, chain(4)));
  EXPECT_TRUE(deepest->children().empty());
  // InsertChildren passes over the chains of 4 and 5 and keeps the rest in order. Text does not
  // count as a level, so it fits.
  std::vector<RefPtr<Node>> some{chain(4), chain(3), MakeRef<Text>(L"t"), chain(5)};
  deepest->InsertChildren(0, some);
  EXPECT_EQ(Dump(*deepest), "div(div(div(div(\"x\"))),\"t\")") << "the ones that fit";
  EXPECT_TRUE(deepest->AppendChild(chain(2)));
  EXPECT_EQ(Levels(doc.root()), kMaxTreeDepth);
  // Moving a subtree deeper is refused as well, and leaves it where it was.
  Element* moved = doc.body()->firstChild()->AsElement();
  // The outermost div spans kMaxTreeDepth - 2 levels and contains deepest itself, so it cannot go
  // below it. The refusal must come before the div is taken from the body.
  EXPECT_FALSE(deepest->AppendChild(RefPtr<Node>(moved)));
  EXPECT_EQ(moved->parent(), doc.body());
}

}  // namespace
