// The app's random numbers: range, seeding and bad bounds.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

TEST(Random, SameSeedSameSequence) {
  engine::seedRandom(42);
  std::vector<int> a, b;
  for (int i = 0; i < 20; ++i) a.push_back(engine::random(1000));
  engine::seedRandom(42);
  for (int i = 0; i < 20; ++i) b.push_back(engine::random(1000));
  EXPECT_EQ(a, b);
  // Whole sequences of twenty draws are compared, so a single number that two seeds happen to
  // share does not fail the test.
  engine::seedRandom(43);
  std::vector<int> c;
  for (int i = 0; i < 20; ++i) c.push_back(engine::random(1000));
  EXPECT_NE(a, c);
}

TEST(Random, CoversOneToNAndNothingElse) {
  engine::seedRandom(7);
  std::set<int> seen;
  // The fixed seed makes the run repeatable, and 2000 draws leave an evenly spread generator
  // practically no chance of missing one of six values.
  for (int i = 0; i < 2000; ++i) {
    int v = engine::random(6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(engine::random(1), 1);
  std::set<int> range;
  // Both bounds belong to the range, so 5 and 3 give 3, 4 and 5.
  for (int i = 0; i < 500; ++i) range.insert(engine::randomRange(5, 3));  // either order
  EXPECT_EQ(range, (std::set<int>{3, 4, 5}));
}

TEST(Random, BoundBelowOneGivesOneAndSaysSo) {
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(engine::random(0), 1);
  EXPECT_EQ(engine::random(-5), 1);
  engine::setLogSink({});
  // Each bad call reports itself once.
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
