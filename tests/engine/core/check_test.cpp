#include "engine/core/check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/logcapture.h"

namespace {

int failures = 0;
// One assertion site, reached as often as a test likes.
void checkPositive(int n) {
  FABULA_ASSERT(n > 0, "counts start at one");
  if (n <= 0) ++failures;
}

}  // namespace

TEST(Assert, AHoldingConditionSaysNothing) {
  LogCapture log;
  checkPositive(3);
  EXPECT_TRUE(log.lines.empty());
}

// Debug and sanitizer builds stop with the reason; release builds print it once and go on.
TEST(Assert, AFailureStopsOrPrintsOnceByBuild) {
  const std::string line = "\\[Assert\\] - check_test.cpp:[0-9]+: n > 0: counts start at one";
  if constexpr (engine::kAssertsStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(checkPositive(0), line);
  } else {
    LogCapture log;
    failures = 0;
    checkPositive(0);
    checkPositive(-1);
    EXPECT_EQ(failures, 2) << "the code after the assertion still runs";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], testing::MatchesRegex(line));
  }
}
