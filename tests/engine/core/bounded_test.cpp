// Range checks of the engine's readers: inside passes silently, anything else (out of
// range, infinite, NaN) is refused or pulled in with one line.
#include "engine/core/bounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

TEST(Bounded, RefusesOrClampsWithOneLine) {
  constexpr engine::NumberRange range{0, 600000};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double value;
    std::optional<double> bounded;
    double clamped;
    size_t lines;  // per call
  } cases[] = {{0, 0, 0, 0},         {500, 500, 500, 0},    {600000, 600000, 600000, 0},
               {-1, {}, 0, 1},       {1e12, {}, 600000, 1}, {71582788000, {}, 600000, 1},
               {inf, {}, 600000, 1}, {-inf, {}, 0, 1},      {nan, {}, 0, 1}};
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(engine::bounded(c.value, range, "script", "wait"), c.bounded) << c.value;
    EXPECT_EQ(engine::clamped(c.value, range, "script", "wait"), c.clamped) << c.value;
    engine::setLogSink({});
    ASSERT_EQ(lines.size(), 2 * c.lines) << c.value;
    if (c.lines)
      EXPECT_NE(lines[0].find("[script] - Warning: wait"), std::string::npos) << lines[0];
  }
}

}  // namespace
