// Scene manager: the lifecycle order of scene changes and overlays, fades, queueing,
// removal and recreation, and bad names.
#include "engine/scene/manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {
using engine::Phase;
using engine::SceneOptions;
using engine::SceneParams;

// Records every lifecycle call as "name:call"; hooks let a test act inside a phase.
struct Journal {
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> hooks;  // key "name:call"
  void note(const std::string& what) {
    calls.push_back(what);
    // The call is recorded before its hook runs, so whatever the hook sets off at once lands after
    // it in the list.
    auto it = hooks.find(what);
    if (it != hooks.end()) it->second();
  }
};

struct Recorder : engine::Scene {
  // Not owned: the journal has to outlive every scene that writes to it.
  Journal* j;
  explicit Recorder(Journal* jj) : j(jj) {}
  void create(const SceneParams&) override { j->note(sceneName() + ":create"); }
  void show(Phase p, const SceneParams&) override {
    j->note(sceneName() + (p == Phase::Will ? ":showWill" : ":showDid"));
  }
  void hide(Phase p) override {
    j->note(sceneName() + (p == Phase::Will ? ":hideWill" : ":hideDid"));
  }
  void destroy() override { j->note(sceneName() + ":destroy"); }
};

struct SceneTest : ::testing::Test {
  // Time moves on only through frame(), so the alpha values and the frame in which a fade ends are
  // the same on every run.
  engine::Clock clock{engine::Clock::Mode::Virtual};
  Journal j;
  // Declared after the clock and the journal: it is built with the clock, and members are
  // destroyed in reverse order, so both are still there when the manager goes.
  engine::SceneManager sm{clock};

  void SetUp() override {
    // The factory makes a new Recorder at each call, so a scene that was removed comes back as a
    // different object with its own create.
    for (const char* n : {"a", "b", "c", "popup"})
      sm.registerScene(n, [this] { return std::make_shared<Recorder>(&j); });
  }
  void TearDown() override { sm.removeAll(); }
  // One frame is a thirtieth of a second, so three make 100 ms. The clock moves before the step.
  // The first frame after a request starts the transition at t = 0, so a 300 ms fade takes 1 + 9
  // frames to end.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advanceFrame();
      sm.step();
    }
  }
  static SceneOptions fade(double ms, std::string effect = "fade") {
    SceneOptions o;
    o.effect = std::move(effect);
    o.time = ms;
    return o;
  }
  // A change without options finishes within its first step, so one frame is enough. The journal
  // is cleared last, leaving the test only the calls it causes itself.
  void startAt(const std::string& name) {
    sm.gotoScene(name);
    frame();
    j.calls.clear();
  }
  using Calls = std::vector<std::string>;
};

TEST_F(SceneTest, RequestsWaitForTheStepAndTheFirstSceneComesUp) {
  sm.gotoScene("a");
  EXPECT_TRUE(j.calls.empty());
  EXPECT_EQ(sm.getSceneName("current"), "");
  frame();
  EXPECT_EQ(j.calls, (Calls{"a:create", "a:showWill", "a:showDid"}));
  EXPECT_EQ(sm.getSceneName("current"), "a");
  EXPECT_EQ(sm.getSceneName("previous"), "");
}

TEST_F(SceneTest, FadeRunsOutThenInAndTheDidPhasesWaitForItsEnd) {
  startAt("a");
  // A fade splits its time in two: the old scene goes out during the first 150 ms and the new one
  // comes in during the last 150. At t = 100 the old one is at 1 - 100/150, about 0.33; at t = 200
  // the new one is at 50/150, about 0.33.
  sm.gotoScene("b", fade(300));
  frame();
  EXPECT_EQ(j.calls, (Calls{"b:create", "a:hideWill", "b:showWill"}));
  auto a = sm.getScene("a"), b = sm.getScene("b");
  EXPECT_TRUE(sm.isTransitioning());
  frame(3);  // t = 100 of 300: A fading out, B not yet in
  EXPECT_NEAR(a->view->alpha(), 1 - 100.0 / 150, 0.01);
  EXPECT_EQ(b->view->alpha(), 0.f);
  frame(3);  // t = 200: A gone, B coming in
  EXPECT_EQ(a->view->alpha(), 0.f);
  EXPECT_NEAR(b->view->alpha(), 50.0 / 150, 0.01);
  EXPECT_EQ(j.calls.size(), 3u);
  frame(2);  // t = 266
  EXPECT_EQ(j.calls.size(), 3u);
  frame();  // t = 300
  EXPECT_EQ(j.calls, (Calls{"b:create", "a:hideWill", "b:showWill", "a:hideDid", "b:showDid"}));
  EXPECT_FALSE(a->view->isVisible());
  EXPECT_EQ(b->view->alpha(), 1.f);
  EXPECT_EQ(sm.getSceneName("previous"), "a");
}

