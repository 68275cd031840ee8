// Formula-driven decorations, frame by frame on the virtual clock: ticker wrap-around and
// speeds, float angles and their reset, thunder bursts, and the run's start and end.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "app/core/booksystem/codeanimationmanager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/runtime/runtime.h"

using fabula::CodeAnimationManager;

namespace {

// Used in two ways: drawn whole numbers are divided by it to give angles and speeds, and an angle
// above it restarts at zero.
constexpr double kTwoPi = 2 * std::numbers::pi;

// The fixture builds the manager but does not call init(), because one test needs to see what
// happens before it. The other tests call it first.
class CodeAnimations : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    // A fixed seed makes the random speeds, angles and flicker waits the same on each run.
    engine::seedRandom(7);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    manager = std::make_unique<CodeAnimationManager>();
  }
  void TearDown() override {
    // The manager goes before the sink and the runtime are reset, so whatever it still logs or
    // unregisters finds them in place. The sink captures this fixture and so must be cleared
    // before the fixture ends.
    manager.reset();
    engine::setLogSink({});
    engine::resetRuntime();
  }
  engine::ObjectPtr object(float x, float y) {
    auto r = engine::Rectangle::create(10, 10);
    r->setPosition(x, y);
    return r;
  }
  // Moves the virtual clock by one frame without real waiting. The tests count 30 frames to a
  // second.
  void frame() { engine::runtime().advanceFrame(); }

  std::unique_ptr<CodeAnimationManager> manager;
  std::vector<std::string> lines;
};

TEST_F(CodeAnimations, TickerWrapsPastABoundButStaysOnIt) {
  manager->init();
  auto o = object(90, 5);
  // The parameters are the lower bound, the upper bound, the speed range in tenths of a unit per
  // frame, and the direction. Here 20 and 20 give a fixed speed of 2.
  ASSERT_TRUE(manager->addAnimation(o, "ticker",
                                    std::vector<std::string>{"0", "100", "20", "20", "right"}));
  std::vector<float> xs;
  for (int i = 0; i < 8; ++i) {
    frame();
    xs.push_back(o->x());
  }
  // Reaching 100 exactly is still inside. The next step would be 102, which is past the bound, so
  // the object restarts at 0 and the extra 2 is dropped.
  EXPECT_EQ(xs, (std::vector<float>{92, 94, 96, 98, 100, 0, 2, 4}));
  EXPECT_EQ(o->y(), 5);

  // Leftwards the same rule, mirrored: below the left bound comes back at the right one.
  auto l = object(3, 0);
  manager->addAnimation(l, "ticker", std::vector<std::string>{"0", "100", "15", "", "left"});
  std::vector<float> ls;
  for (int i = 0; i < 4; ++i) {
    frame();
    ls.push_back(l->x());
  }
  // From 3 at 1.5 a frame: 1.5, 0, then -1.5 becomes 100, then 98.5. These values are exact in a
  // float, so plain equality is enough.
  EXPECT_EQ(ls, (std::vector<float>{1.5f, 0, 100, 98.5f}));
}

TEST_F(CodeAnimations, TickerSpeedFixedOrDrawnOnceInTenths) {
  manager->init();
  for (const char* p4 : {"20", "5", "", "x"}) {  // p4 not above p3: exactly p3 / 10
    auto o = object(0, 0);
    auto a = manager->addAnimation(o, "ticker",
                                   std::vector<std::string>{"-1000", "1000", "20", p4, "right"});
    ASSERT_TRUE(a) << p4;
    EXPECT_DOUBLE_EQ(a->speedX, 2.0) << p4;
  }
  // With 10 and 30 the draw runs from 11 to 30: the lower number itself never comes up. That makes
  // 20 possible values, and 3000 draws are plenty to meet each of them.
  std::set<int> tenths;
  for (int i = 0; i < 3000; ++i) {
    auto a = manager->addAnimation(object(0, 0), "ticker",
                                   std::vector<std::string>{"-1000", "1000", "10", "30", "right"});
    tenths.insert(static_cast<int>(std::lround(a->speedX * 10)));
    // Checks that the rounding above hides no speed lying between two tenths.
    EXPECT_NEAR(a->speedX * 10, std::round(a->speedX * 10), 1e-9);
  }
  EXPECT_EQ(*tenths.begin(), 11);
  EXPECT_EQ(*tenths.rbegin(), 30);
  EXPECT_EQ(tenths.size(), 20u);

  // Drawn once: the step stays the same frame after frame.
  auto o = object(0, 0);
  auto a = manager->addAnimation(o, "ticker",
                                 std::vector<std::string>{"-1000", "1000", "10", "30", "right"});
  frame();
  const float step = o->x();
  frame();
  frame();
  EXPECT_FLOAT_EQ(o->x(), 3 * step);
  EXPECT_DOUBLE_EQ(step, static_cast<float>(a->speedX));
}

