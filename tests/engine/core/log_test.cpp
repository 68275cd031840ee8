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

// Found by fuzzing the emitter descriptions: a texture name holding a line break was echoed
// as two console lines. Breaks inside a message are written as a backslash and n or r.
TEST(Log, LineBreaksInsideAMessageKeepItOneLine) {
  std::vector<std::string> seen;
  engine::setLogSink([&](std::string_view l) { seen.emplace_back(l); });
  engine::log("cannot load a\nb.png\r");
  engine::log("plain");
  engine::setLogSink({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "cannot load a\\nb.png\\r");
  EXPECT_EQ(seen[1], "plain");
}

TEST(Log, PrintableTurnsControlBytesIntoEscapes) {
  EXPECT_EQ(engine::printable("http://a\nb\x7f\tc"), "http://a\\x0ab\\x7f\\x09c");
  EXPECT_EQ(engine::printable("Ünïcode stays"), "Ünïcode stays");
}