TEST_F(SceneTest, CrossFadeRunsBothAtOnce) {
  startAt("a");
  sm.gotoScene("b", fade(300, "crossFade"));
  // The first frame starts the effect and the other three bring it to 100 of 300 ms. Both scenes
  // use the full time here, hence 2/3 and 1/3.
  frame(4);
  EXPECT_NEAR(sm.getScene("a")->view->alpha(), 2.0 / 3, 0.01);
  EXPECT_NEAR(sm.getScene("b")->view->alpha(), 1.0 / 3, 0.01);
}

TEST_F(SceneTest, RemovingThePreviousSceneInShowWillWaitsUntilItIsOffScreen) {
  startAt("a");
  // Inside showWill "previous" already names the scene that is leaving, though it is still being
  // drawn. Removing it at that moment would cut off its fade, so the destroy is put off until
  // after its hideDid.
  j.hooks["b:showWill"] = [this] { sm.removeScene(sm.getSceneName("previous")); };
  sm.gotoScene("b", fade(200));
  frame();
  auto a = sm.getScene("a");
  ASSERT_TRUE(a);  // still fading out
  EXPECT_EQ(a->view->parent(), sm.stage()->child(0).get());
  frame(6);
  EXPECT_EQ(j.calls,
            (Calls{"b:create", "a:hideWill", "b:showWill", "a:hideDid", "a:destroy", "b:showDid"}));
  EXPECT_FALSE(sm.getScene("a"));
  // The pointer held by the test keeps the scene object alive, but its view is given up on
  // removal.
  EXPECT_EQ(a->view, nullptr);
  // Going back builds it anew.
  j.calls.clear();
  j.hooks.clear();
  sm.gotoScene("a");
  frame();
  EXPECT_EQ(j.calls, (Calls{"a:create", "b:hideWill", "a:showWill", "b:hideDid", "a:showDid"}));
}

TEST_F(SceneTest, HiddenSceneIsKeptUnlessRemoved) {
  startAt("a");
  sm.gotoScene("b");
  frame();
  sm.gotoScene("a");
  frame();
  EXPECT_EQ(std::count(j.calls.begin(), j.calls.end(), "a:create"), 0);  // kept, shown again
  j.calls.clear();
  sm.removeScene("b");
  // A scene that is off screen is destroyed within the call itself, with no frame needed.
  EXPECT_EQ(j.calls, (Calls{"b:destroy"}));
  sm.gotoScene("b");
  frame();
  // The list was not cleared after the removal, so the destroy comes first and the fresh create
  // second.
  EXPECT_EQ(j.calls.front(), "b:destroy");
  EXPECT_EQ(j.calls[1], "b:create");
}

TEST_F(SceneTest, TheSceneOnScreenIsNotRemoved) {
  startAt("a");
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  sm.removeScene("a");
  sm.removeScene("never-made");  // nothing to do, nothing to say
  // The sink holds a reference to the local lines, so it has to be taken out before the test
  // returns.
  engine::setLogSink({});
  EXPECT_TRUE(j.calls.empty());
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(sm.getScene("a")->view->isVisible());
}

TEST_F(SceneTest, OverlayLifecycleAndItIsDestroyedWhenHidden) {
  startAt("a");
  SceneOptions o = fade(200);
  o.isModal = true;
  sm.showOverlay("popup", o);
  frame();
  // The scene below gets no hide calls: an overlay lies over it and does not replace it.
  EXPECT_EQ(j.calls, (Calls{"popup:create", "popup:showWill"}));
  EXPECT_EQ(sm.getSceneName("overlay"), "popup");
  frame(6);
  EXPECT_EQ(j.calls.back(), "popup:showDid");
  EXPECT_EQ(sm.getSceneName("current"), "a");  // the scene below stays current
  j.calls.clear();
  sm.hideOverlay("fade", 200);
  frame();
  EXPECT_EQ(j.calls, (Calls{"popup:hideWill"}));
  frame(6);
  // Unlike a scene, which is kept after hideDid, an overlay is destroyed straight after it.
  EXPECT_EQ(j.calls, (Calls{"popup:hideWill", "popup:hideDid", "popup:destroy"}));
  EXPECT_EQ(sm.getSceneName("overlay"), "");
  EXPECT_FALSE(sm.getScene("popup"));
  // Shown again: a fresh one.
  j.calls.clear();
  sm.showOverlay("popup");
  frame();
  EXPECT_EQ(j.calls.front(), "popup:create");
}

TEST_F(SceneTest, ModalOverlayCatchesTouchesOutsideItsContent) {
  startAt("a");
  auto blockerVisible = [this] {
    // The stage's layers go by position: child 0 holds the scenes and child 1 the overlays.
    auto overlayLayer = std::dynamic_pointer_cast<engine::Group>(sm.stage()->child(1));
    // The blocker is found by name. A point far outside the content area shows that it also covers
    // the screen's margins; a blocker that is not found counts as not visible.
    for (auto& c : overlayLayer->children())
      if (c->name == "modal blocker") return c->isVisible() && c->containsContentPoint(-500, 9000);
    return false;
  };
  SceneOptions modal;
  modal.isModal = true;
  sm.showOverlay("popup", modal);
  frame();
  EXPECT_TRUE(blockerVisible());
  sm.hideOverlay();
  frame();
  EXPECT_FALSE(blockerVisible());
  // Being modal belongs to one showing, so the earlier modal popup must leave nothing behind.
  sm.showOverlay("popup");  // not modal
  frame();
  EXPECT_FALSE(blockerVisible());
}

