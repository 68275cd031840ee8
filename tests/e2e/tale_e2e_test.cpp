// The picture book end to end on the headless device with the real tale: the cover, the
// reading options, a whole tale read to the end in "autoplay" with the text in English and
// the voice in French, "readit" with swipes and a drag of the text, "readbymyself" with no
// narration, the scene browser, and the end of the tale with its two ways on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

class TaleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    out = e2e::freshTestFolder();
    documents = out + "/documents";
  }
  void TearDown() override {
    app.reset();
    kept.restore();
  }

  std::string current() { return app->scenes().getSceneName("current"); }
  std::string overlay() { return app->scenes().getSceneName("overlay"); }
  bool settled() { return !app->scenes().isTransitioning() && !app->scenes().hasPending(); }
  int scene() { return fabula::gBookManager->pCurrentScene; }

  // Start-up to the choice screen, the cover tapped, the reading options on screen.
  void toTheReadingOptions(int w = 750, int h = 1334) {
    app = std::make_unique<App>(w, h, documents, out, std::string(FABULA_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(app->started);
    ASSERT_TRUE(app->runUntil([&] { return current() == "choosepuzzle" && settled(); }, 8000));
    ASSERT_TRUE(app->tapNamed("cover"));
    ASSERT_TRUE(app->runUntil([&] { return overlay() == "readbookpopup" && settled(); }, 2000));
    app->harness->wait(1300);  // the panel's entrance
  }
  // Rows of the language lists lie 40 apart below their button.
  void chooseLanguages(int textRow, int voiceRow) {
    app->tapNamed("textbutton");
    app->harness->wait(100);
    app->tapNamed("textbutton", 0, 50 + 40.0f * (textRow - 1));
    app->harness->wait(300);
    app->tapNamed("voicebutton");
    app->harness->wait(100);
    app->tapNamed("voicebutton", 0, 49 + 40.0f * (voiceRow - 1));
    app->harness->wait(300);
  }
  // Taps a mode button and waits for tale scene 1 on screen.
  void startIn(const std::string& mode) {
    ASSERT_TRUE(app->tapNamed(mode));
    ASSERT_TRUE(
        app->runUntil([&] { return current() == "bookscene" && scene() == 1 && settled(); }, 4000));
  }
  bool narrated(const std::string& voice, int k) const {
    const std::string file = "sound/" + voice + "/scene" + std::to_string(k) + ".mp3";
    for (const auto& c : app->mixer->calls())
      if (c.find(" play ") != std::string::npos && c.find(file) != std::string::npos) return true;
    return false;
  }
  int narrations() const {
    int n = 0;
    for (const auto& c : app->mixer->calls())
      n += c.find(" play ") != std::string::npos && c.find("/scene") != std::string::npos &&
           c.find(".mp3") != std::string::npos;
    return n;
  }

  std::unique_ptr<App> app;
  std::string out, documents;
  e2e::KeptFolders kept;
};

TEST_F(TaleEndToEnd, AutoplayReadsTheWholeTaleWithAFrenchVoiceUnderEnglishText) {
  toTheReadingOptions();
  if (HasFatalFailure()) return;
  chooseLanguages(2, 3);  // text: English, voice: Français
  EXPECT_EQ(fabula::gConfig->getTextLanguage(), "en");
  EXPECT_EQ(fabula::gConfig->getVoiceLanguage(), "fr");
  app->shot("01_reading_options");
  startIn("autoplay");
  if (HasFatalFailure()) return;
  EXPECT_EQ(app->sink->last("start_reading")->at("tale_mode"), "autoplay");
  EXPECT_EQ(app->sink->last("start_reading")->at("language_mode"), "different_languages");

  // Every scene entered through the loading scene, in order, each exactly once.
  std::vector<int> entered{1};
  bool throughLoading = true, sawLoading = false;
  std::string last = current();
  ASSERT_TRUE(app->runUntil(
      [&] {
        const std::string now = current();
        if (now != last) {
          if (now == "loading") sawLoading = true;
          if (now == "bookscene") {
            throughLoading = throughLoading && sawLoading;
            sawLoading = false;
            entered.push_back(scene());
          }
          last = now;
        }
        if (entered.size() == 2 && now == "bookscene" && settled() &&
            !fs::exists(out + "/02_scene2.png"))
          app->shot("02_scene2");
        return overlay() == "finishtalepopup";
      },
      15 * 60000));
  std::vector<int> expected;
  for (int k = 1; k <= 15; ++k) expected.push_back(k);
  EXPECT_EQ(entered, expected);
  EXPECT_TRUE(throughLoading);
  for (int k = 1; k <= 15; ++k) EXPECT_TRUE(narrated("fr", k)) << k;
  EXPECT_EQ(narrations(), 15);
  EXPECT_EQ(current(), "bookscene");
  EXPECT_EQ(scene(), 15);
  app->harness->wait(1500);
  app->shot("03_finish_tale");
  EXPECT_EQ(app->sink->count("finish_tale"), 1);

  // "Read again" starts at scene 1; from there "home" is one more end of the tale away.
  app->tapNamed("readagainbutton");
  ASSERT_TRUE(
      app->runUntil([&] { return current() == "bookscene" && scene() == 1 && settled(); }, 4000));
  EXPECT_EQ(app->sink->count("start_reading"), 2);
  fabula::gBookManager->gotoScene("scene15");
  ASSERT_TRUE(app->runUntil([&] { return overlay() == "finishtalepopup" && settled(); }, 90000));
  app->harness->wait(1500);
  app->tapNamed("homebutton");
  EXPECT_TRUE(app->runUntil(
      [&] { return current() == "choosepuzzle" && overlay().empty() && settled(); }, 4000));
}

TEST_F(TaleEndToEnd, ReadItToMeSwipesAcrossScenesAndTheTextGlidesBackAfterADrag) {
  toTheReadingOptions();
  if (HasFatalFailure()) return;
  startIn("readittome");
  if (HasFatalFailure()) return;
  EXPECT_EQ(fabula::gConfig->getTaleMode(), "readit");
  app->harness->wait(3000);
  app->shot("01_scene1_readit");
  // "readit" never moves on by itself.
  app->harness->wait(40000);
  EXPECT_EQ(scene(), 1);

  app->harness->drag(800, 600, 200, 620, 300);
  ASSERT_TRUE(
      app->runUntil([&] { return scene() == 2 && current() == "bookscene" && settled(); }, 4000));
  app->harness->drag(200, 600, 800, 620, 300);
  ASSERT_TRUE(
      app->runUntil([&] { return scene() == 1 && current() == "bookscene" && settled(); }, 4000));
  EXPECT_TRUE(narrated("es", 1) || narrated("en", 1));

  // A drag of the text down and back to where the narration is.
  app->harness->wait(5000);
  app->shot("02_text_before_drag");
  app->harness->drag(480, 1130, 480, 1260, 400);
  app->shot("03_text_dragged");
  app->harness->wait(600);
  app->shot("04_text_glided_back");
  EXPECT_EQ(scene(), 1);
}

TEST_F(TaleEndToEnd, ReadByMyselfPlaysNoNarration) {
  toTheReadingOptions();
  if (HasFatalFailure()) return;
  startIn("readbymyself");
  if (HasFatalFailure()) return;
  app->harness->wait(30000);
  EXPECT_EQ(scene(), 1);
  app->harness->drag(800, 600, 200, 620, 300);
  ASSERT_TRUE(
      app->runUntil([&] { return scene() == 2 && current() == "bookscene" && settled(); }, 4000));
  app->harness->wait(2000);
  EXPECT_EQ(narrations(), 0);
  app->shot("01_readbymyself");
}

TEST_F(TaleEndToEnd, TheSceneBrowserOpensTheSceneTapped) {
  toTheReadingOptions();
  if (HasFatalFailure()) return;
  startIn("readittome");
  if (HasFatalFailure()) return;
  app->tapNamed("browsebutton");
  ASSERT_TRUE(app->runUntil([&] { return overlay() == "browser" && settled(); }, 2000));
  app->shot("01_browser");
  // A flick to the left, then the strip settles on the grid.
  app->harness->drag(700, 266, 200, 266, 250);  // starts on the second thumbnail
  app->harness->wait(3000);
  app->shot("02_browser_settled");
  // The thumbnail under the centre is the one to open.
  app->harness->tap(480, 266);
  ASSERT_TRUE(app->runUntil(
      [&] { return overlay().empty() && current() == "bookscene" && settled(); }, 4000));
  EXPECT_GT(scene(), 1);
}

}  // namespace

// Every tale scene as the app draws it, on a phone, a tablet and a tall phone, with the text
// on and the narration well under way: the pictures for looking at (and for the contact sheet
// in docs/, made by tools/docs/tale_contact_sheet.sh from these files).
TEST_F(TaleEndToEnd, EveryTaleSceneIsDrawnOnThreeScreenShapes) {
  for (auto [w, h] : {std::pair{750, 1334}, std::pair{1536, 2048}, std::pair{1125, 2436}}) {
    toTheReadingOptions(w, h);
    if (HasFatalFailure()) return;
    startIn("readittome");
    if (HasFatalFailure()) return;
    const std::string device = std::to_string(w) + "x" + std::to_string(h);
    const int scenes = static_cast<int>(fabula::gBookManager->pScenes.size());
    for (int k = 1; k <= scenes; ++k) {
      fabula::gBookManager->gotoScene(fabula::gBookManager->pScenes[k - 1].id);
      ASSERT_TRUE(app->runUntil(
          [&] { return scene() == k && current() == "bookscene" && settled(); }, 4000));
      app->harness->wait(6000);
      char name[64];
      std::snprintf(name, sizeof name, "%s_scene%02d", device.c_str(), k);
      app->shot(name);
    }
    app.reset();
  }
}
