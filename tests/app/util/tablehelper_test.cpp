// Shared helpers: colours, the file test, text splitting, random order and the two music
// starters on channel 1.
#include "app/util/tablehelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

using fabula::TableHelper;

namespace {

// Base for every test here that checks log output. The aliases below, such as Hex2Rgb, reuse it
// unchanged but give their tests a suite name of their own.
class Lines : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { engine::setLogSink({}); }
  std::vector<std::string> lines;
};

using Hex2Rgb = Lines;

TEST_F(Hex2Rgb, Colours) {
  // Each pair of digits becomes a channel from 0 to 1 by dividing by 255: "80" is 128, and 128 /
  // 255 is about 0.502. Upper and lower case are equal, and the "#" is optional.
  struct Case {
    const char* text;
    float r, g, b;
  } cases[] = {
      {"000000", 0, 0, 0},
      {"#FFFFFF", 1, 1, 1},
      {"#FF8000", 1, 128 / 255.0f, 0},
      {"ff8000", 1, 128 / 255.0f, 0},
      {"#1a#2B3c", 0x1a / 255.0f, 0x2b / 255.0f, 0x3c / 255.0f},   // every "#" goes
      {"#336699CC", 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f},  // digits past six are not read
  };
  for (const auto& c : cases) {
    auto rgb = fabula::hex2rgb(c.text);
    EXPECT_FLOAT_EQ(rgb.r, c.r) << c.text;
    EXPECT_FLOAT_EQ(rgb.g, c.g) << c.text;
    EXPECT_FLOAT_EQ(rgb.b, c.b) << c.text;
  }
  EXPECT_NEAR(fabula::hex2rgb("#FF8000").g, 0.502f, 0.001f);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Hex2Rgb, NotAColourGivesBlackWithOneLine) {
  // Three-digit colours are not expanded, so "#fff" is refused like the others, and "12345G" fails
  // only at its sixth digit. Black alone could be a real colour; the log line is what tells the
  // two apart.
  for (const char* bad : {"", "#fff", "12345G", "red"}) {
    lines.clear();
    auto rgb = fabula::hex2rgb(bad);
    EXPECT_EQ(rgb.r + rgb.g + rgb.b, 0.0f) << bad;
    EXPECT_EQ(lines.size(), 1u) << bad;
  }
}

using FileExists = Lines;

TEST_F(FileExists, LooksInTheFolder) {
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/tests/app/util/fixtures");
  // The two folders differ so that the same name can be found in one and missed in the other.
  // Calls without a folder look in the resources.
  engine::folders().setDocumentsDir(std::string(FABULA_TEST_OUT) + "/fileexists");
  EXPECT_TRUE(fabula::fileExists("sample.xml"));
  EXPECT_TRUE(fabula::fileExists("es/strings.lan"));
  EXPECT_FALSE(fabula::fileExists("nothing.json"));
  EXPECT_FALSE(fabula::fileExists("es"));  // a folder is not a file
  EXPECT_FALSE(fabula::fileExists("sample.xml", engine::Folder::Documents));
  // An absent file is a normal answer and prints nothing; only the empty name below is reported.
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fabula::fileExists(""));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "fileName is missing");
}

TEST(Explode, CutsAtEveryLiteralDelimiter) {
  using V = std::vector<std::string>;
  // The text is cut from left to right without overlap, so in "b:::c" the first two colons form
  // the delimiter and the third stays in ":c". Empty pieces are kept, which means that n
  // delimiters always give n + 1 pieces.
  struct Case {
    const char* delim;
    const char* text;
    V want;
  } cases[] = {
      {";", "a;b;;c", V{"a", "b", "", "c"}},
      {";", "abc", V{"abc"}},
      {";", "", V{""}},
      {";", ";a;", V{"", "a", ""}},
      {".", "a.b", V{"a", "b"}},  // not a pattern
      {"%s", "x%sy", V{"x", "y"}},
      {"::", "a::b:::c", V{"a", "b", ":c"}},
      {"ab", "ab", V{"", ""}},
  };
  TableHelper th;
  for (const auto& c : cases) EXPECT_EQ(th.explode(c.delim, c.text), c.want) << c.text;
  // An empty delimiter has no place to cut, so the result is no value at all, which callers must
  // tell apart from a list with one piece.
  EXPECT_FALSE(th.explode("", "abc").has_value());
}

