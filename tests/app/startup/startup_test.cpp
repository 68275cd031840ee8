// The real start-up on the headless device with the shipped assets: the shared state it
// makes, the first scene, the settings file and the "open_app" event; the Android-only
// analytics start; the seeded generator; and a broken identity file stopping it cleanly.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/device.h"

namespace fs = std::filesystem;

namespace {

// Runs the application's start-up from end to end on a headless device with the shipped assets,
// with a documents folder of its own for each test. SetUp prepares the device, the folders and the
// analytics; open then makes the harness, the mixer and the log sink, and has to come before
// startup, because the tests judge it by the mixer's calls and the captured lines. Further
// evidence is the shared state, the current scene and the files in the documents folder. Much of
// this is global to the process, so TearDown shuts the application down and puts the saved
// settings back.
const std::string kAssets = std::string(FABULA_SOURCE_DIR) + "/assets";

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep the settings and events of one test out of another's
    // folder.
    root = std::string(FABULA_TEST_OUT) + "/" + info->test_suite_name() + "." + info->name();
    // A settings file left by an earlier run would end the first-run condition that the language
    // check depends on.
    fs::remove_all(root);
    savedResources = engine::folders().resourceDir();
    savedConfig = engine::displayConfig();
    engine::folders().setResourceDir(kAssets);
    engine::folders().setDocumentsDir(root + "/docs");
    device("Linux", "fr");
    fabula::Analytics::reset();
  }
  void TearDown() override {
    // Comes first, while the harness and the mixer still exist. It also runs after tests that have
    // shut down themselves, so a second call has to work.
    fabula::shutdown();
    harness.reset();
    fabula::Analytics::reset();
    engine::setLogSink({});
    engine::setMixer(nullptr);
    engine::resetRuntime();
    fabula::gYOffset = 0;
    fabula::gStore.clear();
    // displayConfig returns a reference to the shared settings, so the assignment restores them in
    // place.
    engine::displayConfig() = savedConfig;
    engine::folders().setResourceDir(savedResources);
    engine::setDevice(engine::DeviceInfo{});
  }
  // Sets interface and locale language alike. Has to be called before startup, which picks the
  // tale's language and the analytics start by these values.
  void device(const std::string& platform, const std::string& language) {
    engine::DeviceInfo d;
    d.platformName = platform;
    d.model = "Test";
    d.interfaceLanguage = d.localeLanguage = language;
    d.store = "amazon";
    engine::setDevice(d);
  }
  // The headless device, the simulated mixer and captured console lines.
  void open(int w = 1125, int h = 2436) {
    // The default size is 1.5 times the 750 x 1624 content in both directions, so the content
    // fills the device exactly.
    harness = std::make_unique<engine::Harness>(w, h, 1);
    // The time source asks the runtime for its clock at each call instead of keeping a reference,
    // so it does not hold on to a clock from before a reset.
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // A resource folder that is the shipped one except for its identity file.
  void resourcesWithTaleId(const std::optional<std::string>& text) {
    const std::string dir = root + "/res";
    fs::create_directories(dir);
    for (const char* entry : {"resource", "library", "strings.lan"})
      fs::create_symlink(kAssets + "/" + entry, dir + "/" + entry);
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete before startup reads it.
    if (text) std::ofstream(dir + "/taleId.txt", std::ios::binary) << *text;
    engine::folders().setResourceDir(dir);
  }
  // Returns one entry per line of the event file. A file that does not exist gives an empty list,
  // which the broken identity cases rely on.
  std::vector<std::string> eventLines() const {
    std::vector<std::string> out;
    std::ifstream f(root + "/docs/events.jsonl");
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }

  std::unique_ptr<engine::Harness> harness;
  std::shared_ptr<engine::SimulatedMixer> mixer;
  std::vector<std::string> lines;
  std::string root, savedResources;
  engine::DisplayConfig savedConfig;
};

