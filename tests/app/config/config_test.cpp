// Settings store: the first run, the language choice, restoring older and damaged files
// (kept aside), what is not a file at all, a folder that cannot be written, and the build
// identity file.
#include "app/core/booksystem/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/system/device.h"
#include "support/oddfiles.h"

namespace fs = std::filesystem;
using fabula::Config;

namespace {

// The fixtures lie in the source tree and are only read; whatever a test writes goes under
// FABULA_TEST_OUT instead.
const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/app/config/fixtures";

class ConfigTest : public ::testing::Test {
 protected:
  // The old folder has to go before the documents folder is set: an options.cfg left by an earlier
  // run would be restored, and the first-run tests would no longer see a first run.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name give each test a folder of its own, for example
    // "ConfigTest.FailedWriteKeepsTheValues", so tests do not read each other's settings.
    root = std::string(FABULA_TEST_OUT) + "/" + info->test_suite_name() + "." + info->name();
    fs::remove_all(root);
    engine::folders().setDocumentsDir(root + "/docs");
    useResources(kFixtures + "/tale");
    // The sink receives a view, so the text is copied into a string that outlives the call. It
    // also captures this, which ties it to the life of the fixture.
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // gtest destroys the fixture after the test; a sink left in place would append later log lines
  // to a vector that no longer exists.
  void TearDown() override { engine::setLogSink({}); }

  void useResources(const std::string& dir) { engine::folders().setResourceDir(dir); }
  // A resource folder whose taleId.txt offers exactly these languages.
  void offer(const std::vector<std::string>& langs) {
    std::string dir = root + "/res";
    fs::create_directories(dir);
    // The first two lines are the tale id and the key, and each line after them is one language,
    // so an empty list offers none. The stream is flushed only when offer returns; init must not
    // run before that.
    std::ofstream f(dir + "/taleId.txt", std::ios::binary);
    f << "cuento\nKEY\n";
    for (const auto& l : langs) f << l << "\n";
    useResources(dir);
  }
  std::string optionsPath() const { return root + "/docs/options.cfg"; }
  void writeOptions(const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before a
    // Config reads it. It does not create the folder: docs must exist, or nothing is written.
    std::ofstream(optionsPath(), std::ios::binary) << text;
  }
  std::string readOptions() const { return engine::readFile(optionsPath()).value_or("<none>"); }

