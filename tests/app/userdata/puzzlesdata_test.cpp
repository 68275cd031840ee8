// Puzzle progress store: first run, saving and restoring, the photo puzzle, the better-level
// rule, damaged files (kept aside, never lost), and what is not a file at all.
#include "app/core/userdata/puzzlesdata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "support/oddfiles.h"

namespace fs = std::filesystem;
using fabula::PuzzlesData;

namespace {

const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/app/userdata/fixtures";

class PuzzlesDataTest : public ::testing::Test {
 protected:
  // Each test works in a folder named after itself. The folder is cleared at the start, not at the
  // end, so files of an earlier run cannot be loaded by mistake and the results of the last run
  // stay on disk.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(FABULA_TEST_OUT) + "/" + info->name();
    fs::remove_all(dir);
    engine::folders().setDocumentsDir(dir);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // The sink captures this fixture, so it has to be taken out before the fixture dies; a later log
  // line would otherwise write into a destroyed vector.
  void TearDown() override { engine::setLogSink({}); }
  std::string file() const { return dir + "/puzzlesdata.json"; }
  // A missing file is read as the text "null", which parses to a JSON null, so a comparison with
  // the expected object fails normally instead of throwing. Malformed content does throw.
  nlohmann::json stored() const {
    return nlohmann::json::parse(engine::readFile(file()).value_or("null"));
  }
  // Directory order is unspecified, so the tests compare the whole list only when one name is
  // expected and otherwise just its size.
  std::vector<std::string> filesInDir() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
  std::string dir;
  std::vector<std::string> lines;
};

TEST_F(PuzzlesDataTest, FirstRunHasNothingFinished) {
  PuzzlesData p;
  p.loadFile();
  for (int i = 1; i <= 15; ++i) {
    EXPECT_FALSE(p.isPuzzleCompleted(i));
    EXPECT_FALSE(p.getPuzzleLevel(i).has_value());
  }
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PuzzlesDataTest, FinishedLevelSurvivesARestart) {
  {
    PuzzlesData p;
    p.loadFile();
    p.completePuzzle(4, 2);
    // The file is read while p still exists, which proves that completePuzzle itself saves and
    // that nothing waits for the destructor.
    EXPECT_EQ(stored(), nlohmann::json({{"4", 2}}));
    // Puzzle numbers and their texts are the same key: "12" is stored here and read back below as
    // 12, while 4 is read back in both forms.
    p.completePuzzle("12", 5);
  }
  PuzzlesData again;
  again.loadFile();
  EXPECT_EQ(again.getPuzzleLevel(4), 2);
  EXPECT_EQ(again.getPuzzleLevel("4"), 2);
  EXPECT_TRUE(again.isPuzzleCompleted("4"));
  EXPECT_EQ(again.getPuzzleLevel(12), 5);
  EXPECT_FALSE(again.isPuzzleCompleted(1));
  EXPECT_EQ(filesInDir(),
            std::vector<std::string>{"puzzlesdata.json"});  // no temporary left behind
}

TEST_F(PuzzlesDataTest, PhotoPuzzleIsNeverStored) {
  PuzzlesData p;
  p.completePuzzle("custom", 3);
  EXPECT_TRUE(p.pPuzzles.empty());
  EXPECT_FALSE(fs::exists(file()));
  // The second half repeats the check with a file already present: its bytes must not change, so
  // "custom" causes no change even beside a real entry.
  p.completePuzzle(1, 1);
  std::string before = engine::readFile(file()).value();
  p.completePuzzle("custom", 5);
  EXPECT_EQ(engine::readFile(file()).value(), before);
  EXPECT_FALSE(p.isBetterLevel("custom", 5));
}

TEST_F(PuzzlesDataTest, OnlyABetterLevelIsWorthStoring) {
  PuzzlesData p;
  p.completePuzzle(6, 3);
  // Puzzle 6 holds level 3, so 2 and the equal 3 are not better and 4 is. Puzzle 7 holds nothing,
  // so even level 1 counts as better.
  struct Case {
    int puzzle, level;
    bool better;
  } cases[] = {{6, 2, false}, {6, 3, false}, {6, 4, true}, {7, 1, true}};
  for (const auto& c : cases)
    EXPECT_EQ(p.isBetterLevel(c.puzzle, c.level), c.better) << c.puzzle << "@" << c.level;
  // The store itself does not compare: what the caller gives is stored.
  p.completePuzzle(6, 1);
  // Level 1 has replaced level 3, so a caller that wants to keep the best result must ask
  // isBetterLevel before it calls completePuzzle.
  EXPECT_EQ(p.getPuzzleLevel(6), 1);
}

TEST_F(PuzzlesDataTest, DamagedFileStartsEmptyAndIsReplacedWhole) {
  // The contents are JSON cut off in the middle, valid JSON that is an array and not an object, an
  // empty file, and bytes that are not JSON. An empty file counts as damaged and gives a line,
  // unlike a missing one, which stays silent.
  for (const char* content : {"{\"3\": 5, \"11\": ", "[1, 2]", "", "\x89PNG"}) {
    lines.clear();
    { std::ofstream(file(), std::ios::binary) << content; }
    PuzzlesData p;
    p.loadFile();
    EXPECT_TRUE(p.pPuzzles.empty()) << content;
    ASSERT_EQ(lines.size(), 1u) << content;
    EXPECT_NE(lines[0].find("puzzlesdata.json"), std::string::npos);
    p.completePuzzle(2, 4);
    EXPECT_EQ(stored(), nlohmann::json({{"2", 4}})) << content;
  }
}

TEST_F(PuzzlesDataTest, LevelsWrittenAsTextsReadTheSame) {
  // copy_file does not create folders, so the target folder must exist first.
  fs::create_directories(dir);
  fs::copy_file(kFixtures + "/texts.json", file());
  PuzzlesData p;
  p.loadFile();
  EXPECT_EQ(p.getPuzzleLevel(3), 5);
  EXPECT_EQ(p.getPuzzleLevel(11), 2);
  EXPECT_EQ(p.getPuzzleLevel(12), 4);
  EXPECT_FALSE(p.isPuzzleCompleted(7));  // "x" is no level
  EXPECT_FALSE(p.isPuzzleCompleted(9));  // nor is 0
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ignored 2 entries"), std::string::npos) << lines[0];
}

// Numbers far outside any level must be refused before they are converted (converting
// 1e300 to an integer is undefined behaviour), and the good entries beside them kept.
TEST_F(PuzzlesDataTest, HugeAndOddNumbersAreNoLevels) {
  // Several of these would turn into believable levels if they were merely converted: 4294967300
  // is 2^32 + 4, which cut to 32 bits gives 4, and 5.000001 cut to an integer gives 5. The range
  // and the fraction must therefore be checked on the original value.
  const char* bad[] = {"1e300",
                       "-1e300",
                       "2E22",
                       "18446744073709551616",
                       "18446744073709551615",
                       "9223372036854775808",
                       "-9223372036854775809",
                       "4294967300",
                       "2.5",
                       "5.000001",
                       "\"99999999999999999999\"",
                       "\"-1\"",
                       "true",
                       "null",
                       "[3]"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    lines.clear();
    fs::create_directories(dir);
    {
      // The bad value stands under two keys, the empty one and "8", which explains the two ignored
      // entries below; "2" is the good neighbour that must survive.
      std::ofstream(file(), std::ios::binary)
          << "{\"\": " << value << ", \"8\": " << value << ", \"2\": 3}";
    }
    PuzzlesData p;
    p.loadFile();
    EXPECT_EQ(p.pPuzzles, (std::map<std::string, int, std::less<>>{{"2", 3}}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ignored 2 entries"), std::string::npos) << lines[0];
  }
}

TEST_F(PuzzlesDataTest, DamagedFileIsKeptAsideBeforeItIsReplaced) {
  // The first text cannot be parsed at all; the second parses, but one of its entries is refused.
  // Both must be kept aside, since saving would lose what was not read.
  const std::string damaged[] = {"{\"3\": 5, \"11\": ", "{\"3\": 5, \"4\": 1e300}"};
  for (const auto& content : damaged) {
    { std::ofstream(file(), std::ios::binary) << content; }
    PuzzlesData p;
    p.loadFile();
    EXPECT_EQ(engine::readFile(file()), content) << "nothing is touched until a save";
    // Clearing after the load leaves only what the save prints, so the one line expected below is
    // the notice about the kept copy.
    lines.clear();
    p.completePuzzle(2, 4);
    EXPECT_EQ(stored()["2"], 4);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(".damaged"), std::string::npos) << lines[0];
    lines.clear();
    p.completePuzzle(6, 1);  // the file is sound now: nothing more is kept
    EXPECT_TRUE(lines.empty());
  }
  // The partly readable file kept its good entry in the new one.
  EXPECT_EQ(stored(), nlohmann::json({{"2", 4}, {"3", 5}, {"6", 1}}));
  // The second copy gets a number in its name and does not overwrite the first. With the store
  // itself that makes the three files counted below.
  EXPECT_EQ(engine::readFile(file() + ".damaged"), damaged[0]);
  EXPECT_EQ(engine::readFile(file() + ".2.damaged"), damaged[1]);
  EXPECT_EQ(filesInDir().size(), 3u);
}

TEST_F(PuzzlesDataTest, WhatIsNotAFileIsLeftAloneAndProgressStaysInMemory) {
  for (OddFile kind : {OddFile::Symlink, OddFile::Fifo, OddFile::Directory}) {
    SCOPED_TRACE(oddFileName(kind));
    fs::remove_all(dir);
    // The folder was just removed, so it is set again before the odd file is made in it.
    engine::folders().setDocumentsDir(dir);
    makeOddFile(file(), kind, "{\"1\": 5}");
    lines.clear();
    PuzzlesData p;
    p.loadFile();
    // Two saves follow the load, yet one line is expected for all three steps: the problem is
    // reported once, not at each save.
    p.completePuzzle(3, 2);
    p.completePuzzle(4, 2);
    EXPECT_EQ(p.getPuzzleLevel(3), 2);
    EXPECT_FALSE(p.isPuzzleCompleted(1)) << "a link is not followed";
    EXPECT_TRUE(isStillOdd(file(), kind, "{\"1\": 5}"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(oddFileName(kind)), std::string::npos) << lines[0];
  }
}

TEST_F(PuzzlesDataTest, TemporariesLeftByAnInterruptedSaveGoAtLoad) {
  fs::create_directories(dir);
  const std::string leftover = dir + "/.puzzlesdata.json.k9Xq2Z";
  { std::ofstream(leftover) << "{\"1\": "; }
  // The leftover was written a moment ago, so its time is set back two hours to make it look like
  // the remains of an old run.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(2));
  PuzzlesData p;
  p.loadFile();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
