// Touch dispatch: hit tests through transformed groups, order and consumption, focus, taps, keys.
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "engine/runtime/runtime.h"

using namespace engine;

namespace {
// Fixture around the input dispatcher that `input()` returns, which is shared by all tests of the
// process. Every test starts from a reset dispatcher and an empty root group. The rectangles made
// by `box` append "name:phase" to `log`, so comparing the log checks both who received a touch and
// in which order.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input().reset();
    root = Group::create();
    input().setRoot(root);
  }
  // The handlers in the tree capture this fixture, so the dispatcher must let go of the root here;
  // a touch sent through the old tree later would write to a `log` that no longer exists.
  void TearDown() override {
    input().reset();
    input().setRoot(nullptr);
  }
  // A rectangle that logs each phase it receives and consumes when asked.
  std::shared_ptr<Rectangle> box(const std::string& name, float x, float y, float w, float h,
                                 bool consume, Group* parent = nullptr) {
    auto r = Rectangle::create(w, h);
    r->name = name;
    r->setPosition(x, y);
    // The name and the answer are copied into the handler, while the log is reached through
    // `this`. The answer is the same for every phase; a test that needs more sets its own handler
    // over this one.
    r->setTouchHandler([this, name, consume](const TouchEvent& e) {
      log.push_back(name + ":" + touchPhaseName(e.phase));
      return consume;
    });
    (parent ? parent : root.get())->insert(r);
    return r;
  }
  GroupPtr root;
  std::vector<std::string> log;
};
}  // namespace

// The group maps local (x, y) to content (400 - 3y, 300 + 2x): scale first, then the turn by 90
// degrees, then the position. The hit test has to undo these steps in reverse order.
TEST_F(InputTest, HitsThroughRotatedAndScaledGroups) {
  auto g = Group::create();
  g->setPosition(400, 300);
  g->setRotation(90);
  g->setScale(2, 3);
  root->insert(g);
  auto r = box("r", 50, 0, 20, 10, true, g.get());  // local 40..60 × -5..5
  // Local (50, 0) → scaled (100, 0) → turned (0, 100) → content (400, 400).
  EXPECT_EQ(input().hitTest(400, 400), r);
  // Local x 40..60 maps to content y 380..420; local y ±5 scaled ×3 to content x 385..415.
  EXPECT_EQ(input().hitTest(414, 419), r);
  // 17 to the right of the centre is 17 / 3 = 5.67 in local y, just past the edge at 5. The next
  // point is 123 below the group, 123 / 2 = 61.5 in local x, past the edge at 60.
  EXPECT_EQ(input().hitTest(417, 400), nullptr);
  EXPECT_EQ(input().hitTest(400, 423), nullptr);
  EXPECT_EQ(input().hitTest(450, 300), nullptr);  // where it would be without the rotation
}

// The child is centred on 1000, 1000 and so covers 950..1050 in the group. Only the group's anchor
// on its children's bounds brings it near the content origin.
TEST_F(InputTest, HitsAGroupAnchoredOnItsChildren) {
  auto g = Group::create();
  root->insert(g);
  auto r = box("r", 1000, 1000, 100, 100, true, g.get());
  g->setAnchorChildren(true);
  // Anchor (0, 0) is the top left corner of the children's bounds, so local 950, 950 lands on the
  // group's position 10, 10. With scale 0.5 the far edge is at 10 + 100 × 0.5 = 60.
  g->setAnchor(0, 0);
  g->setPosition(10, 10);
  g->setScale(0.5f, 0.5f);
  EXPECT_EQ(input().hitTest(35, 35), r);  // the box now spans 10..60
  // 65 maps back to 950 + 55 / 0.5 = 1060, beyond the child's edge at 1050. The point after it is
  // the child's untransformed position, which must not hit.
  EXPECT_EQ(input().hitTest(65, 35), nullptr);
  EXPECT_EQ(input().hitTest(1000, 1000), nullptr);
}