TEST_F(CodeAnimations, TickerDirections) {
  manager->init();
  struct Case {
    const char* direction;
    float dx, dy;
  } cases[] = {{"top", 0, -1},  {"bottom", 0, 1}, {"left", -1, 0},
               {"right", 1, 0}, {"up", 0, 0},     {"", 0, 0}};
  std::vector<engine::ObjectPtr> objects;
  for (const auto& c : cases) {
    objects.push_back(object(50, 50));
    manager->addAnimation(objects.back(), "ticker",
                          std::vector<std::string>{"0", "100", "10", "0", c.direction});
  }
  frame();
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_FLOAT_EQ(objects[i]->x(), 50 + cases[i].dx) << cases[i].direction;
    EXPECT_FLOAT_EQ(objects[i]->y(), 50 + cases[i].dy) << cases[i].direction;
  }
  // "top" wraps y within the same two bounds.
  auto top = object(7, 1);
  // Starting at 1 with speed 1, y goes to 0, which is still allowed, then -1 turns into 100, then
  // 99.
  manager->addAnimation(top, "ticker", std::vector<std::string>{"0", "100", "10", "0", "top"});
  frame();
  EXPECT_FLOAT_EQ(top->y(), 0);
  frame();
  EXPECT_FLOAT_EQ(top->y(), 100);
  frame();
  EXPECT_FLOAT_EQ(top->y(), 99);
  EXPECT_FLOAT_EQ(top->x(), 7);
}

TEST_F(CodeAnimations, FloatFollowsTheSineFrameByFrame) {
  manager->init();
  auto o = object(200, 300);
  // The puzzle board's clouds.
  auto a = manager->addAnimation(o, "float", std::vector<double>{1, 1, 1, 2});
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(a->xamplitude, 1);
  EXPECT_DOUBLE_EQ(a->yamplitude, 1);
  // The parameters are the amplitude range and then the speed range. As the lower end is left out
  // of a draw, 1 to 2 can only give 2, which is divided by 2 pi and then by 20. Equal amplitude
  // ends give that number itself.
  const double speed = 2 / kTwoPi / 20;
  EXPECT_NEAR(speed, 0.0159, 1e-4);
  EXPECT_DOUBLE_EQ(a->xangleSpeed, speed);
  EXPECT_DOUBLE_EQ(a->yangleSpeed, speed);
  // Start angles are whole numbers 1..360 divided by 2 pi.
  for (double angle : {a->xangle, a->yangle}) {
    const double n = angle * kTwoPi;
    EXPECT_NEAR(n, std::round(n), 1e-9);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 360);
  }
  // A copy of the manager's rule, run alongside it. The order counts: the position uses the
  // current angle, and only then is the angle advanced and checked. A start number of 40 or more
  // is already above 2 pi (40 / 6.283 = 6.37) and so restarts after a single frame.
  double xa = a->xangle, ya = a->yangle;
  for (int i = 0; i < 5; ++i) {
    frame();
    EXPECT_FLOAT_EQ(o->x(), static_cast<float>(200 + std::sin(xa)));
    EXPECT_FLOAT_EQ(o->y(), static_cast<float>(300 + std::sin(ya)));
    xa += speed;
    ya += speed;
    if (xa > kTwoPi) xa = 0;
    if (ya > kTwoPi) ya = 0;
  }
}

