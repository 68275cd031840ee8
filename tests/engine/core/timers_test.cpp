// Timers and the clock: when timers fire relative to frames, and in which order.
#include "engine/core/timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/lifetime.h"
#include "engine/display/object.h"

namespace {
using engine::Clock;
using engine::TimerEvent;
using engine::Timers;

// The clock must be declared before the timers, because members are built in declaration order and
// the timers are constructed from it.
struct TimersTest : ::testing::Test {
  Clock clock{Clock::Mode::Virtual};
  Timers timers{clock};
  std::vector<std::string> fired;

  // The clock moves first, so that step sees the new time. Calling step alone repeats the current
  // frame.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advanceFrame();
      timers.step();
    }
  }
  // The name is captured by copy because the parameter is gone when the timer fires. The fire
  // count is appended, so the first call of "a" records "a1".
  engine::TimerFn record(std::string name) {
    return [this, name](const TimerEvent& e) { fired.push_back(name + std::to_string(e.count)); };
  }
};

// Compared for exact equality: 30 frames make 1000 ms, and another 108000 frames add 3600000 ms.
// Rounding errors piling up from one frame to the next would show here.
TEST(Clock, VirtualFramesAddUpExactly) {
  Clock c(Clock::Mode::Virtual);
  for (int i = 0; i < 30; ++i) c.advanceFrame();
  EXPECT_EQ(c.nowMs(), 1000.0);
  EXPECT_EQ(c.frameCount(), 30u);
  for (int i = 0; i < 30 * 3600; ++i) c.advanceFrame();
  EXPECT_EQ(c.nowMs(), 3601000.0);
}

TEST(Clock, SwitchingModesKeepsTimeMonotonic) {
  Clock c(Clock::Mode::Virtual);
  for (int i = 0; i < 10; ++i) c.advanceFrame();
  const double t = c.nowMs();
  c.setMode(Clock::Mode::Real);
  c.advanceFrame();
  EXPECT_GE(c.nowMs(), t);
  EXPECT_LT(c.nowMs(), t + 1000);  // continues from t, not from the wall clock's origin
  c.setMode(Clock::Mode::Virtual);
  const double r = c.nowMs();
  c.advanceFrame();
  // Back in virtual mode, one frame is added to whatever time the real clock had reached, so the
  // check starts from r and not from t.
  EXPECT_DOUBLE_EQ(c.nowMs(), r + engine::kFrameMs);
}

TEST_F(TimersTest, OneMillisecondTimerFiresOnTheNextFrameNotBefore) {
  timers.performWithDelay(1, record("a"));
  timers.step();  // same frame: not yet
  EXPECT_TRUE(fired.empty());
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"a1"}));
  frame(3);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, WaitEndsOnTheFrameItFallsDue) {
  // 1000 ms = exactly 30 frames; rounding must not push it to frame 31.
  timers.performWithDelay(1000, record("s"));
  frame(29);
  EXPECT_TRUE(fired.empty());
  frame();
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimersTest, DueTimersFireInDueOrderThenCreationOrder) {
  timers.performWithDelay(60, record("late"));
  timers.performWithDelay(40, record("early"));
  timers.performWithDelay(60, record("late2_"));
  frame(2);  // t = 66.7: all three due in the same frame
  // "early" was made second but falls due at 40 ms, so it goes first. The two timers due at 60 ms
  // tie and keep their creation order.
  EXPECT_EQ(fired, (std::vector<std::string>{"early1", "late1", "late2_1"}));
}

// With a 10 ms period, three firings fall due within the first 33.3 ms frame, yet they are spread
// over three frames. After the third the timer is dropped, so frames 4 and 5 add nothing.
TEST_F(TimersTest, RepeatingTimerFiresAtMostOncePerFrameAndCounts) {
  timers.performWithDelay(10, record("r"), 3);
  frame(5);
  EXPECT_EQ(fired, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, ZeroAndMinusOneIterationsRunForever) {
  for (int iterations : {0, -1}) {
    fired.clear();
    auto h = timers.performWithDelay(50, record("f"), iterations);
    frame(60);  // 2000 ms: 40 periods of 50 ms, at most one per frame
    EXPECT_EQ(fired.size(), 40u) << iterations;
    EXPECT_TRUE(timers.isActive(h));
    EXPECT_TRUE(timers.cancel(h));
    // A handle that was already cancelled is unknown, so a second cancel reports false.
    EXPECT_FALSE(timers.cancel(h));
  }
}

TEST_F(TimersTest, RepeatingPeriodHoldsOnAverage) {
  // 50 ms at 33.3 ms frames fires on frames 2, 3, 5, 6, 8...: 20 times in a second.
  timers.performWithDelay(50, record("p"), 0);
  // Each due time must follow from the previous due time, not from the frame that fired. Counted
  // from the frame, a firing at 66.7 ms would make the next one due at 116.7 ms, on frame 4, and
  // only 15 would fit into the second.
  frame(30);
  EXPECT_EQ(fired.size(), 20u);
}

TEST_F(TimersTest, TimerCancellingAnotherDueInTheSameFrame) {
  // Both timers fall due in the first frame, at 10 and 20 ms, so the cancel has to reach a timer
  // whose turn in this very step is still to come.
  engine::TimerHandle victim = 0;
  timers.performWithDelay(10, [&](const TimerEvent&) {
    fired.push_back("killer");
    timers.cancel(victim);
  });
  victim = timers.performWithDelay(20, record("victim"));
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"killer"}));
  frame(3);
  EXPECT_EQ(fired.size(), 1u);
}