TEST_F(InputTest, TopMostFirstConsumptionStopsAndGroupsFollowTheirChildren) {
  auto g = Group::create();
  g->name = "g";
  g->setTouchHandler([this](const TouchEvent& e) {
    log.push_back(std::string("g:") + touchPhaseName(e.phase));
    return false;
  });
  root->insert(g);
  box("bottom", 100, 100, 50, 50, true);
  // Inserting a child that is already in the group moves it to the front. Without this second
  // insert "bottom" would lie above g, consume the touch and keep it from "inG" and g.
  root->insert(g);  // g above "bottom"
  box("inG", 100, 100, 50, 50, false, g.get());
  auto top = box("top", 100, 100, 50, 50, false);
  // Only "bottom" consumes and it is the last in line, so the log shows the full order. A group's
  // own handler runs after those of its children and before anything that lies under the group.
  input().touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"top:began", "inG:began", "g:began", "bottom:began"}));
  log.clear();
  // Setting a handler replaces the one from `box`, so "top:ended" must not show up in the log
  // below.
  top->setTouchHandler([this](const TouchEvent&) {
    log.push_back("top consumed");
    return true;
  });
  input().touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"top consumed"}));
}

// Four boxes lie over "under", each kept from touches in a different way. All of them would
// consume, so one that is wrongly hit would take the place of "under" in the results.
TEST_F(InputTest, InvisibleTransparentAndPassThroughObjectsAreSkipped) {
  auto under = box("under", 0, 0, 10, 10, true);
  auto a = box("hidden", 0, 0, 10, 10, true);
  a->setVisible(false);
  auto b = box("clear", 0, 0, 10, 10, true);
  b->setAlpha(0);
  auto c = box("glass", 0, 0, 10, 10, true);
  c->setHitTestable(false);
  auto g = Group::create();
  g->setAlpha(0);  // a transparent group hides its children from touches too
  root->insert(g);
  box("inClearGroup", 0, 0, 10, 10, true, g.get());
  // The query and the real dispatch are checked separately, because both have to skip the same
  // objects.
  EXPECT_EQ(input().hitTest(0, 0), under);
  input().touch(TouchPhase::Began, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"under:began"}));
}

