// The frame step: the fixed order of timers, tweens, per-frame listeners and scene changes.
#include "engine/runtime/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : engine::Scene {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void create(const engine::SceneParams&) override { log->push_back("scene create"); }
  void destroy() override { log->push_back("scene destroy"); }
};

struct RuntimeTest : ::testing::Test {
  // Outlives the scenes, which the reset in TearDown destroys.
  std::vector<std::string> calls;
  void SetUp() override { engine::resetRuntime(); }
  void TearDown() override { engine::resetRuntime(); }
};

TEST_F(RuntimeTest, OneFrameRunsItsPartsInOrder) {
  auto& rt = engine::runtime();
  rt.scenes().registerScene("a", [&] { return std::make_shared<Recorder>(&calls); });
  // Requested in reverse order of the step, so only the step's order can sort them.
  rt.scenes().gotoScene("a");
  rt.frameListeners().add([&](const engine::FrameEvent& e) {
    if (e.frame == 1) calls.push_back("frame");
  });
  engine::TweenOptions o;
  o.time = 0;
  o.onComplete = [&] { calls.push_back("tween"); };
  rt.tweens().to(nullptr, {}, o);
  rt.timers().performWithDelay(1, [&](const engine::TimerEvent&) { calls.push_back("timer"); });
  EXPECT_TRUE(calls.empty());
  rt.advanceFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"timer", "tween", "frame", "scene create"}));
  EXPECT_DOUBLE_EQ(rt.clock().nowMs(), engine::kFrameMs);
}

TEST_F(RuntimeTest, ResetDestroysScenesAndDropsPendingWork) {
  {
    auto& rt = engine::runtime();
    rt.scenes().registerScene("a", [&] { return std::make_shared<Recorder>(&calls); });
    rt.scenes().gotoScene("a");
    rt.advanceFrame();
    rt.timers().performWithDelay(1, [&](const engine::TimerEvent&) { calls.push_back("timer"); });
  }
  engine::resetRuntime();
  EXPECT_EQ(calls, (std::vector<std::string>{"scene create", "scene destroy"}));
  auto& fresh = engine::runtime();
  fresh.advanceFrame();
  EXPECT_EQ(fresh.timers().count(), 0u);
  EXPECT_FALSE(fresh.scenes().isRegistered("a"));
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
