// The narration's speed in the settings file: a file from before it reads as normal speed and
// gains the element at the next save, still readable the old way; stored speeds read back,
// anything else reads as normal speed with one line; a speed not offered takes the nearest.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/booksystem/config.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using fabula::Config;

namespace {

// The closing tag must stay the very last bytes, with no line break after it: the tests cut it off
// by its length to add an element before it.
const std::string kOldFile =
    "<?xml version=\"1.0\"?>\n<config>\n  <language>fr</language>\n"
    "  <textlanguage>es</textlanguage>\n  <voicelanguage>en</voicelanguage>\n"
    "  <music>false</music>\n  <voice>true</voice>\n  <text>true</text>\n"
    "  <layout>4</layout>\n  <talemode>autoplay</talemode>\n</config>";

class VoiceSpeedSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::string(FABULA_TEST_OUT) + "/" + info->name();
    // A settings file left by an earlier run would otherwise be read by init() as if this test had
    // stored it.
    fs::remove_all(root);
    fs::create_directories(root + "/res");
    fs::create_directories(root + "/docs");
    std::ofstream(root + "/res/taleId.txt") << "cuento\nKEY\nes\nen\nfr\n";
    // The folders object is shared by the whole process, so the resource folder is remembered here
    // and put back in TearDown.
    savedResources = engine::folders().resourceDir();
    engine::folders().setResourceDir(root + "/res");
    engine::folders().setDocumentsDir(root + "/docs");
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    engine::setLogSink({});
    engine::folders().setResourceDir(savedResources);
  }
  std::string path() const { return root + "/docs/options.cfg"; }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // Config reads it. Binary mode keeps line breaks as they are, which the exact comparisons with
  // stored() need.
  void store(const std::string& text) { std::ofstream(path(), std::ios::binary) << text; }
  std::string stored() const { return engine::readFile(path()).value_or("<none>"); }

  std::string root, savedResources;
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(VoiceSpeedSetting,
       AnOlderFileReadsAsNormalSpeedAndTheNextSaveAddsTheSpeedReadablyTheOldWay) {
  store(kOldFile);
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.getVoiceSpeed(), 1);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(stored(), kOldFile) << "untouched until something changes";

  c.setVoiceSpeed(1.25);
  // The old text without its closing tag, then the new element, then the tag again: the save may
  // change no other byte.
  const std::string expected =
      kOldFile.substr(0, kOldFile.size() - std::string("</config>").size()) +
      "  <voicespeed>1.25</voicespeed>\n</config>";
  EXPECT_EQ(stored(), expected);

  // Read the old way: the elements an older build reads are all there, as they were.
  auto doc = fabula::XMLParser().readFile("options.cfg", engine::Folder::Documents);
  ASSERT_TRUE(doc);
  const fabula::XmlNode* config = doc.document->first("config");
  ASSERT_TRUE(config);
  const std::pair<const char*, const char*> old[] = {
      {"language", "fr"}, {"textlanguage", "es"},  {"voicelanguage", "en"},
      {"music", "false"}, {"voice", "true"},       {"text", "true"},
      {"layout", "4"},    {"talemode", "autoplay"}};
  for (const auto& [name, value] : old) EXPECT_EQ(config->childValue(name), value) << name;

  // A second Config has only the file to go by, so this shows that the speed was stored and not
  // just held in memory.
  Config again("es");
  ASSERT_TRUE(again.init());
  EXPECT_EQ(again.getVoiceSpeed(), 1.25);
  EXPECT_EQ(again.getTaleMode(), "autoplay");
}

TEST_F(VoiceSpeedSetting, StoredSpeedsReadBackAndAnythingElseIsNormalSpeedWithOneLine) {
  const std::string head = kOldFile.substr(0, kOldFile.size() - std::string("</config>").size());
  // These speeds are exact in binary, so they can be compared with plain equality.
  const std::pair<const char*, double> good[] = {
      {"0.75", 0.75}, {"1", 1}, {"1.25", 1.25}, {"1.0", 1}};
  for (const auto& [text, speed] : good) {
    SCOPED_TRACE(text);
    lines.clear();
    store(head + "  <voicespeed>" + text + "</voicespeed>\n</config>");
    Config c("es");
    ASSERT_TRUE(c.init());
    EXPECT_EQ(c.getVoiceSpeed(), speed);
    EXPECT_TRUE(lines.empty());
  }
  // A stored speed is not rounded as setVoiceSpeed() does it: 0.8 in the file gives 1, while 0.8
  // passed to the setter gives 0.75.
  for (const char* text : {"2", "0.8", "fast", "", "-1.25"}) {
    SCOPED_TRACE(text);
    lines.clear();
    fs::remove_all(root + "/docs");
    fs::create_directories(root + "/docs");
    store(head + "  <voicespeed>" + text + "</voicespeed>\n</config>");
    Config c("es");
    ASSERT_TRUE(c.init());
    EXPECT_EQ(c.getVoiceSpeed(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("voicespeed"), std::string::npos) << lines[0];
    // No setter was called, so init() itself has written the normal speed over the bad one.
    EXPECT_NE(stored().find("<voicespeed>1</voicespeed>"), std::string::npos);
    EXPECT_EQ(c.getTaleMode(), "autoplay") << "the rest of the file is kept";
  }
}

TEST_F(VoiceSpeedSetting, ASpeedNotOfferedTakesTheNearestOne) {
  // Nothing is stored here, so init() also has to succeed without a settings file.
  Config c("es");
  ASSERT_TRUE(c.init());
  // 1.1 is 0.1 away from 1 and 0.15 from 1.25, so it becomes 1; 0.1 and 9 lie outside and take the
  // end values. NaN has no nearest speed and gives 1. It comes after 9 on purpose of the check:
  // the speed kept until then is 1.25, so staying at the old value would fail.
  const std::pair<double, double> cases[] = {{0.8, 0.75}, {0.1, 0.75}, {1.1, 1},
                                             {1.2, 1.25}, {9, 1.25},   {NAN, 1}};
  for (const auto& [asked, kept] : cases) {
    c.setVoiceSpeed(asked);
    EXPECT_EQ(c.getVoiceSpeed(), kept) << asked;
  }
}