  std::string root;
  std::vector<std::string> lines;
};

// Builds the exact text a save must produce. The tests compare whole files, so element order, the
// two-space indent and the missing final newline all count, and a change to the saved format has
// to be made here too. The calls below leave speed at "1".
std::string options(const std::string& lang, const std::string& text, const std::string& voice,
                    bool music, bool voiceOn, bool textOn, int layout, const std::string& mode,
                    const std::string& speed = "1") {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return "<?xml version=\"1.0\"?>\n<config>\n  <language>" + lang +
         "</language>\n  <textlanguage>" + text + "</textlanguage>\n  <voicelanguage>" + voice +
         "</voicelanguage>\n  <music>" + b(music) + "</music>\n  <voice>" + b(voiceOn) +
         "</voice>\n  <text>" + b(textOn) + "</text>\n  <layout>" + std::to_string(layout) +
         "</layout>\n  <talemode>" + mode + "</talemode>\n  <voicespeed>" + speed +
         "</voicespeed>\n</config>";
}

TEST_F(ConfigTest, FirstRunReadsTheBuildAndWritesTheDefaults) {
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.pTaleId, "cuento");
  EXPECT_EQ(c.pAnalyticsKey, "KEY-123");
  EXPECT_EQ(c.pAvailableLanguages, (std::vector<std::string>{"es", "en", "fr"}));
  EXPECT_EQ(readOptions(), options("es", "es", "es", true, true, true, 3, "readit"));
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(ConfigTest, LanguageChoiceAtFirstRun) {
  // As the table pins it, the device language wins if it is offered, otherwise "en". For "ca" with
  // {"en", "fr"}, Spanish is looked for, is not offered, and the result is "en".
  struct Case {
    std::string device;
    std::vector<std::string> offered;
    std::string want;
  } cases[] = {
      {"ca", {"es", "en"}, "es"},
      {"ca", {"en", "fr"}, "en"},
      {"ca", {"ca", "fr"}, "en"},  // "ca" always means Spanish
      {"pt", {"es", "en", "fr"}, "en"},
      {"fr", {"es", "en", "fr"}, "fr"},
      {"de", {"es", "fr"}, "en"},  // "en" even when it is not offered
      {"de", {}, "en"},
  };
  for (const auto& c : cases) {
    // Without this the second case would find the options file the first one wrote and restore its
    // language instead of choosing one.
    fs::remove_all(root);
    engine::folders().setDocumentsDir(root + "/docs");
    offer(c.offered);
    Config cfg(c.device);
    ASSERT_TRUE(cfg.init());
    EXPECT_EQ(cfg.getLanguage(), c.want) << c.device;
    EXPECT_EQ(cfg.getTextLanguage(), c.want) << c.device;
    EXPECT_EQ(cfg.getVoiceLanguage(), c.want) << c.device;
  }
}

TEST_F(ConfigTest, DeviceLanguageIsTheInterfaceLanguageOnlyOnIOS) {
  // The device is shared by the whole process, so a copy is kept here and put back at the end;
  // later tests would otherwise run as a "Linux" device with a German locale.
  const engine::DeviceInfo saved = engine::device();
  engine::DeviceInfo d;
  d.interfaceLanguage = "fr";
  d.localeLanguage = "de";
  d.platformName = "iPhone OS";
  engine::setDevice(d);
  EXPECT_EQ(fabula::deviceLanguage(), "fr");
  d.platformName = "Linux";
  engine::setDevice(d);
  EXPECT_EQ(fabula::deviceLanguage(), "de");
  Config c;  // the platform's language, until init chooses among the offered ones
  EXPECT_EQ(c.getLanguage(), "de");
  ASSERT_TRUE(c.init());
  // The tale fixture offers es, en and fr, so "de" falls back to "en" here.
  EXPECT_EQ(c.getLanguage(), "en");
  engine::setDevice(saved);
}

TEST_F(ConfigTest, OlderFileIsRestoredAndCompletedAtTheNextSave) {
  offer({"es", "en"});  // "fr" is no longer offered but stays the user's choice
  fs::create_directories(root + "/docs");
  fs::copy_file(kFixtures + "/options-old.cfg", optionsPath());
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.getLanguage(), "fr");
  EXPECT_EQ(c.getTextLanguage(), "es");
  EXPECT_EQ(c.getVoiceLanguage(), "en");
  EXPECT_FALSE(c.getMusicOn());
  EXPECT_TRUE(c.getVoiceOn());
  EXPECT_FALSE(c.getTextOn());  // only "true" switches on
  EXPECT_EQ(c.pLayout, 3);
  EXPECT_EQ(c.getTaleMode(), "readit");
  EXPECT_TRUE(lines.empty());
  // Restoring alone must not write. The file stays byte for byte as it was until a setter saves,
  // and that save then writes the full set of elements.
  EXPECT_EQ(readOptions(),
            engine::readFile(kFixtures + "/options-old.cfg").value());  // untouched so far

  c.setTextOn(true);
  EXPECT_EQ(readOptions(), options("fr", "es", "en", false, true, true, 3, "readit"));
}

TEST_F(ConfigTest, EverySetterIsWrittenAtOnceAndRestored) {
  {
    // The inner block ends this Config before the next one starts, so what the second one reports
    // can only come from the file.
    Config c("en");
    ASSERT_TRUE(c.init());
    c.setLanguage("fr");
    c.setTextLanguage("es");
    c.setVoiceLanguage("fr");
    c.setMusicOn(false);
    c.setVoiceOn(false);
    c.setLayout(5);
    c.setTaleMode("autoplay");
    EXPECT_EQ(readOptions(), options("fr", "es", "fr", false, false, true, 5, "autoplay"));
    c.setFileName("other.cfg");  // does not save
    EXPECT_FALSE(fs::exists(root + "/docs/other.cfg"));
  }
  // A different device language on purpose: had the file been ignored, the language would come out
  // as "es" and not "fr".
  Config again("es");
  ASSERT_TRUE(again.init());
  EXPECT_EQ(again.getLanguage(), "fr");
  EXPECT_EQ(again.getVoiceLanguage(), "fr");
  EXPECT_FALSE(again.getMusicOn());
  EXPECT_FALSE(again.getVoiceOn());
  EXPECT_EQ(again.pLayout, 5);
  EXPECT_EQ(again.getTaleMode(), "autoplay");
}

