// Tweens on the frame clock: values along the way, exact ends, order, cancelling and
// objects that leave the tree.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using engine::Clock;
using engine::TweenOptions;
using engine::TweenProps;
using engine::Tweens;

// Runs tweens on a virtual clock, where a frame is a thirtieth of a second, so three frames make
// 100 ms. The helper frame advances the clock first and then steps the tweens, and the expected
// positions follow from that time. Tests build options with opts or named; the latter appends a
// name to done on completion, so done shows which tweens finished and in what order. The clock is
// declared before the tweens because they are built from it.
struct TweenTest : ::testing::Test {
  Clock clock{Clock::Mode::Virtual};
  Tweens tweens{clock};
  engine::GroupPtr stage = engine::Group::create();
  engine::GroupPtr obj = engine::Group::create();
  std::vector<std::string> done;

  void SetUp() override { stage->insert(obj); }
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advanceFrame();
      tweens.step();
    }
  }
  static TweenOptions opts(double time, double delay = 0) {
    TweenOptions o;
    o.time = time;
    o.delay = delay;
    return o;
  }
  TweenOptions named(std::string n, double time, std::string tag = {}) {
    TweenOptions o = opts(time);
    o.tag = std::move(tag);
    // The name is copied into the callback, which runs long after this call has returned.
    o.onComplete = [this, n] { done.push_back(n); };
    return o;
  }
};

TweenProps toX(double x) {
  TweenProps p;
  p.x = x;
  return p;
}

TEST_F(TweenTest, MovesAlongTheCurveAndLandsExactlyBeforeTheCompletion) {
  TweenProps p;
  p.x = 100;
  p.alpha = 0.3;
  TweenOptions o = opts(100);
  float xAtEnd = -1, alphaAtEnd = -1;
  o.onComplete = [&] {
    xAtEnd = obj->x();
    alphaAtEnd = obj->alpha();
  };
  tweens.to(obj, p, o);
  frame();
  // One frame is 33.3 of 100 ms: x is a third of the way to 100, and alpha has gone a third of the
  // way from 1 down to 0.3.
  EXPECT_NEAR(obj->x(), 33.33, 0.01);
  EXPECT_NEAR(obj->alpha(), 1 - 0.7 / 3, 0.001);
  frame(2);
  // The callback stored these values, so exact equality shows that the target was written before
  // onComplete ran.
  EXPECT_EQ(xAtEnd, 100.f);
  EXPECT_EQ(alphaAtEnd, 0.3f);
  EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, FinalValueIsTheTargetEvenWhenTheCurveMissesIt) {
  TweenOptions o = opts(100);
  // Following the curve to its end would leave y at 7 − 6.9 × 0.9 = 0.79 instead of 0.1.
  o.ease = [](double t) { return t * 0.9; };  // never reaches 1
  obj->setY(7);
  TweenProps p;
  p.y = 0.1;
  tweens.to(obj, p, o);
  frame(3);
  EXPECT_EQ(obj->y(), 0.1f);
}

TEST_F(TweenTest, OvershootingCurveGoesPastTheTargetMidway) {
  TweenOptions o = opts(300);
  o.ease = engine::ease::outBack;
  tweens.to(obj, toX(100), o);
  float most = 0;
  // Nine frames cover the full 300 ms, so the last position is the final one while the maximum
  // comes from the way there.
  for (int i = 0; i < 9; ++i) {
    frame();
    most = std::max(most, obj->x());
  }
  EXPECT_GT(most, 105.f);
  EXPECT_EQ(obj->x(), 100.f);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayEnds) {
  tweens.to(obj, toX(100), opts(100, 100));
  frame(2);  // still waiting
  EXPECT_EQ(obj->x(), 0.f);
  obj->setX(50);  // moved by someone else during the delay
  frame(2);       // t = 133: a third into the tween, from 50
  EXPECT_NEAR(obj->x(), 50 + 50.0 / 3, 0.01);
}

TEST_F(TweenTest, ZeroTimeCompletesOnTheNextStepAndChainedTweensWaitAStep) {
  // A completion that starts the next tween (a glow loop) must not loop within one step.
  std::function<void()> again;
  int laps = 0;
  // Each completion queues another tween of zero length. If new tweens ran in the same step, this
  // would never return; waiting a step gives one lap per frame.
  again = [&] {
    ++laps;
    TweenOptions o = opts(0);
    o.onComplete = again;
    tweens.to(obj, toX(laps), o);
  };
  TweenOptions o = opts(0);
  o.onComplete = again;
  tweens.to(obj, toX(0), o);
  // Creating a tween of zero length does not complete it inside the call to to.
  EXPECT_EQ(laps, 0);
  frame();
  EXPECT_EQ(laps, 1);
  frame(3);
  EXPECT_EQ(laps, 4);
  // One more tween is always queued after the last lap, and its callback uses this test's locals.
  tweens.cancelAll();
}

TEST_F(TweenTest, TweensRunInCreationOrderWithinAFrame) {
  tweens.to(obj, toX(10), named("first", 0));
  tweens.to(obj, toX(20), named("second", 0));
  frame();
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(obj->x(), 20.f);  // the later tween wrote last
}