TEST(UnsortedTable, IsAPermutationFromTheAppGenerator) {
  TableHelper th;
  EXPECT_TRUE(th.unsortedTable(0).empty());
  EXPECT_EQ(th.unsortedTable(1), std::vector<int>{1});
  // The same seed is set before both draws, since each draw advances the generator.
  engine::seedRandom(7);
  auto first = th.unsortedTable(35);
  engine::seedRandom(7);
  EXPECT_EQ(th.unsortedTable(35), first);  // repeats under the same seed
  auto sorted = first;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, the list must be exactly 1 to 35, which rules out repeats, gaps and a count from zero.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i + 1);
  EXPECT_NE(first, sorted);
}

TEST(UnsortedTable, EveryOrderIsEquallyLikely) {
  TableHelper th;
  engine::seedRandom(12345);
  std::map<std::vector<int>, int> seen;
  // Four numbers have 24 orders, so 24000 draws give 1000 each on average. The standard deviation
  // is about 31, which puts the limits of 150 either way nearly five deviations out, and the fixed
  // seed makes the outcome repeatable.
  const int draws = 24000;
  for (int i = 0; i < draws; ++i) ++seen[th.unsortedTable(4)];
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [order, count] : seen) {
    EXPECT_GT(count, 850);  // 1000 expected; a biased shuffle strays far further
    EXPECT_LT(count, 1150);
  }
}

class Music : public Lines {
 protected:
  // The log sink comes first, and the mixer must be set before the starters run, because they
  // reach it and the sounds through globals. TearDown clears both so that no later test finds
  // them.
  void SetUp() override {
    Lines::SetUp();
    engine::setMixer(mix);
    mix->reserveChannels(1);
    fabula::gSoundHandlers["mainmusic"] = mix->makeSound("mainmusic", 60000);
    fabula::gSoundHandlers["finishpuzzlemusic"] = mix->makeSound("finishpuzzlemusic", 30000);
  }
  void TearDown() override {
    fabula::gSoundHandlers.clear();
    engine::setMixer(nullptr);
    Lines::TearDown();
  }
  // The mixer's clock reads this value, so time stands still until a test changes it.
  double t = 0;
  std::shared_ptr<engine::SimulatedMixer> mix =
      std::make_shared<engine::SimulatedMixer>([this] { return t; });
};

TEST_F(Music, StartsLoopingOnChannelOneAtItsVolume) {
  fabula::playMainMusic();
  EXPECT_TRUE(mix->isPlaying(1));
  EXPECT_DOUBLE_EQ(mix->getVolume(1), 0.3);
  // Ten minutes is ten times the length of the main music, so a sound played once would have ended
  // long ago.
  t = 10 * 60000;  // loops without end
  EXPECT_TRUE(mix->isPlaying(1));
  // The channel has to be freed first, since a starter does nothing while channel 1 is playing.
  mix->stop(1);
  fabula::playFinishPuzzleMusic();
  EXPECT_TRUE(mix->isPlaying(1));
  EXPECT_DOUBLE_EQ(mix->getVolume(1), 0.5);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Music, LeavesWhateverChannelOnePlays) {
  fabula::playFinishPuzzleMusic();
  // The first start has made calls of its own; they are dropped so that an empty list below can
  // only mean that the two further starts did nothing.
  mix->clearCalls();
  fabula::playMainMusic();
  fabula::playFinishPuzzleMusic();
  EXPECT_TRUE(mix->calls().empty());  // nothing restarted, no volume touched
  EXPECT_DOUBLE_EQ(mix->getVolume(1), 0.5);
}

TEST_F(Music, MissingSoundIsOneLine) {
  // With no sound registered, the starter must leave the channel unused and print one line, not
  // fail on the lookup.
  fabula::gSoundHandlers.clear();
  fabula::playMainMusic();
  EXPECT_FALSE(mix->isActive(1));
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
