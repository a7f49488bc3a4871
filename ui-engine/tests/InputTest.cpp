// Input on a document without a window: states, event phases, buttons, the drop-down select,
// scrolling, focus, and handlers that change the page under a dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dom/Document.h"
#include "input/InputController.h"
#include "layout/LayoutEngine.h"
#include "text/FixedTextMeasurer.h"

using namespace UiEngine;
using namespace UiEngine::input;

namespace {

// Stands in where the layout engine needs an image source. The pages here have no pictures, so
// null is enough.
class NoImages : public ImageSource {
 public:
  std::shared_ptr<Image> ImageFor(Document&, const std::string&, std::wstring&) override { return nullptr; }
};

// One call of Deliver. The pointers are raw and don't keep the elements alive, so they may be used
// only while the page still holds them.
struct Delivery {
  Element* he;
  UINT group;
  UINT cmd;
  Element* target;
};

// The fixture is its own host: the controller gets *this and calls back into the overrides below,
// which record what happens and let a test step in through handler and checkAlive.
class InputTest : public ::testing::Test, public InputHost {
 protected:
  // The order matters: the controller takes references to the document and the engine, so both
  // must exist first. The layout at the end gives the elements boxes before input arrives.
  void Load(const std::string& html) {
    doc = ParseDocument(html, L"app://base/t.htm", nullptr);
    engine = std::make_unique<layout::LayoutEngine>(text, images);
    input = std::make_unique<InputController>(*doc, *engine, *this);
    UpdateLayout();
  }
  // Searches the tree afresh on each call and gives null when the id is gone. Tests rely on this
  // after a handler has replaced part of the page.
  Element* ById(const std::string& id) { return Find(doc->root(), id); }
  static Element* Find(Element& e, const std::string& id) {
    if (e.id() == id) return &e;
    for (auto& c : e.children())
      if (Element* ce = c->AsElement())
        if (Element* r = Find(*ce, id)) return r;
    return nullptr;
  }
  // Lays out first so that the rectangle reflects the latest changes. The element must exist; for
  // a button of 60 x 20 the result is its top left corner plus (30, 10).
  PointF Centre(const std::string& id) {
    UpdateLayout();
    RectF r = engine->BorderBoxInViewport(*ById(id));
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Click(PointF p) {
    UpdateLayout();
    input->MouseMove(p);
    input->MouseDown(p, MAIN_MOUSE_BUTTON);
    // A layout between press and release, so that the release meets the page as the press and its
    // handlers left it.
    UpdateLayout();
    input->MouseUp(p, MAIN_MOUSE_BUTTON);
    UpdateLayout();
  }
  std::vector<Delivery> Behaviors(UINT cmd) const {
    std::vector<Delivery> out;
    for (auto& d : deliveries)
      if (d.group == HANDLE_BEHAVIOR_EVENT && (d.cmd & 0xFF) == cmd) out.push_back(d);
    return out;
  }
  // The bubbling copies that no handler marked: what the application acts on.
  int Plain(UINT cmd) const {
    int n = 0;
    for (auto& d : deliveries)
      if (d.group == HANDLE_BEHAVIOR_EVENT && d.cmd == cmd) ++n;
    return n;
  }

  // InputHost
  bool Deliver(Element& he, UINT group, void* params) override {
    // Reads the command through the untyped pointer for every group, which works only as long as
    // each parameter struct begins with its cmd.
    UINT cmd = *static_cast<UINT*>(params);
    Element* target = nullptr;
    if (group == HANDLE_BEHAVIOR_EVENT)
      target = Element::FromHandle(static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->heTarget);
    // Recorded before the handler runs, so a delivery counts even if its handler removes the
    // element or ends the view. The target is filled in for behavior events and null for other
    // groups.
    deliveries.push_back({&he, group, cmd, target});
    return handler ? handler(he, group, params) : false;
  }
  bool Alive() override {
    // Runs on each query by the controller, which gives a test a look at the state between two
    // deliveries.
    if (checkAlive) checkAlive();
    return alive;
  }
  void Capture(bool on) override { captured = on; }
  void Invalidate() override { ++invalidations; }
  // As the window does: lay out, then let input drop what the changes took away.
  void UpdateLayout() override {
    engine->Layout(*doc, 400, 300);
    // The check covers calls made before Load has set the controller. Sync may change element
    // states, so a second layout follows to bring styles and boxes up to date.
    if (input) input->Sync();
    engine->Layout(*doc, 400, 300);
  }

  FixedTextMeasurer text;
  NoImages images;
  // Members are destroyed in reverse order, so the controller goes before the engine and the
  // document it refers to. Keep the three in this order.
  std::unique_ptr<Document> doc;
  std::unique_ptr<layout::LayoutEngine> engine;
  std::unique_ptr<InputController> input;
  std::vector<Delivery> deliveries;
  std::function<bool(Element&, UINT, void*)> handler;
  std::function<void()> checkAlive;
  // A handler sets this to false to play a window that was closed during a dispatch.
  bool alive = true;
  bool captured = false;
  int invalidations = 0;
};

// The inner button carries no disabled attribute itself; its container does. The list must stay
// the last element, because the scrolling tests find its closing tag by the text up to the end of
// the body.
const char* kPage = R"(<html><body style="margin:0;font-size:10px">
  <div id="bar"><button id="ok" style="width:60px;height:20px"><span id="label">OK</span></button>
  <button id="off" disabled style="width:60px;height:20px">Off</button></div>
  <div id="box" disabled><button id="inner" style="width:60px;height:20px">In</button></div>
  <select id="sel" style="width:100px;height:20px"><option value="0" selected>Zero</option><option value="1">One</option><option value="2">Two</option></select>
  <select id="single" style="width:100px;height:20px"><option value="0">Only</option></select>
  <div id="list" style="height:60px;overflow-y:auto;scrollbar-width:10px"></div>
</body></html>)";

// The click lands on the span inside the button. Both copies go to the button's procedure, while
// the target names the span that was hit.
TEST_F(InputTest, ClickGoesToTheProcedureSinkingThenBubblingWithTheButtonThatRaisedIt) {
  Load(kPage);
  Click(Centre("label"));
  auto clicks = Behaviors(BUTTON_CLICK);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].cmd, BUTTON_CLICK | SINKING);
  EXPECT_EQ(clicks[1].cmd, static_cast<UINT>(BUTTON_CLICK));
  for (auto& c : clicks) {
    EXPECT_EQ(c.he, ById("ok"));
    EXPECT_EQ(c.target, ById("label"));
  }
  EXPECT_FALSE(captured);
  EXPECT_TRUE(ById("ok")->state() & STATE_FOCUS);
}