TEST_F(CodeAnimations, FloatAngleAboveTwoPiShowsOnceThenRestartsAtZero) {
  manager->init();
  auto o = object(0, 0);
  auto a = manager->addAnimation(o, "float", std::vector<std::string>{"10", "10", "1", "1"});
  // Set by hand to put x above 2 pi and y below it, which shows that the two angles restart
  // independently.
  a->xangle = 40;
  a->yangle = 1;
  frame();
  EXPECT_FLOAT_EQ(o->x(), static_cast<float>(10 * std::sin(40.0)));
  EXPECT_DOUBLE_EQ(a->xangle, 0);
  EXPECT_GT(a->yangle, 1);
  frame();
  EXPECT_FLOAT_EQ(o->x(), 0);
}

TEST_F(CodeAnimations, FloatDrawsSpeedsAndAmplitudesInRange) {
  manager->init();
  for (int i = 0; i < 200; ++i) {
    auto a =
        manager->addAnimation(object(0, 0), "float", std::vector<std::string>{"5", "9", "2", "6"});
    for (double amp : {a->xamplitude, a->yamplitude}) {
      EXPECT_GE(amp, 6);
      EXPECT_LE(amp, 9);
    }
    for (double s : {a->xangleSpeed, a->yangleSpeed}) {
      // Undoes both divisions to get back the drawn whole number, 3 to 6 for the range 2 to 6. The
      // small tolerance below covers rounding in the division.
      const double whole = s * kTwoPi * 20;
      EXPECT_NEAR(whole, std::round(whole), 1e-9);
      EXPECT_GE(whole, 3 - 1e-9);
      EXPECT_LE(whole, 6 + 1e-9);
    }
  }
}

TEST_F(CodeAnimations, ThunderFlashesFiveTimesAndEndsHidden) {
  manager->init();
  auto o = object(0, 0);
  o->setVisible(false);
  auto a = manager->addAnimation(o, "thunder", std::vector<std::string>{"2000"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->numFlashes, 10);
  int flips = 0, shows = 0;
  bool was = false, inBurst = false;
  std::vector<double> starts, ends;
  // Seven seconds hold three complete bursts and end before the fourth would start at 8 s.
  for (int i = 0; i < 30 * 7; ++i) {  // bursts at 2, 4 and 6 s
    frame();
    const double now = engine::runtime().clock().nowMs();
    const bool visible = o->isVisible();
    if (visible != was) {
      ++flips;
      if (visible) ++shows;
    }
    was = visible;
    // A pending flicker timer is the sign of a running burst; it is zero between bursts.
    const bool burst = a->secondaryTimer != 0;
    if (burst && !inBurst) starts.push_back(now);
    if (!burst && inBurst) ends.push_back(now);
    if (!burst) EXPECT_FALSE(visible) << now;  // hidden between bursts
    inBurst = burst;
  }
  EXPECT_EQ(shows, 15);
  EXPECT_EQ(flips, 30);  // 11 flips per burst: the 11th turns the shown flash off
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_NEAR(starts[b], 2000.0 * (b + 1), 1e-6);
    // Each flicker waits 1 to 75 ms, which timers round up to at most three frames.
    EXPECT_LE(ends[b] - starts[b], 11 * 3 * engine::kFrameMs + 1e-6);
    // At least one frame passes per flicker, since timers fire on frames. The upper limit of 33
    // frames is about 1.1 s, so a burst is over before the next is due.
    EXPECT_GE(ends[b] - starts[b], 10 * engine::kFrameMs - 1e-6);
  }
}

TEST_F(CodeAnimations, ThunderOnAVisibleObjectAlsoEndsHidden) {
  manager->init();
  auto o = object(0, 0);
  auto a = manager->addAnimation(o, "thunder", std::vector<double>{3000});
  for (int i = 0; i < 30 * 3; ++i) frame();
  EXPECT_TRUE(o->isVisible());  // untouched until the first burst
  // 45 frames outlast the longest possible burst of 33, and stop at 4.5 s, before the second burst
  // at 6 s.
  for (int i = 0; i < 45; ++i) frame();
  EXPECT_EQ(a->secondaryTimer, 0u);
  EXPECT_EQ(a->currentNumFlashes, 0);
  EXPECT_FALSE(o->isVisible());
}

