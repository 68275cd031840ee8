// Moving through the tale: starting to read, opening a scene by id, next and previous, the
// end of the tale, and the loading scene every move passes through.
#include <gtest/gtest.h>

#include "support.h"

using taletest::TaleTest;

namespace {

// Exercises the book manager's moves through a tale and the scenes they lead to. A move updates
// the scene number and id at once, while the view follows over later frames by way of the loading
// scene; so some checks come right after the call and others run frames until the tale view is
// there. loadScenes makes a book with the ids s1 to sn, which lets number and id be checked
// against each other. gotoNextScene and gotoPreviousScene return true when there is no further
// scene that way.
class Navigation : public TaleTest {
 protected:
  void SetUp() override {
    TaleTest::SetUp();
    // Something to show at the end of the tale.
    scenes().registerScene("finishtalepopup", [] { return std::make_shared<engine::Scene>(); });
  }
  void loadScenes(int n) {
    std::string all;
    for (int k = 1; k <= n; ++k) all += scene("s" + std::to_string(k));
    loadBook(all);
  }
};

TEST_F(Navigation, StartReadingSendsTheModesStopsAudioAndOpensSceneOneThroughLoading) {
  loadScenes(3);
  fabula::gConfig->setTaleMode("autoplay");
  fabula::gConfig->setTextLanguage("es");
  fabula::gConfig->setVoiceLanguage("en");
  // Starts away from the first scene, so that the 1 expected below is the work of startReading.
  fabula::gBookManager->gotoScene("s3");
  ASSERT_TRUE(untilTaleView());
  // With the log empty, its first entry shows that startReading stops audio before it does
  // anything else with the mixer.
  mixer->clearCalls();

  fabula::gBookManager->startReading();
  const auto* e = sink->last("start_reading");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->params, (fabula::EventParams{{"tale_mode", "autoplay"},
                                            {"text_language", "es"},
                                            {"voice_language", "en"},
                                            {"language_mode", "different_languages"}}));
  ASSERT_FALSE(mixer->calls().empty());
  EXPECT_NE(mixer->calls().front().find("stop"), std::string::npos) << mixer->calls().front();
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  EXPECT_EQ(fabula::gBookManager->pSceneId, "s1");
  // The old tale view is still current when the wait begins, so bookscene counts only after the
  // loading scene has been seen.
  bool sawLoading = false;
  ASSERT_TRUE(runUntil([&] {
    sawLoading = sawLoading || current() == "loading";
    return sawLoading && current() == "bookscene" && !scenes().isTransitioning();
  }));

  // Text and voice are now both "es", which switches the reported language mode.
  fabula::gConfig->setVoiceLanguage("es");
  fabula::gBookManager->startReading();
  EXPECT_EQ(sink->last("start_reading")->params.at("language_mode"), "same_languages");
}

TEST_F(Navigation, NextAndPreviousCountFromTheSceneOpenedById) {
  loadScenes(9);
  auto& book = *fabula::gBookManager;
  book.gotoScene("s7");
  EXPECT_EQ(book.pCurrentScene, 7);
  EXPECT_FALSE(book.gotoNextScene());
  EXPECT_EQ(book.pCurrentScene, 8);
  EXPECT_EQ(book.pSceneId, "s8");
  EXPECT_FALSE(book.gotoPreviousScene());
  EXPECT_FALSE(book.gotoPreviousScene());
  EXPECT_EQ(book.pCurrentScene, 6);

  book.gotoScene("s1");
  // There is nothing before the first scene, so the position stays as it is.
  EXPECT_TRUE(book.gotoPreviousScene());
  EXPECT_EQ(book.pCurrentScene, 1);

  lines.clear();
  // An unknown id changes neither number nor id, so later moves still count from the last valid
  // scene.
  book.gotoScene("nowhere");
  EXPECT_TRUE(logged("[Book Manager] - Error: Scene not found: nowhere"));
  EXPECT_EQ(book.pCurrentScene, 1);
  EXPECT_EQ(book.pSceneId, "s1");
}

TEST_F(Navigation, PastTheLastSceneTheFinishPopupStandsModallyOverTheView) {
  loadScenes(1);
  fabula::gBookManager->startReading();
  ASSERT_TRUE(untilTaleView());
  EXPECT_TRUE(fabula::gBookManager->gotoNextScene());
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  ASSERT_TRUE(runUntil([&] { return overlay() == "finishtalepopup"; }));
  // The popup is an overlay, so the tale view remains the current scene beneath it.
  EXPECT_EQ(current(), "bookscene");
}

TEST_F(Navigation, EveryMoveBuildsAFreshViewAndFreesTheOneLeft) {
  loadScenes(2);
  fabula::gBookManager->startReading();
  ASSERT_TRUE(untilTaleView());
  // A weak pointer, because a shared one would itself keep the old view alive and make the check
  // for expiry fail.
  std::weak_ptr<engine::Scene> first = scenes().getScene("bookscene");
  fabula::gBookManager->gotoNextScene();
  // The old view may already be freed or may only have been replaced under its name; either ends
  // the wait.
  ASSERT_TRUE(
      runUntil([&] { return !first.lock() || first.lock() != scenes().getScene("bookscene"); }));
  ASSERT_TRUE(untilTaleView());
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(fabula::gBookManager->pSceneId, "s2");
}

TEST_F(Navigation, AnUnknownViewKindIsShownAsTheTaleViewWithOneLine) {
  loadBook(
      "<scene id=\"odd\" type=\"nosuchview\"><pages><page id=\"p\" bound1=\"0\" "
      "bound2=\"960\"/></pages>"
      "<layers><layer id=\"l\"/></layers></scene>");
  fabula::gBookManager->startReading();
  ASSERT_TRUE(untilTaleView());
  // Only the unknown kind's name is looked for, so the wording of the line may change.
  EXPECT_NE(
      std::find_if(lines.begin(), lines.end(),
                   [](const std::string& l) { return l.find("nosuchview") != std::string::npos; }),
      lines.end());
  // And the back key still leads home.
  harness->key("back");
  EXPECT_TRUE(runUntil([&] { return current() == "choosepuzzle" && !scenes().isTransitioning(); }));
}

}  // namespace