TEST_F(InputTest, ASinkingHandlerMarksTheBubblingCopyHandled) {
  Load(kPage);
  handler = [](Element&, UINT group, void* params) {
    // True for the sinking copy alone. The bubbling copy is still delivered but carries HANDLED,
    // so the exact comparison in Plain no longer counts it.
    return group == HANDLE_BEHAVIOR_EVENT && static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->cmd == (BUTTON_CLICK | SINKING);
  };
  Click(Centre("ok"));
  auto clicks = Behaviors(BUTTON_CLICK);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].cmd, BUTTON_CLICK | HANDLED);
  EXPECT_EQ(Plain(BUTTON_CLICK), 0);
}

TEST_F(InputTest, PressAndReleaseMustBeOverTheSameEnabledButton) {
  Load(kPage);
  struct Case {
    const char* label;
    const char* down;
    const char* up;
    int clicks;
  } cases[] = {
      {"same button", "ok", "ok", 1},
      {"released elsewhere", "ok", "list", 0},
      {"pressed elsewhere", "list", "ok", 0},
      {"disabled button", "off", "off", 0},
      {"inside a disabled container", "inner", "inner", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one page, so earlier deliveries are dropped to let each count start from
    // zero.
    deliveries.clear();
    input->MouseMove(Centre(c.down));
    input->MouseDown(Centre(c.down), MAIN_MOUSE_BUTTON);
    input->MouseMove(Centre(c.up));
    input->MouseUp(Centre(c.up), MAIN_MOUSE_BUTTON);
    EXPECT_EQ(Plain(BUTTON_CLICK), c.clicks);
    EXPECT_FALSE(captured);
    // Checked on the element that was pressed, because a release elsewhere must not leave it
    // looking held.
    EXPECT_FALSE(ById(c.down)->state() & STATE_ACTIVE);
  }
}

TEST_F(InputTest, HeldButtonLooksPressedOnlyWhileThePointerIsOverIt) {
  Load(kPage);
  input->MouseMove(Centre("ok"));
  input->MouseDown(Centre("ok"), MAIN_MOUSE_BUTTON);
  EXPECT_TRUE(ById("ok")->state() & STATE_ACTIVE);
  EXPECT_TRUE(captured);
  // The button is still held here. Leaving takes the pressed look away without ending the press,
  // so coming back restores it.
  input->MouseMove(Centre("list"));
  EXPECT_FALSE(ById("ok")->state() & STATE_ACTIVE);
  input->MouseMove(Centre("ok"));
  EXPECT_TRUE(ById("ok")->state() & STATE_ACTIVE);
  input->MouseUp(Centre("ok"), MAIN_MOUSE_BUTTON);
  EXPECT_FALSE(ById("ok")->state() & STATE_ACTIVE);
}

TEST_F(InputTest, HoverMarksThePointedElementAndItsAncestorsOnly) {
  Load(kPage);
  input->MouseMove(Centre("label"));
  EXPECT_TRUE(ById("label")->state() & STATE_HOVER);
  EXPECT_TRUE(ById("ok")->state() & STATE_HOVER);
  EXPECT_TRUE(ById("bar")->state() & STATE_HOVER);
  EXPECT_FALSE(ById("off")->state() & STATE_HOVER);
  // A disabled button takes hover like any other element. The bar is an ancestor of both buttons,
  // so it keeps the state while the chain below it changes.
  input->MouseMove(Centre("off"));
  EXPECT_FALSE(ById("ok")->state() & STATE_HOVER);
  EXPECT_TRUE(ById("off")->state() & STATE_HOVER);
  EXPECT_TRUE(ById("bar")->state() & STATE_HOVER);
  input->MouseLeave();
  EXPECT_FALSE(ById("bar")->state() & STATE_HOVER);
}

TEST_F(InputTest, SpaceAndEnterClickTheFocusedButtonButNotADisabledOne) {
  Load(kPage);
  // The click serves to give the button the focus; the deliveries it causes are cleared before the
  // keys are counted.
  Click(Centre("ok"));
  deliveries.clear();
  // Space acts like a mouse press: down only shows the button pressed, and up raises the click.
  // Enter raises it on key down, so the count goes 0, 1, 2.
  input->KeyDown(VK_SPACE, 0);
  EXPECT_TRUE(ById("ok")->state() & STATE_ACTIVE);
  EXPECT_EQ(Plain(BUTTON_CLICK), 0);
  input->KeyUp(VK_SPACE, 0);
  EXPECT_EQ(Plain(BUTTON_CLICK), 1);
  input->KeyDown(VK_RETURN, 0);
  EXPECT_EQ(Plain(BUTTON_CLICK), 2);
  // Disabled while focused: the focus leaves it and keys do nothing.
  ById("ok")->SetState(STATE_DISABLED, 0);
  UpdateLayout();
  input->Sync();
  EXPECT_EQ(input->focused(), nullptr);
  EXPECT_FALSE(ById("ok")->state() & STATE_FOCUS);
  input->KeyDown(VK_RETURN, 0);
  EXPECT_EQ(Plain(BUTTON_CLICK), 2);
}

TEST_F(InputTest, DropDownOpensOnClickAndRaisesSelectionChangeOnlyOnARealChange) {
  Load(kPage);
  Click(Centre("sel"));
  ASSERT_TRUE(input->dropDownOpen());
  {
    render::Overlay o = input->Overlay();
    ASSERT_TRUE(o.dropDown);
    ASSERT_EQ(o.dropDown->rows.size(), 3u);
    EXPECT_GE(o.dropDown->rect.y, engine->BorderBoxInViewport(*ById("sel")).Bottom());
    // The chosen option is highlighted first; choose it again: no change.
    RectF row = o.dropDown->rows[0];
    // Row rectangles are relative to the list's own rectangle, so the two origins are added to get
    // a point in the view.
    PointF p{o.dropDown->rect.x + row.x + 5, o.dropDown->rect.y + row.y + row.height / 2};
    Click(p);
  }
  EXPECT_FALSE(input->dropDownOpen());
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 0);
  // Open again, pick "Two".
  Click(Centre("sel"));
  ASSERT_TRUE(input->dropDownOpen());
  // Taken anew, because the earlier overlay belonged to a list that has since closed.
  render::Overlay o = input->Overlay();
  RectF row = o.dropDown->rows[2];
  Click({o.dropDown->rect.x + row.x + 5, o.dropDown->rect.y + row.y + row.height / 2});
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 1);
  auto changes = Behaviors(SELECT_SELECTION_CHANGED);
  // One change gives two deliveries, sinking and bubbling, of which Plain counts only the second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].cmd, SELECT_SELECTION_CHANGED | SINKING);
  EXPECT_EQ(changes[1].he, ById("sel"));
  EXPECT_EQ(layout::LayoutEngine::SelectedOption(*ById("sel"))->GetAttribute("value")->c_str(), std::string("2"));
}

