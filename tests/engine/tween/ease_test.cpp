// Ease curves at known points: ends, overshoots, rings and bounce heights.
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using engine::Ease;
namespace ease = engine::ease;

// Checks the ease curves in two ways: at single points whose values can be worked out by hand, and
// by sampling the whole range for peaks, dips and crossings. The table of names and functions
// drives the tests of the common end points and of the lookup by name. Curves are functions from
// progress to a value that may leave the range 0 to 1, so the bounds differ by family.
struct Named {
  const char* name;
  Ease fn;
};

const std::vector<Named>& descriptionCurves() {
  static const std::vector<Named> v = {
      {"easeIn", ease::inQuad},
      {"easeOut", ease::outQuad},
      {"easeInOut", ease::inOutQuad},
      {"easeOutIn", ease::outInQuad},
      {"easeInBack", ease::inBack},
      {"easeOutBack", ease::outBack},
      {"easeInOutBack", ease::inOutBack},
      {"easeOutInBack", ease::outInBack},
      {"easeInElastic", ease::inElastic},
      {"easeOutElastic", ease::outElastic},
      {"easeInOutElastic", ease::inOutElastic},
      {"easeOutInElastic", ease::outInElastic},
      {"easeInBounce", ease::inBounce},
      {"easeOutBounce", ease::outBounce},
      {"easeInOutBounce", ease::inOutBounce},
      {"easeOutInBounce", ease::outInBounce},
  };
  return v;
}

// Samples 1001 points, both ends included, so a narrow crest can be missed by a little; callers
// compare with a tolerance or a bound.
double peak(Ease f) {
  double m = -1e9;
  for (int i = 0; i <= 1000; ++i) m = std::max(m, f(i / 1000.0));
  return m;
}
double trough(Ease f) {
  double m = 1e9;
  for (int i = 0; i <= 1000; ++i) m = std::min(m, f(i / 1000.0));
  return m;
}

TEST(Ease, EveryNamedCurveStartsAtZeroEndsAtOneAndPassesHalfwayMidway) {
  for (const auto& c : descriptionCurves()) {
    EXPECT_NEAR(c.fn(0), 0, 1e-9) << c.name;
    EXPECT_NEAR(c.fn(1), 1, 1e-9) << c.name;
    const std::string n = c.name;
    // Two-part curves join their halves at 0.5, so only these must pass through the middle;
    // easeIn, for instance, is at 0.25 there.
    if (n.find("InOut") != std::string::npos || n.find("OutIn") != std::string::npos)
      EXPECT_NEAR(c.fn(0.5), 0.5, 1e-9) << c.name;
  }
}

TEST(Ease, NamesSelectTheirCurvesAndUnknownNamesFallBackToLinear) {
  for (const auto& c : descriptionCurves()) {
    auto found = engine::findEase(c.name);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(*found, c.fn) << c.name;
  }
  // Matching is exact, including case: "easeout" is not "easeOut". findEase reports the miss,
  // while easeByName hides it behind linear.
  for (const char* bad : {"", "easeout", "EaseIn", "bounce", "easeInOutQuint"}) {
    EXPECT_FALSE(engine::findEase(bad)) << bad;
    EXPECT_EQ(engine::easeByName(bad), ease::linear) << bad;
  }
  EXPECT_EQ(engine::easeByName("easeOutExpo"), ease::outExpo);
}

TEST(Ease, QuadValues) {
  EXPECT_DOUBLE_EQ(ease::inQuad(0.5), 0.25);
  EXPECT_DOUBLE_EQ(ease::outQuad(0.5), 0.75);
  // Each half is a quad curve at half scale: 2 × 0.25² = 0.125, and 1 − 2 × 0.25² = 0.875.
  EXPECT_DOUBLE_EQ(ease::inOutQuad(0.25), 0.125);
  EXPECT_DOUBLE_EQ(ease::inOutQuad(0.75), 0.875);
  // The order is swapped: outQuad(0.5) / 2 = 0.375, then 0.5 + inQuad(0.5) / 2 = 0.625.
  EXPECT_DOUBLE_EQ(ease::outInQuad(0.25), 0.375);
  EXPECT_DOUBLE_EQ(ease::outInQuad(0.75), 0.625);
}

TEST(Ease, BackOvershootsByTenPercent) {
  // s = 1.70158 is the constant that gives a 10 % overshoot.
  EXPECT_NEAR(peak(ease::outBack), 1.1, 0.001);
  EXPECT_NEAR(trough(ease::inBack), -0.1, 0.001);
  EXPECT_GT(peak(ease::inOutBack), 1.05);
  EXPECT_LT(trough(ease::inOutBack), -0.05);
}

TEST(Ease, ElasticRingsAroundTheTarget) {
  // First crest of the out curve: t = 0.15, height 1 + 2^-1.5.
  EXPECT_NEAR(ease::outElastic(0.15), 1.353553, 1e-6);
  // The in curve is the out curve turned round: 1 − outElastic(0.15) = 1 − 1.353553.
  EXPECT_NEAR(ease::inElastic(0.85), -0.353553, 1e-6);
  int crossings = 0;
  double prev = ease::outElastic(0.001) - 1;
  // Counts sign changes of the distance to 1. The loop stops before t = 1, where the distance is 0
  // and has no side.
  for (int i = 2; i < 1000; ++i) {
    double d = ease::outElastic(i / 1000.0) - 1;
    if ((d > 0) != (prev > 0)) ++crossings;
    prev = d;
  }
  EXPECT_GE(crossings, 5);
}

TEST(Ease, SoftElasticOvershootsLessAndSettlesSooner) {
  const double soft = peak(ease::outElasticSoft), plain = peak(ease::outElastic);
  EXPECT_GT(soft, 1.05);
  EXPECT_LT(soft, plain - 0.1);
  EXPECT_NEAR(ease::outElasticSoft(0.7), 1, 0.01);
  EXPECT_DOUBLE_EQ(ease::outElasticSoft(1), 1);
}

TEST(Ease, BounceHeights) {
  EXPECT_DOUBLE_EQ(ease::outBounce(1 / 2.75), 1);  // first landing
  EXPECT_DOUBLE_EQ(ease::outBounce(0.5), 0.765625);
  EXPECT_DOUBLE_EQ(ease::outBounce(2.25 / 2.75), 0.9375);  // top of the second bounce
  // Mirrored from the out curve: 1 − 0.765625 = 0.234375. The next value is half of that, since
  // inOutBounce(0.25) is inBounce(0.5) at half scale.
  EXPECT_DOUBLE_EQ(ease::inBounce(0.5), 0.234375);
  EXPECT_DOUBLE_EQ(ease::inOutBounce(0.25), 0.1171875);
  EXPECT_LE(peak(ease::outBounce), 1.0);
  EXPECT_GE(trough(ease::inBounce), 0.0);
}

TEST(Ease, ExpoOut) {
  // 1 − 2^−5 = 0.96875. At the ends the bare power would miss by 2^−10, so the exact 1 and 0 below
  // need their own handling.
  EXPECT_DOUBLE_EQ(ease::outExpo(0.5), 0.96875);
  EXPECT_DOUBLE_EQ(ease::outExpo(1), 1);
  EXPECT_DOUBLE_EQ(ease::inExpo(0), 0);
}

}  // namespace