TEST_F(Startup, ReachesTheFirstSceneWithTheSharedStateInPlace) {
  open();
  ASSERT_TRUE(fabula::startup({.seed = 5}));
  // The message is evaluated only if the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(lines.empty()) << lines.front();

  EXPECT_TRUE(engine::isKeptAwake());
  EXPECT_EQ(fabula::gStore, "amazon");
  EXPECT_TRUE(fabula::th);
  // The seven sounds, loaded first and in their order, before the tale's channels.
  const char* keys[] = {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle",
                        "crowd",     "quillabee"};
  // The exact count catches an extra sound, which the loop over the known keys would not notice.
  ASSERT_EQ(fabula::gSoundHandlers.size(), 7u);
  std::vector<std::string> loads;
  for (const auto& c : mixer->calls())
    if (c.find(" load ") != std::string::npos) loads.push_back(c);
  ASSERT_EQ(loads.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    ASSERT_TRUE(fabula::gSoundHandlers[keys[i]]) << keys[i];
    EXPECT_GT(fabula::gSoundHandlers[keys[i]]->durationMs(), 0) << keys[i];
    EXPECT_NE(loads[i].find(std::string("/resource/sound/") + keys[i] + ".mp3"), std::string::npos)
        << loads[i];
  }
  // One channel is reserved before the first sound loads; the four checked next come from the
  // sound manager's own init.
  EXPECT_EQ(mixer->calls().front(), "0 reserve 1");
  EXPECT_EQ(mixer->reservedChannels(), 4);
  EXPECT_DOUBLE_EQ(mixer->getVolume(1), 0.05);
  EXPECT_DOUBLE_EQ(mixer->getVolume(2), 0.1);
  EXPECT_DOUBLE_EQ(mixer->getVolume(3), 1);
  // 750 x 1624 content on this device: the visible area starts at the top.
  EXPECT_FLOAT_EQ(static_cast<float>(fabula::gYOffset), engine::displayConfig().yOffset());

  ASSERT_TRUE(fabula::gConfig);
  EXPECT_EQ(fabula::gConfig->pTaleId, "chispa");
  EXPECT_EQ(fabula::gConfig->getLanguage(), "fr");
  ASSERT_TRUE(fabula::_);
  EXPECT_EQ(fabula::_->pCurrentLanguage, "fr");
  ASSERT_TRUE(fabula::gPuzzlesData);
  ASSERT_TRUE(fabula::gBookManager);
  EXPECT_EQ(fabula::gBookManager->pResourcesPath, "library/chispa/");
  EXPECT_EQ(fabula::gBookManager->pBasePath, engine::Folder::Resource);
  EXPECT_EQ(fabula::gBookManager->pScenes.size(), 15u);
  EXPECT_EQ(fabula::gBookManager->getTitle(), "Chispa et l'étoile perdue");
  ASSERT_TRUE(fabula::gCodeAnimationsManager);
  EXPECT_FALSE(fabula::gCodeAnimationsManager->isRunning());  // started by the screens
  ASSERT_TRUE(fabula::gSoundManager);

  // The first scene fades in over 300 ms, from the next frame's scene change on.
  harness->wait(300);
  EXPECT_TRUE(engine::runtime().scenes().isTransitioning());
  // One frame more than the fade's 300 ms makes up for the frame that the scene change waited.
  harness->wait(engine::kFrameMs);
  EXPECT_EQ(harness->currentScene(), "splashscreen");
  EXPECT_FALSE(engine::runtime().scenes().isTransitioning());

  // The settings file, with the device's language chosen at first run.
  auto options = engine::readFile(root + "/docs/options.cfg");
  ASSERT_TRUE(options);
  EXPECT_NE(options->find("<language>fr</language>"), std::string::npos) << *options;

  // "open_app" in the local sink, with the interface language; no analytics start on Linux.
  auto events = eventLines();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("\"event\":\"open_app\""), std::string::npos) << events[0];
  EXPECT_NE(events[0].find("\"params\":{\"language\":\"fr\"}"), std::string::npos) << events[0];
  EXPECT_EQ(events[0].find("\"key\""), std::string::npos) << events[0];
  EXPECT_FALSE(fabula::Analytics::isStarted());

  // The splash moves on to the puzzle choice screen.
  harness->wait(4000);
  EXPECT_EQ(harness->currentScene(), "choosepuzzle");
}