// Two grades of damage. Without a complete config element nothing is taken over, so the "fr" in
// the unclosed file is lost and all defaults apply. Inside a complete one only the bad elements
// fall back: blank languages become the device's "es", and a level of 9, or one too large for an
// int such as 1e300, becomes 3, while the sound neighbours keep their values.
TEST_F(ConfigTest, DamagedFileKeepsWhatIsReadableAndIsRewritten) {
  const std::string head = "<?xml version=\"1.0\"?>\n<config>\n";
  struct Case {
    std::string file;
    std::string want;  // the rewritten file
    std::string mentions;
  } cases[] = {
      {"<config><language>fr</language>", options("es", "es", "es", true, true, true, 3, "readit"),
       "unclosed config"},
      {"", options("es", "es", "es", true, true, true, 3, "readit"), "no config element"},
      {"<settings/>", options("es", "es", "es", true, true, true, 3, "readit"),
       "no config element"},
      {head +
           "<language>fr</language><textlanguage>en</textlanguage><voicelanguage>fr</voicelanguage>"
           "<voice>false</voice><text>false</text></config>",
       options("fr", "en", "fr", true, false, false, 3, "readit"), "music"},
      {head +
           "<language></language><textlanguage>  </textlanguage><voicelanguage>fr</voicelanguage>"
           "<music>false</music><voice>true</voice><text>true</text><layout>4</layout></config>",
       options("es", "es", "fr", false, true, true, 4, "readit"), "language, textlanguage"},
      {head +
           "<language>fr</language><textlanguage>fr</textlanguage><voicelanguage>fr</voicelanguage>"
           "<music>true</music><voice>true</voice><text>true</text><layout>9</layout>"
           "<talemode>fast</talemode></config>",
       options("fr", "fr", "fr", true, true, true, 3, "readit"), "layout, talemode"},
      {head +
           "<language>fr</language><textlanguage>fr</textlanguage><voicelanguage>fr</voicelanguage>"
           "<music>true</music><voice>true</voice><text>true</text><layout>99999999999999999999</"
           "layout>"
           "</config>",
       options("fr", "fr", "fr", true, true, true, 3, "readit"), "layout"},
      {head +
           "<language>fr</language><textlanguage>fr</textlanguage><voicelanguage>fr</voicelanguage>"
           "<music>true</music><voice>true</voice><text>true</text><layout>1e300</layout></config>",
       options("fr", "fr", "fr", true, true, true, 3, "readit"), "layout"},
  };
  for (const auto& c : cases) {
    lines.clear();
    // Clears the rewritten file and the damaged copy put aside by the previous case, so each case
    // starts with its own file alone.
    fs::remove_all(root + "/docs");
    engine::folders().setDocumentsDir(root + "/docs");
    writeOptions(c.file);
    Config cfg("es");
    ASSERT_TRUE(cfg.init()) << c.file;
    EXPECT_EQ(readOptions(), c.want) << c.file;
    // One line per start, however many elements are bad: two faulty languages are named together
    // as "language, textlanguage".
    ASSERT_EQ(lines.size(), 1u) << c.file;
    EXPECT_NE(lines[0].find(c.mentions), std::string::npos) << lines[0];
  }
}

TEST_F(ConfigTest, AHandEditedLevelIsReadAsTheNumberItWrites) {
  // Everything but the level is sound, so a complaint can only be about the level. The voice speed
  // is absent here and is still not reported.
  const std::string head =
      "<?xml version=\"1.0\"?>\n<config>\n<language>es</language><textlanguage>es</textlanguage>"
      "<voicelanguage>es</voicelanguage><music>true</music><voice>true</voice><text>true</text>";
  // Blanks around the number are ignored and "1.0" counts as 1. "1.5" is not whole and "0" lies
  // below the lowest level, so both give the default 3 and one log line.
  struct Case {
    std::string layout;
    int want;
    bool complaint;
  } cases[] = {
      {" 2 ", 2, false}, {"1.0", 1, false}, {"\t5\n", 5, false}, {"1.5", 3, true}, {"0", 3, true}};
  for (const auto& c : cases) {
    lines.clear();
    fs::remove_all(root + "/docs");
    engine::folders().setDocumentsDir(root + "/docs");
    writeOptions(head + "<layout>" + c.layout + "</layout><talemode>readit</talemode></config>");
    Config cfg("es");
    ASSERT_TRUE(cfg.init()) << c.layout;
    EXPECT_EQ(cfg.pLayout, c.want) << "\"" << c.layout << "\"";
    EXPECT_EQ(lines.size(), c.complaint ? 1u : 0u) << "\"" << c.layout << "\"";
  }
}

TEST_F(ConfigTest, MissingOrShortTaleIdStopsWithOneLine) {
  for (const char* dir : {"none", "short"}) {
    lines.clear();
    useResources(kFixtures + "/" + dir);
    Config c("es");
    EXPECT_FALSE(c.init()) << dir;
    ASSERT_EQ(lines.size(), 1u) << dir;
    EXPECT_NE(lines[0].find("taleId.txt"), std::string::npos) << lines[0];
    // init has to fail before it saves anything; otherwise a broken installation would leave
    // default settings behind.
    EXPECT_FALSE(fs::exists(optionsPath())) << dir;
  }
}

