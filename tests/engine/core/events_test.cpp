// Per-frame listeners and named events, especially changes made while they dispatch.
#include "engine/core/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace {
using engine::Event;
using engine::EventDispatcher;
using engine::FrameEvent;
using engine::FrameListeners;
using engine::ListenerHandle;

// The listeners run in the order they were added: "first", "self", then "later". One added while
// frame 1 dispatches waits for frame 2, while one removed before its turn is skipped within the
// same frame.
TEST(FrameListeners, ChangesDuringDispatchTakeEffectSafely) {
  FrameListeners fl;
  std::vector<std::string> calls;
  // Declared ahead of the lambdas, which capture them by reference: each handle gets its value
  // only when add returns, and the callbacks read it later, during dispatch.
  ListenerHandle self = 0, later = 0;
  fl.add([&](const FrameEvent& e) {
    calls.push_back("first@" + std::to_string(e.frame));
    if (e.frame == 1)
      fl.add([&](const FrameEvent& e2) { calls.push_back("added@" + std::to_string(e2.frame)); });
  });
  self = fl.add([&](const FrameEvent&) {
    calls.push_back("self");
    fl.remove(self);
    fl.remove(later);  // a listener not yet reached this frame is not called
  });
  later = fl.add([&](const FrameEvent&) { calls.push_back("later"); });
  fl.dispatch({0, 0, 1});
  fl.dispatch({0, 0, 2});
  EXPECT_EQ(calls, (std::vector<std::string>{"first@1", "self", "first@2", "added@2"}));
  // Three listeners were added up front and one during dispatch, and two were removed, which
  // leaves "first" and the one it added.
  EXPECT_EQ(fl.count(), 2u);
}

TEST(FrameListeners, ListenerOfARemovedObjectGoesAway) {
  FrameListeners fl;
  auto parent = engine::Group::create();
  auto obj = engine::Group::create();
  parent->insert(obj);
  int n = 0;
  fl.add([&](const FrameEvent&) { ++n; }, obj);
  fl.dispatch({});
  // The test still holds the object through obj, so its listener must go because the object was
  // removed, not because its owner expired.
  obj->removeSelf();
  fl.dispatch({});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(fl.count(), 0u);
}

TEST(EventDispatcher, StopsAtTheFirstListenerThatHandles) {
  EventDispatcher d;
  std::vector<std::string> calls;
  d.addEventListener("tap", [&](const Event&) {
    calls.push_back("a");
    return false;
  });
  d.addEventListener("other", [&](const Event&) {
    calls.push_back("other");
    return true;
  });
  d.addEventListener("tap", [&](const Event& e) {
    calls.push_back("b:" + e.get("who", "nobody"));
    return true;
  });
  d.addEventListener("tap", [&](const Event&) {
    calls.push_back("c");
    return true;
  });
  // "a" returns false and passes the event on; "b" returns true, which ends the dispatch before
  // "c".
  EXPECT_TRUE(d.dispatchEvent("tap", Event("", {{"who", "dragon"}})));
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b:dragon"}));
  calls.clear();
  EXPECT_FALSE(d.dispatchEvent(Event("nobody listens")));
  EXPECT_TRUE(calls.empty());
}

TEST(EventDispatcher, RemovingDuringDispatchAndByName) {
  EventDispatcher d;
  int a = 0, b = 0;
  ListenerHandle hb = 0;
  d.addEventListener("e", [&](const Event&) {
    ++a;
    // Taken out while the dispatch is already under way, the second listener must still not be
    // called.
    d.removeEventListener(hb);
    return false;
  });
  hb = d.addEventListener("e", [&](const Event&) {
    ++b;
    return false;
  });
  d.dispatchEvent("e");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(d.hasEventListener("e"));
  // Just the first listener is left to remove, hence 1 and not 2.
  EXPECT_EQ(d.removeEventListeners("e"), 1);
  EXPECT_FALSE(d.hasEventListener("e"));
  EXPECT_FALSE(d.dispatchEvent("e"));
}

// A listener of a removed object whose event never comes again must still let go of what
// it holds, or every screen built and left keeps its listeners' captures alive.
TEST(EventDispatcher, ListenersOfRemovedObjectsLetGoWithoutTheirEvent) {
  EventDispatcher d;
  auto parent = engine::Group::create();
  auto obj = engine::Group::create();
  parent->insert(obj);
  auto held = std::make_shared<int>(0);
  d.addEventListener(
      "resize", [held](const Event&) { return false; }, obj);
  // One reference is the test's own, the other is the copy captured by the listener.
  EXPECT_EQ(held.use_count(), 2);
  obj->removeSelf();
  // Registering for an unrelated event is all that happens after the removal; by then the capture
  // must be gone, although "resize" was never dispatched.
  d.addEventListener("key", [](const Event&) { return false; });
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_FALSE(d.hasEventListener("resize"));
  EXPECT_TRUE(d.hasEventListener("key"));
}

TEST(EventDispatcher, PayloadTravelsWithTheEvent) {
  EventDispatcher d;
  int got = 0;
  d.addEventListener("score", [&](const Event& e) {
    // any_cast throws unless the payload holds exactly an int, so sender and listener must agree
    // on the type.
    got = std::any_cast<int>(e.payload);
    return true;
  });
  Event e;
  e.payload = 35;
  d.dispatchEvent("score", e);
  EXPECT_EQ(got, 35);
}

}  // namespace