TEST_F(Startup, AnalyticsStartOnlyOnAndroid) {
  device("Android", "es");
  open();
  ASSERT_TRUE(fabula::startup({.seed = 1}));
  EXPECT_TRUE(fabula::Analytics::isStarted());
  auto events = eventLines();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("\"language\":\"es\""), std::string::npos) << events[0];
  // The same event had no such field on Linux, where analytics were not started.
  EXPECT_NE(events[0].find("\"key\""), std::string::npos) << events[0];
}

TEST_F(Startup, TheGeneratorIsSeededAndTwoDrawsAreDiscarded) {
  open();
  ASSERT_TRUE(fabula::startup({.seed = 42}));
  std::vector<int> after;
  // These draws begin exactly where startup left the generator.
  for (int i = 0; i < 5; ++i) after.push_back(engine::random(1000));
  // Rebuilds the sequence by hand: the same seed, two draws thrown away, then five to compare. One
  // more or one fewer draw during startup would shift the numbers and fail the comparison.
  engine::seedRandom(42);
  engine::random(100);
  engine::random(100);
  std::vector<int> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(engine::random(1000));
  EXPECT_EQ(after, expected);
}

TEST_F(Startup, ABrokenIdentityFileStopsWithOneLine) {
  // A taleId of nullopt means no file. The other cases have a file that falls short: no content,
  // an id with nothing after it, and further lines after an empty id.
  struct Case {
    const char* name;
    std::optional<std::string> taleId;
  } cases[] = {
      {"missing", std::nullopt}, {"empty", ""}, {"one line", "chispa\n"}, {"no id", "\nKEY\nen\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test and so one folder; without this the links of the case before would
    // make resourcesWithTaleId throw.
    fs::remove_all(root);
    resourcesWithTaleId(c.taleId);
    open();
    EXPECT_FALSE(fabula::startup({.seed = 1}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("taleId.txt"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cannot start"), std::string::npos) << lines[0];
    // Gives a scene change that might still be pending the time to happen, so the empty scene name
    // below means something.
    harness->wait(500);
    EXPECT_EQ(harness->currentScene(), "");
    EXPECT_TRUE(eventLines().empty());
    // Start-up has to fail before it writes settings or sends the event, so a broken installation
    // leaves neither behind.
    EXPECT_FALSE(fs::exists(root + "/docs/options.cfg"));
    EXPECT_FALSE(fabula::gBookManager);
    fabula::shutdown();
    engine::setLogSink({});
    // Each case expects exactly one line, so those of the previous case must not be counted again.
    lines.clear();
    harness.reset();
  }
}

TEST_F(Startup, AMissingTaleStillOpensTheApp) {
  // The identity file is complete, but the assets hold no tale of this id. That is logged and
  // leaves an empty scene list, whereas a broken identity file stops the start.
  resourcesWithTaleId("nada\nKEY\nes\nen\n");
  open();
  ASSERT_TRUE(fabula::startup({.seed = 1}));
  EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                        "[Book Manager] - Error: Book file doesn't exist: book.xml") !=
              lines.end());
  EXPECT_TRUE(fabula::gBookManager->pScenes.empty());
  harness->wait(300);
  EXPECT_EQ(harness->currentScene(), "splashscreen");
  EXPECT_EQ(eventLines().size(), 1u);
}

TEST_F(Startup, ShutdownLetsGoOfEverySoundWhileTheMixerIsOpen) {
  open();
  ASSERT_TRUE(fabula::startup({.seed = 1}));
  // Something has to be playing at shutdown, or the channel loop below would prove nothing.
  harness->wait(600);  // the jingle plays
  // This handle outlives the map, so it can show that the sound was unloaded and not only removed.
  auto tap = fabula::gSoundHandlers["tap"];
  fabula::shutdown();
  EXPECT_TRUE(fabula::gSoundHandlers.empty());
  EXPECT_FALSE(tap->isLoaded());
  // Channels count from 1, so kChannels itself is included.
  for (int c = 1; c <= engine::Mixer::kChannels; ++c) EXPECT_FALSE(mixer->isActive(c)) << c;
  EXPECT_FALSE(fabula::gSoundManager);
  EXPECT_FALSE(fabula::gConfig);
  EXPECT_EQ(harness->currentScene(), "");
}

}  // namespace