// A carriage return kept at the line end would make the id "cuento\r", and "es" would not match
// "es\r", so the language would wrongly become "en".
TEST_F(ConfigTest, WindowsLineEndsGiveCleanCodes) {
  useResources(kFixtures + "/crlf");
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.pTaleId, "cuento");
  EXPECT_EQ(c.pAnalyticsKey, "KEY-123");
  EXPECT_EQ(c.pAvailableLanguages, (std::vector<std::string>{"es", "en"}));
  EXPECT_EQ(c.getLanguage(), "es");
}

TEST_F(ConfigTest, FailedWriteKeepsTheValues) {
  Config c("es");
  ASSERT_TRUE(c.init());
  lines.clear();
  // The folder in this name does not exist, so the file cannot be created and each save fails.
  c.setFileName("missing-folder/options.cfg");
  c.setMusicOn(false);
  EXPECT_FALSE(c.getMusicOn());
  // The count is taken before save() is called directly, so it covers the setter alone: the value
  // changes in memory and the failure is logged once.
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FALSE(c.save());
}

TEST_F(ConfigTest, DamagedFileIsKeptAsideWhenTheDefaultsAreWritten) {
  const std::string damaged = "<config><language>fr</language>";
  fs::create_directories(root + "/docs");
  writeOptions(damaged);
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_EQ(readOptions(), options("es", "es", "es", true, true, true, 3, "readit"));
  // Compares the optional itself with the text: if no copy was kept, the check fails without an
  // exception. The copy must hold the damaged bytes unchanged.
  EXPECT_EQ(engine::readFile(optionsPath() + ".damaged"), damaged);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(optionsPath() + ".damaged"), std::string::npos) << lines[0];

  // Sound again: the next start keeps nothing more.
  lines.clear();
  // This start reads the rewritten file, which must pass as sound, so nothing is logged and no
  // second copy appears.
  Config again("es");
  ASSERT_TRUE(again.init());
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(optionsPath() + ".2.damaged"));
}

TEST_F(ConfigTest, WhatIsNotAFileIsLeftAloneAndTheSettingsStayInMemory) {
  // Language, switches, level and mode all differ from the defaults, so reading through the link
  // would show up at once as "fr" instead of "es".
  const std::string stored = options("fr", "fr", "fr", false, false, false, 5, "autoplay");
  for (OddFile kind : {OddFile::Symlink, OddFile::Fifo, OddFile::Directory}) {
    SCOPED_TRACE(oddFileName(kind));
    fs::remove_all(root + "/docs");
    engine::folders().setDocumentsDir(root + "/docs");
    makeOddFile(optionsPath(), kind, stored);
    lines.clear();
    Config c("es");
    ASSERT_TRUE(c.init());  // returns: a FIFO is not waited on
    EXPECT_EQ(c.getLanguage(), "es") << "a link is not followed";
    c.setMusicOn(false);
    c.setLayout(2);
    EXPECT_FALSE(c.getMusicOn());
    EXPECT_EQ(c.pLayout, 2);
    // Renaming a new file over the path would replace a link or FIFO, so this check follows the
    // two setters, each of which would normally save.
    EXPECT_TRUE(isStillOdd(optionsPath(), kind, stored));
    // One line covers the start and both changes together, and it names the kind of thing found.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(oddFileName(kind)), std::string::npos) << lines[0];
  }
}

// A slider dragged over a documents folder that cannot take the file: one line, not one a step.
TEST_F(ConfigTest, AFolderThatCannotBeWrittenGivesOneLineForManyChanges) {
  Config c("es");
  ASSERT_TRUE(c.init());
  fs::remove_all(root + "/docs");
  // Fifteen changes, each unable to save. The last value, 3, must still be held in memory.
  for (int layout : {1, 2, 3, 4, 5, 4, 3, 2, 1, 2, 3, 4, 5, 4, 3}) c.setLayout(layout);
  EXPECT_EQ(c.pLayout, 3);
  EXPECT_EQ(lines.size(), 1u);
  fs::create_directories(root + "/docs");
  // The store must not give up after a failure: once the folder is back, the next change writes
  // the complete file without a restart.
  c.setLayout(4);
  EXPECT_EQ(readOptions(), options("es", "es", "es", true, true, true, 4, "readit"));
}

TEST_F(ConfigTest, TemporariesLeftByAnInterruptedSaveGoAtStart) {
  fs::create_directories(root + "/docs");
  const std::string leftover = root + "/docs/.options.cfg.Qw3rty";
  std::ofstream(leftover) << "<?xml";
  // Backdated by two hours so that it cannot pass for a save still in progress; what happens to a
  // fresh temporary is not covered here. The stream above is already closed, so no late flush
  // resets the time.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(2));
  Config c("es");
  ASSERT_TRUE(c.init());
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