TEST_F(TweenTest, RemovedOrDroppedObjectStopsItsTweensSilently) {
  auto other = engine::Group::create();
  stage->insert(other);
  tweens.to(obj, toX(100), named("removed", 100));
  tweens.to(other, toX(100), named("dropped", 100));
  // A tween on the stage itself is the control: it must finish although the two beside it are
  // stopped.
  auto kept = tweens.to(stage, toX(5), named("kept", 100));
  frame();
  // Remembers where the object stood after one frame; the tween must not write to it again after
  // the removal.
  const float x = obj->x();
  obj->removeSelf();
  other->removeSelf();
  other.reset();  // nothing holds it any more
  frame(5);
  EXPECT_EQ(done, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(obj->x(), x);
  EXPECT_FALSE(tweens.isActive(kept));
  EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, RemovingAGroupStopsTheTweensOfItsWholeSubtree) {
  auto inner = engine::Group::create();
  auto leaf = engine::Group::create();
  obj->insert(inner);
  inner->insert(leaf);
  // The test keeps holding leaf, so its tween cannot end because the object is gone. It has to end
  // because an ancestor was removed.
  tweens.to(leaf, {.alpha = 0.5}, {.time = 100, .onComplete = [&] { done.push_back("leaf"); }});
  frame();
  obj->removeSelf();
  frame(4);
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, CancelByHandleTagAndObject) {
  auto other = engine::Group::create();
  stage->insert(other);
  auto h = tweens.to(obj, toX(1), named("byHandle", 100));
  tweens.to(obj, toX(2), named("tagA1", 100, "a"));
  tweens.to(other, toX(3), named("tagA2", 100, "a"));
  tweens.to(other, toX(4), named("byObject", 100, "b"));
  tweens.to(stage, toX(5), named("survivor", 100, "b"));
  EXPECT_TRUE(tweens.cancel(h));
  // A handle works once; cancelling a tween that is already gone returns false.
  EXPECT_FALSE(tweens.cancel(h));
  EXPECT_EQ(tweens.cancelTag("a"), 2);
  EXPECT_EQ(tweens.cancelTag(""), 0);
  // Only byObject is counted: tagA2 was also on this object but went with its tag. The survivor
  // shares tag "b" and shows that cancelling by object ignores tags.
  EXPECT_EQ(tweens.cancelAll(other), 1);
  frame(4);
  EXPECT_EQ(done, (std::vector<std::string>{"survivor"}));
}

TEST_F(TweenTest, CancellingAnotherFromACompletionInTheSameFrame) {
  engine::TweenHandle victim = 0;
  TweenOptions o = opts(0);
  o.onComplete = [&] {
    done.push_back("killer");
    tweens.cancel(victim);
  };
  tweens.to(obj, toX(1), o);
  // Both tweens are due in the same step, and the killer runs first because it was created first.
  // The callback holds victim by reference, so it sees the handle assigned here.
  victim = tweens.to(obj, toX(2), named("victim", 0));
  frame(2);
  EXPECT_EQ(done, (std::vector<std::string>{"killer"}));
  // A victim that still ran once would have written 2.
  EXPECT_EQ(obj->x(), 1.f);
}

TEST_F(TweenTest, FromStartsAtTheGivenValuesAndEndsWhereTheObjectWas) {
  obj->setPosition(10, 20);
  TweenProps p;
  p.x = 110;
  tweens.from(obj, p, opts(100, 100));
  EXPECT_EQ(obj->x(), 110.f);  // at the start values at once, also through the delay
  // Three frames use up exactly the 100 ms delay, so the tween has made no progress yet. The next
  // frame goes a third of the way from 110 back to 10.
  frame(3);
  EXPECT_EQ(obj->x(), 110.f);
  frame();
  EXPECT_NEAR(obj->x(), 110 - 100.0 / 3, 0.01);
  EXPECT_EQ(obj->y(), 20.f);
  frame(2);
  EXPECT_EQ(obj->x(), 10.f);
}

TEST_F(TweenTest, FreeChannelTweenWithoutAnObject) {
  std::vector<double> seen;
  TweenProps p;
  p.from = 0;
  p.to = 300;
  p.set = [&](double v) { seen.push_back(v); };
  tweens.to(nullptr, p, opts(100));
  // The setter is called at 100, 200 and 300; the fourth frame comes after the end and adds no
  // call.
  frame(4);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 100, 1e-6);
  EXPECT_EQ(seen.back(), 300);
}

TEST_F(TweenTest, FreeChannelReadsItsStartWhenTheDelayEnds) {
  double scroll = 0;
  TweenProps p;
  p.to = 90;
  p.get = [&] { return scroll; };
  p.set = [&](double v) { scroll = v; };
  auto owner = std::make_shared<int>(0);
  TweenOptions o = opts(100, 50);
  // The options do not keep the owner alive: o still exists when owner is reset below, and the
  // tween ends all the same.
  o.owner = owner;
  tweens.to(nullptr, p, o);
  // Changed during the 50 ms delay, so the start is 60, not 0. At 100 ms half of the tween is
  // done: 60 + 30 / 2 = 75.
  scroll = 60;
  frame(3);  // t = 100: half way from 60
  EXPECT_NEAR(scroll, 75, 1e-6);
  owner.reset();  // its scroll view is gone
  frame();
  EXPECT_NEAR(scroll, 75, 1e-6);
  EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, PauseHoldsAndResumeContinues) {
  // One unit per millisecond, so x reads directly as the time the tween has run.
  auto h = tweens.to(obj, toX(90), named("p", 90, "t"));
  frame();  // 33.3 ms
  EXPECT_TRUE(tweens.pause(h));
  // These ten frames must not count, or the 90 ms tween would be over on resuming.
  frame(10);
  EXPECT_NEAR(obj->x(), 33.33, 0.01);
  EXPECT_EQ(tweens.resumeTag("t"), 1);
  frame();
  EXPECT_NEAR(obj->x(), 66.67, 0.01);
  // Running time reaches 100 ms, past the 90 ms length, so the tween completes.
  frame();
  EXPECT_EQ(done.size(), 1u);
}

}  // namespace
