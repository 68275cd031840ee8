// The strip's movement rules without a screen: size and fade by distance, the finger, the
// glide after a flick, the settling onto the grid and the limits on both sides.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/booksystem/scenes/browsermotion.h"

using fabula::StripMotion;

namespace {

// Steps until the strip rests; every position on the way, the start first.
std::vector<double> run(StripMotion& m, int limit = 300) {
  std::vector<double> xs{m.x};
  for (int i = 0; i < limit && !m.resting(); ++i) {
    m.step();
    xs.push_back(m.x);
  }
  return xs;
}

// The finger moves by these amounts, one a frame, then lifts.
void drag(StripMotion& m, const std::vector<double>& moves, double from = 300) {
  m.began(from);
  for (double d : moves) {
    from += d;
    m.moved(from);
    m.step();
  }
  m.released();
}

TEST(StripMotion, SizeAndFadeFollowTheDistanceFromTheCentre) {
  struct Case {
    double distance, scale, alpha;
  } cases[] = {{0, 1, 1},        {240, 0.856, 0.64}, {-240, 0.856, 0.64}, {666, 0.6004, 0.001},
               {667, 0.5998, 0}, {720, 0.568, 0},    {5000, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(StripMotion::scaleAt(c.distance), c.scale, 1e-9) << c.distance;
    EXPECT_NEAR(StripMotion::alphaAt(c.distance), c.alpha, 1e-9) << c.distance;
  }
  StripMotion m(6);
  m.move(720);  // the 4th under the centre
  EXPECT_DOUBLE_EQ(m.distanceFromCentre(4), 0);
  EXPECT_DOUBLE_EQ(m.distanceFromCentre(3), 240);
  EXPECT_DOUBLE_EQ(m.distanceFromCentre(6), 480);
}

TEST(StripMotion, AFlickGlidesSlowingDownThenSettlesOnTheNextGridPoint) {
  StripMotion m(6);
  m.move(720);
  drag(m, {20, 20, 20, 20, 20});
  EXPECT_DOUBLE_EQ(m.x, -620);
  ASSERT_TRUE(m.currentSpeed);
  EXPECT_DOUBLE_EQ(*m.currentSpeed, 20);
  const auto xs = run(m);
  ASSERT_GT(xs.size(), 6u);
  const double glide[] = {18, 16, 14, 12, 10};
  for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(xs[i + 1] - xs[i], glide[i]) << "frame " << i;
  // Then the settling: rightwards, each step shorter, ending exactly on -480.
  for (size_t i = 6; i < xs.size(); ++i) {
    EXPECT_GT(xs[i], xs[i - 1]) << "frame " << i;
    if (i > 6) {
      EXPECT_LE(xs[i] - xs[i - 1], xs[i - 1] - xs[i - 2] + 1e-9) << "frame " << i;
    }
  }
  EXPECT_DOUBLE_EQ(m.x, -480);
  EXPECT_TRUE(m.resting());
  EXPECT_FALSE(m.snapping);
  EXPECT_FALSE(m.step());
  EXPECT_DOUBLE_EQ(m.x, -480);
}

TEST(StripMotion, AStillFingerLeavesTheStripWhereItIs) {
  StripMotion m(6);
  drag(m, {-30, -7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // ten still frames last
  EXPECT_DOUBLE_EQ(m.x, -37);
  ASSERT_TRUE(m.currentSpeed);
  EXPECT_DOUBLE_EQ(*m.currentSpeed, 0);
  EXPECT_EQ(m.speedHistory.size(), StripMotion::kSpeedHistorySize);
  EXPECT_FALSE(m.step());
  EXPECT_DOUBLE_EQ(m.x, -37);
}

TEST(StripMotion, ALiftWithoutAnyFrameGivesNoSpeed) {
  StripMotion m(6);
  m.began(10);
  m.moved(90);
  m.released();  // no frame counted a movement
  ASSERT_TRUE(m.currentSpeed);
  EXPECT_DOUBLE_EQ(*m.currentSpeed, 0);
  EXPECT_TRUE(m.resting());
}

TEST(StripMotion, DraggedPastTheRightLimitItHoldsThenSettlesBackToZero) {
  StripMotion m(6);
  m.began(300);
  double finger = 300;
  for (int i = 0; i < 6; ++i) {
    m.moved(finger += 30);
    m.step();
    EXPECT_LE(m.x, StripMotion::kRightLimit);
  }
  EXPECT_DOUBLE_EQ(m.x, 100);
  m.released();
  const auto xs = run(m);
  // Held at the limit, then back at 10 a frame to start with.
  ASSERT_GT(xs.size(), 3u);
  EXPECT_DOUBLE_EQ(xs[1], 100);
  EXPECT_DOUBLE_EQ(xs[2], 90);
  EXPECT_DOUBLE_EQ(m.x, 0);
  EXPECT_TRUE(m.resting());
}

TEST(StripMotion, OpenedOnTheLastThumbnailItIsHeldAtTheLeftLimitAndSettlesRight) {
  StripMotion m(6);
  m.move(5 * 240);
  EXPECT_DOUBLE_EQ(m.x, m.leftLimit());
  EXPECT_DOUBLE_EQ(m.leftLimit(), -6 * 240 - 100 + 480);
  ASSERT_TRUE(m.currentSpeed);
  EXPECT_DOUBLE_EQ(*m.currentSpeed, 10);
  EXPECT_FALSE(m.snapping);
  EXPECT_TRUE(m.step());
  EXPECT_DOUBLE_EQ(m.x, m.leftLimit() + 10);
  EXPECT_TRUE(m.snapping);
  run(m);
  EXPECT_DOUBLE_EQ(m.x, -960);
}

// Every settling ends on a grid point inside the limits and stays there.
TEST(StripMotion, SettlingAlwaysComesToRestOnTheGrid) {
  struct Case {
    const char* what;
    int thumbnails;
    double x, speed, rest;
  } cases[] = {
      {"slow drift left goes to the next point left", 6, -500, -5, -720},
      {"slow drift right goes to the next point right", 6, -700, 3, -480},
      {"landing exactly on a point stops there", 6, -250, 10, -240},
      {"a short way at full speed does not overshoot", 6, -252, 10, -240},
      {"a short way left at full speed", 6, -707, -11, -720},
      {"the next point past the right limit: back to 0", 6, 50, 5, 0},
      {"the next point past the left limit: back inside", 6, -1000, -5, -960},
      {"one thumbnail rests at 0 from the right", 1, 5, 5, 0},
      {"one thumbnail rests at 0 from the left", 1, -5, -5, 0},
  };
  for (const auto& c : cases) {
    StripMotion m(c.thumbnails);
    m.x = c.x;
    m.currentSpeed = c.speed;
    const auto xs = run(m);
    EXPECT_TRUE(m.resting()) << c.what;
    EXPECT_DOUBLE_EQ(m.x, c.rest) << c.what;
    for (double x : xs) {
      EXPECT_LE(x, StripMotion::kRightLimit) << c.what;
      EXPECT_GE(x, m.leftLimit()) << c.what;
    }
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(m.step()) << c.what;
  }
}

TEST(StripMotion, OneThumbnailStandsStillUnderTheCentre) {
  StripMotion m(1);
  m.move(0);
  EXPECT_DOUBLE_EQ(m.x, 0);
  EXPECT_FALSE(m.currentSpeed);
  EXPECT_FALSE(m.step());
  EXPECT_DOUBLE_EQ(m.distanceFromCentre(1), 0);
}

TEST(StripMotion, ATouchDuringTheSettlingStopsIt) {
  StripMotion m(6);
  m.x = -500;
  m.currentSpeed = -5;
  m.step();
  m.step();
  ASSERT_TRUE(m.snapping);
  const double held = m.x;
  m.began(200);
  EXPECT_FALSE(m.snapping);
  EXPECT_FALSE(m.step());
  EXPECT_DOUBLE_EQ(m.x, held);
}

}  // namespace