// Even a delay of 0 waits for the next step. Otherwise a callback that starts itself again with no
// delay would never let the frame end.
TEST_F(TimersTest, TimerMadeInsideACallbackWaitsForTheNextFrame) {
  timers.performWithDelay(1, [&](const TimerEvent&) {
    fired.push_back("outer");
    timers.performWithDelay(0, record("inner"));
  });
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"outer"}));
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner1"}));
}

TEST_F(TimersTest, RepeatingTimerCancelsItselfFromItsCallback) {
  engine::TimerHandle h = 0;
  h = timers.performWithDelay(
      1,
      [&](const TimerEvent& e) {
        fired.push_back("x" + std::to_string(e.count));
        EXPECT_EQ(e.handle, h);
        if (e.count == 2) timers.cancel(e.handle);
      },
      0);
  frame(5);
  EXPECT_EQ(fired, (std::vector<std::string>{"x1", "x2"}));
}

// Three owners are tried: one removed from its group but still held here, one whose last shared
// pointer is gone, and one that is alive. The silenced timers must also leave the count.
TEST_F(TimersTest, OwnerRemovedOrGoneSilencesTheTimer) {
  auto parent = engine::Group::create();
  auto child = engine::Group::create();
  parent->insert(child);
  timers.performWithDelay(10, record("removed"), 1, child);
  auto scene = std::make_shared<int>(7);
  timers.performWithDelay(10, record("gone"), 1, scene);
  timers.performWithDelay(10, record("kept"), 1, parent);
  child->removeSelf();
  scene.reset();
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"kept1"}));
  EXPECT_EQ(timers.count(), 0u);
}

// An owner that no shared pointer holds keeps a token: ending it, or the owner going, drops
// what was handed out before; renewing it, and copies of the owner, live on their own.
TEST_F(TimersTest, LifetimeTokenSilencesWhatItHandedOut) {
  engine::LifetimeToken ended, renewed, kept;
  auto gone = std::make_unique<engine::LifetimeToken>();
  timers.performWithDelay(10, record("ended"), 1, ended.lifetime());
  timers.performWithDelay(10, record("before"), 1, renewed.lifetime());
  timers.performWithDelay(10, record("gone"), 1, gone->lifetime());
  // A copy gets a lifetime of its own, so ending "kept" further down does not silence the timer
  // handed to the copy.
  const engine::LifetimeToken copy = kept;
  timers.performWithDelay(10, record("copy"), 1, copy.lifetime());
  ended.end();
  renewed.end();
  renewed.renew();
  timers.performWithDelay(10, record("after"), 1, renewed.lifetime());
  // A lifetime taken from a token that has already ended is over from the start, so this timer
  // never fires.
  timers.performWithDelay(10, record("ended-again"), 1, ended.lifetime());
  gone.reset();
  kept.end();
  frame();
  EXPECT_EQ(fired, (std::vector<std::string>{"copy1", "after1"}));
}

TEST_F(TimersTest, PauseKeepsTheRemainingTime) {
  auto h = timers.performWithDelay(100, record("p"));
  frame();  // 33.3 ms gone
  auto left = timers.pause(h);
  ASSERT_TRUE(left);
  EXPECT_NEAR(*left, 66.67, 0.01);
  EXPECT_TRUE(timers.isPaused(h));
  // About 333 ms pass here, and none of it counts against the paused timer.
  frame(10);
  EXPECT_TRUE(fired.empty());
  EXPECT_NEAR(*timers.resume(h), 66.67, 0.01);
  // The remaining 66.67 ms are two frames, so the first stays silent and the second fires.
  frame();
  EXPECT_TRUE(fired.empty());
  frame();
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(timers.pause(h));  // finished: unknown now
  EXPECT_FALSE(timers.resume(12345));
}

}  // namespace