// Focus ties one touch id to one object. While it is set, that object gets the later phases
// wherever the touch moves, and the hit test is left out.
TEST_F(InputTest, FocusCapturesLaterPhasesUntilReleased) {
  auto a = box("a", 0, 0, 10, 10, true);
  auto b = box("b", 100, 0, 10, 10, true);
  a->setTouchHandler([this](const TouchEvent& e) {
    log.push_back(std::string("a:") + touchPhaseName(e.phase));
    // Focus is taken per touch, hence the id. The touches sent here name no id and are found under
    // 0, as the check of `focus(0)` shows.
    if (e.phase == TouchPhase::Began) input().setFocus(e.target, e.id);
    // The release counts from the next event on: the move to 160 that triggers it is still logged
    // by a, and the following move to 100 is hit tested and reaches b.
    if (e.phase == TouchPhase::Moved && e.x > 150) input().setFocus(nullptr, e.id);
    return false;  // even without consuming, a captured touch goes nowhere else
  });
  input().touch(TouchPhase::Began, 0, 0);
  EXPECT_EQ(input().focus(0), a.get());
  input().touch(TouchPhase::Moved, 100, 0);  // over b, but captured by a
  input().touch(TouchPhase::Moved, 160, 0);  // a releases here
  input().touch(TouchPhase::Moved, 100, 0);  // released: b gets it
  input().touch(TouchPhase::Ended, 100, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:moved", "b:moved", "b:ended"}));
  // The end of a touch also drops its record, though b, which got the last phases, never took the
  // focus.
  EXPECT_EQ(input().liveTouches(), 0u);
}

// Both boxes share one place, with b on top. b captures the touch and is then removed, so the end
// of the touch must not go to the old focus but to a, the object now found at that point.
TEST_F(InputTest, FocusOnARemovedObjectFallsBackToHitTesting) {
  auto a = box("a", 0, 0, 10, 10, true);
  auto b = box("b", 0, 0, 10, 10, true);
  b->setTouchHandler([this](const TouchEvent& e) {
    log.push_back(std::string("b:") + touchPhaseName(e.phase));
    input().setFocus(e.target, e.id);
    return true;
  });
  input().touch(TouchPhase::Began, 0, 0);
  b->removeSelf();
  input().touch(TouchPhase::Ended, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b:began", "a:ended"}));
}

// Rectangles are centred on their position, so a covers x -50..50 and next covers 50..150. Every
// case sends a path of points and compares the number of taps that came out.
TEST_F(InputTest, TapNeedsTheSameObjectAndASmallDistance) {
  int taps = 0;
  auto a = box("a", 0, 0, 100, 100, false);
  auto next = box("next", 100, 0, 100, 100, false);  // touches a at x = 50
  a->setTapHandler([&](const TouchEvent&) { return ++taps, true; });
  // Adding 100 instead of 1 tells the two boxes apart in one counter: 1 is a tap on a, 100 a tap
  // on next.
  next->setTapHandler([&](const TouchEvent&) { return taps += 100, true; });
  struct Case {
    const char* what;
    std::vector<Point> path;  // began, moves…, ended
    int taps;
  } cases[] = {
      {"still", {{0, 0}, {0, 0}}, 1},
      {"moved 9", {{0, 0}, {9, 0}}, 1},
      {"moved 11", {{0, 0}, {0, 11}}, 0},
      {"out and back", {{0, 0}, {40, 0}, {0, 0}}, 0},
      {"ended on the neighbour", {{45, 0}, {53, 0}}, 0},
      {"on the neighbour alone", {{120, 0}, {121, 0}}, 100},
  };
  // The limit lies between 9, which still taps, and 11, which doesn't. "out and back" ends where
  // it began, yet the 40 on the way rules it out. "ended on the neighbour" moves only 8, but
  // crosses the border at x = 50, so the object differs.
  for (const auto& c : cases) {
    taps = 0;
    const auto& p = c.path;
    input().touch(TouchPhase::Began, p.front().x, p.front().y);
    // Sends the inner points only; a path of two points gives no Moved at all. Writing `i + 1 <
    // size` avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < p.size(); ++i) input().touch(TouchPhase::Moved, p[i].x, p[i].y);
    input().touch(TouchPhase::Ended, p.back().x, p.back().y);
    EXPECT_EQ(taps, c.taps) << c.what;
  }
  // A cancelled touch is never a tap.
  taps = 0;
  // Same point and same object as the "still" case, so the phase alone must prevent the tap.
  input().touch(TouchPhase::Began, 0, 0);
  input().touch(TouchPhase::Cancelled, 0, 0);
  EXPECT_EQ(taps, 0);
}

// Both boxes let the touch phases pass, so both are candidates for the tap. The tap then goes from
// the top down until a handler returns true, just as touches do.
TEST_F(InputTest, ConsumedTapStopsAtTheTopObject) {
  std::vector<std::string> taps;
  auto under = box("under", 0, 0, 100, 100, false);
  auto over = box("over", 0, 0, 100, 100, false);
  under->setTapHandler([&](const TouchEvent&) { return taps.push_back("under"), true; });
  over->setTapHandler([&](const TouchEvent&) { return taps.push_back("over"), false; });
  input().touch(TouchPhase::Began, 0, 0);
  input().touch(TouchPhase::Ended, 0, 0);
  EXPECT_EQ(taps, (std::vector<std::string>{"over", "under"}));
  over->setTapHandler([&](const TouchEvent&) { return taps.push_back("over"), true; });
  taps.clear();
  input().touch(TouchPhase::Began, 0, 0);
  input().touch(TouchPhase::Ended, 0, 0);
  EXPECT_EQ(taps, (std::vector<std::string>{"over"}));
}

TEST_F(InputTest, RemovingTheObjectInItsOwnHandlerIsSafe) {
  auto under = box("under", 0, 0, 10, 10, false);
  auto a = box("a", 0, 0, 10, 10, false);
  // After `removeSelf` and `a.reset()` neither the tree nor the test holds the box while its
  // handler is still running, so the dispatcher must keep it alive until the call returns. The
  // handler returns false, so the same event has to go on to "under" although the tree changed in
  // between.
  a->setTouchHandler([&](const TouchEvent& e) {
    e.target->removeSelf();
    a.reset();
    return false;
  });
  input().touch(TouchPhase::Began, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"under:began"}));
}