TEST_F(InputTest, DropDownByKeysAltDownUpDownEnterAndEscape) {
  Load(kPage);
  Click(Centre("sel"));  // focus, open
  // Escape closes the list but leaves the focus on the select, which is why Alt+Down can open it
  // again without another click.
  input->KeyDown(VK_ESCAPE, 0);
  EXPECT_FALSE(input->dropDownOpen());
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 0);
  input->KeyDown(VK_DOWN, ALT_KEY_PRESSED);
  ASSERT_TRUE(input->dropDownOpen());
  // The highlight starts at the chosen option, index 0, and moves to index 1. The choice itself
  // changes only with Enter, so the two keys together raise one event.
  input->KeyDown(VK_DOWN, 0);
  input->KeyDown(VK_RETURN, 0);
  EXPECT_FALSE(input->dropDownOpen());
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 1);
  EXPECT_EQ(*layout::LayoutEngine::SelectedOption(*ById("sel"))->GetAttribute("value"), "1");
  // Closed: Up changes the choice at once.
  input->KeyDown(VK_UP, 0);
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 2);
  EXPECT_EQ(*layout::LayoutEngine::SelectedOption(*ById("sel"))->GetAttribute("value"), "0");
  input->KeyDown(VK_UP, 0);  // already the first
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 2);
}