TEST_F(CodeAnimations, DestroyDuringABurstCancelsThePendingFlicker) {
  manager->init();
  auto o = object(0, 0);
  o->setVisible(false);
  auto a = manager->addAnimation(o, "thunder", std::vector<std::string>{"1000"});
  auto t = object(0, 0);
  manager->addAnimation(t, "ticker", std::vector<std::string>{"0", "100", "10", "", "right"});
  while (a->secondaryTimer == 0) frame();
  frame();
  // Makes sure the burst is still running, otherwise destroy() would have no flicker to cancel and
  // the test would prove nothing.
  ASSERT_NE(a->secondaryTimer, 0u);
  manager->destroy();
  EXPECT_FALSE(manager->pAnimations);
  EXPECT_EQ(engine::runtime().timers().count(), 0u);
  EXPECT_EQ(engine::runtime().frameListeners().count(), 0u);
  // The object may be caught shown or hidden, so its state is recorded and not assumed. The 90
  // frames that follow span three thunder intervals of 1 s.
  const bool visible = o->isVisible();
  const float x = t->x();
  for (int i = 0; i < 90; ++i) frame();
  EXPECT_EQ(o->isVisible(), visible);
  EXPECT_EQ(t->x(), x);
  manager->destroy();  // a second time: nothing
  EXPECT_FALSE(manager->pAnimations);
}

TEST_F(CodeAnimations, RunsStartAndEnd) {
  // Before init nothing moves: there is no registration yet.
  auto early = object(0, 0);
  ASSERT_TRUE(manager->addAnimation(early, "ticker",
                                    std::vector<std::string>{"0", "100", "10", "", "right"}));
  frame();
  EXPECT_EQ(early->x(), 0);

  manager->init();
  // One listener serves the whole manager, however many animations it holds.
  EXPECT_EQ(engine::runtime().frameListeners().count(), 1u);
  manager->init();  // again without destroy: still one registration
  EXPECT_EQ(engine::runtime().frameListeners().count(), 1u);
  manager->destroy();

  lines.clear();
  // After destroy() there is no list to add to, so the call returns null and logs one line, unlike
  // the add before the first init(), which was accepted.
  EXPECT_FALSE(manager->addAnimation(object(0, 0), "float", std::vector<double>{1, 1, 1, 2}));
  ASSERT_EQ(lines.size(), 1u);

  // The manager can be used again after destroy(), provided init() comes first.
  manager->init();
  auto o = object(0, 0);
  manager->addAnimation(o, "ticker", std::vector<std::string>{"0", "100", "10", "", "right"});
  frame();
  EXPECT_EQ(o->x(), 1);
}

TEST_F(CodeAnimations, BadParametersAreRefusedWithOneLine) {
  manager->init();
  struct Case {
    const char* type;
    std::vector<std::string> params;
  } cases[] = {
      {"ticker", {"0", "100"}},
      {"ticker", {"0", "abc", "10", "", "right"}},
      {"thunder", {}},
      {"thunder", {"0"}},
      {"thunder", {"soon"}},
      {"float", {"1"}},
      {"float", {"1", "2", "fast"}},
  };
  for (const auto& c : cases) {
    lines.clear();
    EXPECT_FALSE(manager->addAnimation(object(0, 0), c.type, c.params)) << c.type;
    EXPECT_EQ(lines.size(), 2u) << c.type;  // the reason and the parameters given
  }
  // Refusal happens before anything is stored, and a refused thunder leaves no timer behind.
  EXPECT_TRUE(manager->pAnimations->empty());
  EXPECT_EQ(engine::runtime().timers().count(), 0u);

  // Another kind is kept and never moves.
  auto o = object(4, 4);
  lines.clear();
  // An unknown type is not an error: its parameters are not checked and nothing is logged.
  EXPECT_TRUE(manager->addAnimation(o, "spin", std::vector<std::string>{"1"}));
  frame();
  EXPECT_EQ(o->x(), 4);
  EXPECT_TRUE(lines.empty());
}

TEST_F(CodeAnimations, AGoneObjectIsLeftAlone) {
  manager->init();
  auto o = object(0, 0);
  manager->addAnimation(o, "float", std::vector<double>{1, 1, 1, 2});
  manager->addAnimation(o, "thunder", std::vector<double>{900});
  // Drops the test's own reference. The 60 frames then run the float on each frame and pass the
  // thunder's times at 900 and 1800 ms.
  o.reset();
  for (int i = 0; i < 60; ++i) frame();
  // Entries for a vanished object are skipped, not removed, so the list keeps its size.
  EXPECT_EQ(manager->pAnimations->size(), 2u);
}

}  // namespace