// Keys bypass the object tree and go to the runtime's event listeners as a "key" event. `key`
// returns whether a listener handled it, and a call with only a name stands for the "down" phase.
TEST_F(InputTest, KeysGoOutAsKeyEvents) {
  std::string got;
  runtime().events().addEventListener("key", [&](const Event& e) {
    got = e.get("keyName") + "/" + e.get("phase");
    return true;
  });
  EXPECT_TRUE(input().key("back"));
  EXPECT_EQ(got, "back/down");
  // The listener refers to the local `got`, and the runtime outlives this test, so it must be
  // removed before the test returns. The second key press shows that without a listener nothing
  // counts as handled.
  runtime().events().removeEventListeners("key");
  EXPECT_FALSE(input().key("back"));
}

// An object has one tap slot and a list of listeners, and all of them run even after one has
// returned true. The combined answer only decides whether the objects below get the event.
TEST_F(InputTest, EveryListenerOfAnObjectRunsAndHandledOnlyStopsTheObjectsBelow) {
  auto below = box("below", 100, 100, 50, 50, false);
  auto top = Rectangle::create(50, 50);
  top->setPosition(100, 100);
  root->insert(top);
  std::vector<std::string> got;
  top->setTapHandler([&](const TouchEvent&) {
    got.push_back("slot");
    return true;
  });
  top->addEventListener("tap", [&](const ObjectEvent& e) {
    got.push_back(std::string("first:") + (e.touch ? "touch" : "none"));
    return true;
  });
  // The handle is kept to check further down that removing a listener that is already gone reports
  // false.
  auto second = top->addEventListener("tap", [&](const ObjectEvent&) {
    got.push_back("second");
    return false;
  });
  below->setTapHandler([&](const TouchEvent&) {
    got.push_back("below");
    return true;
  });
  input().touch(TouchPhase::Began, 100, 100);
  input().touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(got, (std::vector<std::string>{"slot", "first:touch", "second"}));

  // Named events reach the same listeners' model; nobody handling lets a tap go below.
  got.clear();
  // The slot and the listeners are both emptied, so top no longer handles taps and the last tap
  // can reach "below".
  top->setTapHandler(nullptr);
  top->removeAllListeners();
  EXPECT_FALSE(top->removeEventListener(second));
  top->addEventListener("enterPage", [&](const ObjectEvent& e) {
    got.push_back("enter:" + e.get("page"));
    return true;
  });
  top->addEventListener("enterPage", [&](const ObjectEvent&) {
    got.push_back("enter again");
    return false;
  });
  ObjectEvent enter("enterPage");
  enter.fields["page"] = "2";
  // The result is true although the last listener returned false: one that handles the event is
  // enough.
  EXPECT_TRUE(top->dispatchEvent(enter));
  input().touch(TouchPhase::Began, 100, 100);
  input().touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(got, (std::vector<std::string>{"enter:2", "enter again", "below"}));
}

TEST_F(InputTest, AListenerMayRemoveItsObjectOrAddListenersWhileItRuns) {
  auto r = Rectangle::create(50, 50);
  r->setPosition(100, 100);
  root->insert(r);
  int runs = 0, late = 0;
  r->addEventListener("touch", [&](const ObjectEvent&) {
    ++runs;
    // Added while the "touch" listeners are being run, so it must not join the round in progress.
    // `++late > 0` counts the call and returns true in one expression.
    r->addEventListener("touch", [&](const ObjectEvent&) { return ++late > 0; });
    r->removeSelf();
    return true;
  });
  // Would raise `runs` to 2 if it were still called after the first listener removed the object.
  r->addEventListener("touch", [&](const ObjectEvent&) { return ++runs > 0; });
  input().touch(TouchPhase::Began, 100, 100);
  // The removal drops the second listener before it runs; the one added meanwhile never runs.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(late, 0);
  // The removal clears the listener added a moment earlier too, although the test still holds the
  // object through `r`.
  EXPECT_FALSE(r->hasEventListener("touch"));
  input().touch(TouchPhase::Ended, 100, 100);
}