TEST_F(SceneTest, GoingElsewhereWithAnOverlayHidesTheOverlayFirst) {
  startAt("a");
  sm.showOverlay("popup");
  frame();
  j.calls.clear();
  sm.gotoScene("b");
  frame();
  // The overlay goes through its whole ending, destroy included, before the new scene is even
  // created.
  EXPECT_EQ(j.calls, (Calls{"popup:hideWill", "popup:hideDid", "popup:destroy", "b:create",
                            "a:hideWill", "b:showWill", "a:hideDid", "b:showDid"}));
  EXPECT_EQ(sm.getSceneName("overlay"), "");
}

TEST_F(SceneTest, ChangesAskedForDuringATransitionAreQueuedInOrder) {
  startAt("a");
  sm.gotoScene("b", fade(100));
  frame();
  sm.gotoScene("c", fade(100));  // while a -> b runs
  sm.showOverlay("popup");
  // Enough for the whole queue: about three frames for each of the two 100 ms fades, while the
  // popup has no effect to wait for.
  frame(10);
  EXPECT_EQ(j.calls, (Calls{"b:create", "a:hideWill", "b:showWill", "a:hideDid", "b:showDid",
                            "c:create", "b:hideWill", "c:showWill", "b:hideDid", "c:showDid",
                            "popup:create", "popup:showWill", "popup:showDid"}));
}

TEST_F(SceneTest, ParamsReachCreateAndShow) {
  struct Taker : engine::Scene {
    // Points to a local of the test that is gone by the time TearDown removes the scenes, so this
    // scene must not write to it when hidden or destroyed.
    std::string* out;
    explicit Taker(std::string* o) : out(o) {}
    void create(const SceneParams& p) override {
      *out += p.text("puzzleId") + "/" + std::to_string(p.get<int>("rows", 0)) + ";";
    }
    void show(Phase ph, const SceneParams& p) override {
      if (ph == Phase::Did) p.call("handler");
    }
  };
  std::string got;
  sm.registerScene("taker", [&] { return std::make_shared<Taker>(&got); });
  // With a time of 0 the fade ends in the frame it starts, so create and both show phases run in
  // the single frame below. The handler is called only in the Did phase, which puts "handled"
  // last.
  SceneOptions o{.effect = "fade", .time = 0, .params = {{"puzzleId", "custom"}, {"rows", 4}}};
  o.params.set("handler", [&] { got += "handled"; });
  sm.gotoScene("taker", o);
  frame();
  EXPECT_EQ(got, "custom/4;handled");
}

TEST_F(SceneTest, UnknownSceneSaysOneLineAndNothingChanges) {
  startAt("a");
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  sm.gotoScene("nowhere", fade(300));
  sm.showOverlay("nopopup");
  // Twelve frames outlast the 300 ms asked for, so a transition started by mistake would have left
  // its calls in the journal.
  frame(12);
  engine::setLogSink({});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("nowhere"), std::string::npos);
  EXPECT_TRUE(j.calls.empty());
  EXPECT_EQ(sm.getSceneName("current"), "a");
  EXPECT_FALSE(sm.isTransitioning());
}

TEST_F(SceneTest, GoingToTheCurrentSceneDoesNothing) {
  startAt("a");
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  sm.gotoScene("a", fade(300));
  frame(12);
  engine::setLogSink({});
  EXPECT_TRUE(j.calls.empty());
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(SceneTest, ScenesBouncingBackAndForthDoNotHangAFrame) {
  // Changes without an effect finish inside a step, and each showDid asks for the next one. A step
  // that emptied its queue until nothing was left would never return.
  j.hooks["a:showDid"] = [this] { sm.gotoScene("b"); };
  j.hooks["b:showDid"] = [this] { sm.gotoScene("a"); };
  sm.gotoScene("a");
  frame();  // returns: the bouncing carries over frame by frame
  const size_t afterOne = j.calls.size();
  frame();
  EXPECT_GT(j.calls.size(), afterOne);
  j.hooks.clear();
}

TEST_F(SceneTest, InputIsHeldWhileATransitionRuns) {
  startAt("a");
  // The input blocker is the stage's last child, so it lies above both the scenes and the
  // overlays.
  auto blocker = sm.stage()->child(sm.stage()->numChildren() - 1);
  EXPECT_FALSE(blocker->isVisible());
  sm.gotoScene("b", fade(100));
  frame();
  EXPECT_TRUE(blocker->isVisible());
  // Three more frames reach t = 100, the end of the fade, and input is let through again in that
  // same frame.
  frame(3);
  EXPECT_FALSE(blocker->isVisible());
}

}  // namespace
