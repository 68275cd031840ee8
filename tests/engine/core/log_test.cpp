#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Log, SinkReceivesEveryLineUntilRemoved) {
  std::vector<std::string> seen;
  engine::setLogSink([&](std::string_view l) { seen.emplace_back(l); });
  engine::log("first");
  engine::log("second");
  engine::setLogSink({});
  engine::log("third");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "first");
  EXPECT_EQ(seen[1], "second");
}