TEST_F(InputTest, OutsideClickClosesTheListWithoutClickingWhatIsThere) {
  Load(kPage);
  Click(Centre("single"));
  ASSERT_TRUE(input->dropDownOpen());
  deliveries.clear();
  // The press that closes the list is used up by doing so. The matching release over the button
  // must not count as a click either.
  Click(Centre("ok"));
  EXPECT_FALSE(input->dropDownOpen());
  EXPECT_EQ(Plain(BUTTON_CLICK), 0);
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 0);
}

TEST_F(InputTest, DisabledSelectNeitherOpensNorChanges) {
  Load(kPage);
  ById("sel")->SetState(STATE_DISABLED, 0);
  UpdateLayout();
  Click(Centre("sel"));
  EXPECT_FALSE(input->dropDownOpen());
  // The keyboard is tried as well as the mouse, since it is a separate way to open the list.
  input->KeyDown(VK_DOWN, ALT_KEY_PRESSED);
  EXPECT_FALSE(input->dropDownOpen());
  EXPECT_EQ(Plain(SELECT_SELECTION_CHANGED), 0);
}

TEST_F(InputTest, WheelThumbDragAndTrackClickScrollTheList) {
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += "<p style='margin:0;height:10px'>r</p>";
  // Replaces the six characters of the list's closing tag with the rows followed by the same tag.
  // Thirty rows of 10 make 300, less the 60 in view, which leaves the 240 expected below.
  Load(std::string(kPage).replace(std::string(kPage).find("</div>\n</body>"), 6, rows + "</div>"));
  layout::Box* list = layout::BoxOf(ById("list"));
  ASSERT_TRUE(list);
  ASSERT_FLOAT_EQ(list->MaxScrollY(), 240);
  PointF c = Centre("list");
  // A negative delta scrolls down, towards larger scrollY.
  input->MouseWheel(c, -WHEEL_DELTA);
  EXPECT_GT(list->scrollY, 0);
  float afterWheel = list->scrollY;
  // Track below the thumb: a page down.
  RectF r = engine->BorderBoxInViewport(*ById("list"));
  // Five pixels from the right edge is the middle of the 10-pixel scrollbar, and two above the
  // bottom is track, as the thumb hasn't got that far.
  PointF track{r.Right() - 5, r.Bottom() - 2};
  input->MouseDown(track, MAIN_MOUSE_BUTTON);
  input->MouseUp(track, MAIN_MOUSE_BUTTON);
  EXPECT_GT(list->scrollY, afterWheel);
  // Drag the thumb to the top.
  layout::ScrollbarGeometry g = engine->Scrollbar(*list);
  PointF thumb{r.Right() - 5, r.y + g.thumb.y + g.thumb.height / 2};
  input->MouseDown(thumb, MAIN_MOUSE_BUTTON);
  EXPECT_TRUE(captured);
  // Far above the list on purpose: the drag must go on outside the box and stop at 0 rather than
  // at a negative offset.
  input->MouseMove({thumb.x, thumb.y - 500});
  input->MouseUp({thumb.x, thumb.y - 500}, MAIN_MOUSE_BUTTON);
  EXPECT_FLOAT_EQ(list->scrollY, 0);
  EXPECT_FALSE(captured);
  EXPECT_EQ(Plain(BUTTON_CLICK), 0);
}

TEST_F(InputTest, HoverFollowsThePointerOffAButtonItsClickDisabledAndIsNotBackWhenEnabledAgain) {
  Load(R"(<html><head><style>button:hover{background-color:#ff0000}</style></head>
    <body style="margin:0;font-size:10px"><div id="bar"><button id="go" style="width:60px;height:20px">Go</button>
    <button id="other" style="width:60px;height:20px">Other</button></div><p id="away">x</p></body></html>)");
  // A handler of the release that disables the button and runs a modal loop in which the
  // pointer moves on; or a click handler that disables it.
  bool onRelease = false;
  std::function<void()> duringRelease;
  // Captures by reference, so each case below changes its behaviour through onRelease and
  // duringRelease. With onRelease false the button is disabled by the bubbling click, otherwise by
  // the release that comes before it.
  handler = [&](Element& he, UINT group, void* params) {
    if (!onRelease && group == HANDLE_BEHAVIOR_EVENT &&
        static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->cmd == BUTTON_CLICK && he.id() == "go")
      he.SetState(STATE_DISABLED, 0);
    if (onRelease && group == HANDLE_MOUSE && static_cast<MOUSE_PARAMS*>(params)->cmd == MOUSE_UP &&
        he.id() == "go") {
      he.SetState(STATE_DISABLED, 0);
      // Enters the controller again while its MouseUp is still running, so the hover chain changes
      // under the outer call.
      duringRelease();
    }
    return false;
  };
  // Looks at the computed style after a layout. The state flag alone wouldn't show whether the
  // :hover rule was really dropped.
  auto hoverColour = [&](const char* id) {
    UpdateLayout();
    return layout::BoxOf(ById(id))->style->backgroundColor == Color::Argb(255, 255, 0, 0);
  };
  struct Case {
    const char* label;
    bool inReleaseHandler;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"onto another element", false, [&] { input->MouseMove(Centre("away")); }},
      {"onto the other button", false, [&] { input->MouseMove(Centre("other")); }},
      {"out of the view", false, [&] { input->MouseLeave(); }},
      {"onto another element during the release", true, [&] { input->MouseMove(Centre("away")); }},
      {"out of the view during the release", true, [&] { input->MouseLeave(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ById("go")->SetState(0, STATE_DISABLED);
    // The bottom left corner of the 400 x 300 view, away from the buttons at the top, so that no
    // hover is carried over from the case before.
    input->MouseMove({1, 299});
    onRelease = c.inReleaseHandler;
    duringRelease = c.leave;
    Click(Centre("go"));
    ASSERT_TRUE(ById("go")->state() & STATE_DISABLED);
    // In the other cases the pointer has already left, inside Click.
    if (!c.inReleaseHandler) {
      // Moves over the disabled button itself keep the chain on it.
      input->MouseMove(Centre("go"));
      c.leave();
    }
    UpdateLayout();
    EXPECT_FALSE(ById("go")->state() & STATE_HOVER) << "left while disabled";
    EXPECT_FALSE(hoverColour("go"));
    // The posted call that enables it again.
    ById("go")->SetState(0, STATE_DISABLED);
    UpdateLayout();
    // Enabling the button must not by itself bring hover back; only the move that follows may do
    // so.
    EXPECT_FALSE(ById("go")->state() & STATE_HOVER) << "enabled again";
    EXPECT_FALSE(hoverColour("go"));
    input->MouseMove(Centre("go"));
    EXPECT_TRUE(ById("go")->state() & STATE_HOVER) << "back under the pointer";
    EXPECT_TRUE(hoverColour("go"));
  }
}

TEST_F(InputTest, HandlerThatRemovesTheButtonAndDisablesOthersUnderTheClickIsSurvived) {
  Load(kPage);
  int clicks = 0;
  handler = [&](Element&, UINT group, void* params) {
    if (group == HANDLE_BEHAVIOR_EVENT && static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->cmd == BUTTON_CLICK) {
      ++clicks;
      // What a posted call does while a modal loop runs inside the handler.
      ById("bar")->SetHtml("<p>replaced</p>", SIH_REPLACE_CONTENT);
      ById("sel")->SetState(STATE_DISABLED, 0);
      UpdateLayout();
    }
    return false;
  };
  Click(Centre("ok"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ById("ok"), nullptr);
  // The pressed button left the page during its own click, and the capture must be given back all
  // the same.
  EXPECT_FALSE(captured);
  // The elements last hovered and focused are gone by now, so a further move and Sync must cope
  // with their absence.
  input->MouseMove({5, 5});
  input->Sync();
  EXPECT_EQ(input->focused(), nullptr);  // the focused button left the page
}

TEST_F(InputTest, WheelTargetIsHeldUntilTheScrollWhenItsHandlerReplacesTheRows) {
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += "<p style='margin:0;height:10px'>r</p>";
  Load(std::string(kPage).replace(std::string(kPage).find("</div>\n</body>"), 6, rows + "</div>"));
  PointF c = Centre("list");
  Element* row = engine->HitTest(*doc, c);
  ASSERT_TRUE(row && row->parent() == ById("list"));
  // The handle is kept instead of the pointer because FromHandle gives null once the element is
  // freed, which a raw pointer couldn't show.
  const HELEMENT target = row->handle();
  handler = [&](Element&, UINT group, void* params) {
    if (group == HANDLE_MOUSE && static_cast<MOUSE_PARAMS*>(params)->cmd == (MOUSE_WHEEL | SINKING)) {
      // What a posted call does while a modal loop runs inside the handler (and paints).
      ById("list")->SetHtml("<p>new</p>", SIH_REPLACE_CONTENT);
      UpdateLayout();
    }
    return false;
  };
  // The controller asks whether the view lives on after each delivery, then goes on with
  // the target: it must still be there.
  int freedTargetSeen = 0;
  // Adds one for each query at which the target no longer exists. A final count of 0 means that it
  // lived through the whole wheel dispatch.
  checkAlive = [&] { freedTargetSeen += Element::FromHandle(target) == nullptr; };
  input->MouseWheel(c, -WHEEL_DELTA);
  // Removed before the checks below, since from here on the target is expected to be gone.
  checkAlive = nullptr;
  EXPECT_EQ(freedTargetSeen, 0);
  EXPECT_EQ(Element::FromHandle(target), nullptr) << "let go after the wheel";
  EXPECT_EQ(layout::BoxOf(ById("list"))->scrollY, 0) << "what it was over left the page: nothing scrolls";
}

TEST_F(InputTest, NothingContinuesOnceTheViewIsGoneUnderADispatch) {
  Load(kPage);
  handler = [&](Element&, UINT group, void* params) {
    if (group == HANDLE_BEHAVIOR_EVENT && static_cast<BEHAVIOR_EVENT_PARAMS*>(params)->cmd == (BUTTON_CLICK | SINKING))
      alive = false;
    return false;
  };
  Click(Centre("ok"));
  // The sinking copy went out; the window went away in it, so no bubbling copy follows.
  EXPECT_EQ(Behaviors(BUTTON_CLICK).size(), 1u);
}


TEST_F(InputTest, RandomInputWhileHandlersRewriteThePageKeepsEveryStateConsistent) {
  Load(kPage);
  // A fixed seed repeats the same pseudo-random sequence on each run, so that a failing round can
  // be reproduced. The trace names the round.
  unsigned seed = 777;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // Takes the upper bits, because the low bits of such a generator repeat after short periods.
    // The multiplication wraps, which is well defined for unsigned.
    return (seed >> 16) % n;
  };
  // Draws from the same sequence as the main loop, so the number of deliveries affects which input
  // comes next. Two of the six draws leave the page as it is.
  handler = [&](Element&, UINT group, void*) {
    if (group != HANDLE_BEHAVIOR_EVENT && group != HANDLE_MOUSE) return false;
    switch (next(6)) {
      case 0: ById("bar")->SetHtml("<button id='ok' style='width:60px;height:20px'>OK</button>", SIH_REPLACE_CONTENT); break;
      case 1: ById("list")->SetHtml("<p style='height:30px'>row</p><p style='height:30px'>row</p>", SIH_APPEND_AFTER_LAST); break;
      case 2: ById("sel")->SetState(next(2) ? STATE_DISABLED : 0, next(2) ? STATE_DISABLED : 0); break;
      case 3: ById("sel")->SetHtml("<option>a</option><option>b</option>", SIH_REPLACE_CONTENT); break;
      default: break;
    }
    return false;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    PointF p{static_cast<float>(next(400)), static_cast<float>(next(200))};
    UpdateLayout();
    // Presses and releases are drawn independently, so a release may come without a press, and a
    // button may stay held over many rounds of page changes.
    switch (next(7)) {
      case 0: input->MouseMove(p); break;
      case 1: input->MouseDown(p, MAIN_MOUSE_BUTTON); break;
      case 2: input->MouseUp(p, MAIN_MOUSE_BUTTON); break;
      case 3: input->MouseWheel(p, next(2) ? WHEEL_DELTA : -WHEEL_DELTA); break;
      case 4: input->KeyDown(next(2) ? VK_DOWN : VK_RETURN, next(3) == 0 ? ALT_KEY_PRESSED : 0); break;
      case 5: input->KeyUp(VK_SPACE, 0); break;
      case 6: input->KeyDown(VK_TAB, 0); break;
    }
    UpdateLayout();
    input->Sync();
    // Built in every round, so the overlay code also runs right after options or buttons were
    // replaced.
    render::Overlay o = input->Overlay();
    if (input->focused()) {
      // These hold after Sync whatever the handlers did: the focus is on an enabled element of the
      // page, and an open list names only options that are still in it.
      EXPECT_TRUE(input->focused()->inDocument());
      EXPECT_FALSE(InputController::IsDisabled(*input->focused()));
    }
    if (input->dropDownOpen()) {
      ASSERT_TRUE(o.dropDown);
      for (Element* opt : o.dropDown->options) EXPECT_TRUE(opt->inDocument());
    }
  }
}

}  // namespace
