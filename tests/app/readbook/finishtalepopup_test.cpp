// The finish-tale popup: "finish_tale" once per showing, the finish music after 1.5 s unless
// a button came first or the last scene's ambience still plays (then the exit fades that),
// and its three ways on: the last tale view again, home, and the tale from the start.
#include "app/scenes/finishtalepopup.h"

#include "support.h"

namespace {

using fabula::FinishTalePopup;

class FinishTalePopupTest : public readbooktest::ReadBookTest {
 protected:
  // The reader goes past the last tale scene, as the book manager sees it.
  void reachTheEnd() {
    fabula::gBookManager->pCurrentScene = static_cast<int>(fabula::gBookManager->pScenes.size());
    ASSERT_TRUE(fabula::gBookManager->gotoNextScene());
    harness->wait(1300);
    popup = std::dynamic_pointer_cast<FinishTalePopup>(scenes().getScene("finishtalepopup"));
    ASSERT_TRUE(popup && popup->sceneLayer());
  }
  void tapButton(const std::string& id) {
    tapOn(popup->sceneLayer()->getItemById(id)->item->pDisplayGroup);
  }
  bool untilSettled() {
    return runUntil([&] { return overlay().empty() && settled(); });
  }

  std::shared_ptr<FinishTalePopup> popup;
};

TEST_F(FinishTalePopupTest, ClosingShowsTheLastViewAgainAndTheNextEndOpensAFreshPopup) {
  reachTheEnd();
  EXPECT_EQ(sink->count("finish_tale"), 1);
  EXPECT_FALSE(sink->last("finish_tale")->hasParams);
  tapButton("closebutton");
  ASSERT_TRUE(untilSettled());
  EXPECT_EQ(current(), "below");
  harness->tap(480, 1200);
  EXPECT_EQ(below()->taps, 1) << "the last tale view takes touches again";
  EXPECT_EQ(sink->count("finish_tale"), 1);

  reachTheEnd();
  EXPECT_FALSE(popup->isHiding());
  EXPECT_EQ(sink->count("finish_tale"), 2) << "once per showing";
  tapButton("readagainbutton");
  ASSERT_TRUE(untilSettled());
  EXPECT_EQ(current(), "loading");
  EXPECT_EQ(sink->count("start_reading"), 1);
}

TEST_F(FinishTalePopupTest, ReadAgainStartsTheTaleFromItsFirstSceneOnceThePanelHasLeft) {
  reachTheEnd();
  tapButton("readagainbutton");
  tapButton("homebutton");  // a second button: only its click
  harness->wait(300);       // the panel is still leaving
  EXPECT_EQ(sink->count("start_reading"), 0);
  ASSERT_TRUE(untilSettled());
  EXPECT_EQ(sink->count("start_reading"), 1);
  EXPECT_EQ(count(" stop 0"), 1) << "all audio stops";
  EXPECT_EQ(current(), "loading");
  auto loading = std::dynamic_pointer_cast<readbooktest::Target>(scenes().getScene("loading"));
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->received.get<fabula::XmlNodePtr>("sceneXML").value_or(nullptr),
            fabula::gBookManager->pScenes.front().XML);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  EXPECT_EQ(plays("tap"), 2);
}

TEST_F(FinishTalePopupTest, HomeGoesToTheChoiceScreen) {
  reachTheEnd();
  tapButton("homebutton");
  ASSERT_TRUE(untilSettled());
  EXPECT_EQ(current(), "choosepuzzle");
  EXPECT_EQ(sink->count("start_reading"), 0);
}

struct MusicCase {
  const char* name;
  bool ambiencePlaying;  // the last scene's ambience still on channel 1
  double buttonAfterMs;  // 0: no button
  int finishMusicPlays;
  int channelOneFades;
};

class FinishTaleMusic : public FinishTalePopupTest,
                        public ::testing::WithParamInterface<MusicCase> {};

TEST_P(FinishTaleMusic, TheFinishMusicWaitsForItsMomentAndTheExitFadesChannelOne) {
  const MusicCase c = GetParam();
  if (c.ambiencePlaying)
    mixer->play(mixer->makeSound("ambience", 5000), engine::PlayOptions{.channel = 1, .loops = -1});
  fabula::gBookManager->pCurrentScene = static_cast<int>(fabula::gBookManager->pScenes.size());
  fabula::gBookManager->gotoNextScene();
  const double asked = now();
  harness->frame();
  popup = std::dynamic_pointer_cast<FinishTalePopup>(scenes().getScene("finishtalepopup"));
  ASSERT_TRUE(popup && popup->sceneLayer());
  if (c.buttonAfterMs > 0) {
    harness->wait(c.buttonAfterMs);
    tapButton("closebutton");
  }
  harness->wait(3000);
  ASSERT_EQ(plays("finishpuzzlemusic"), c.finishMusicPlays);
  if (c.finishMusicPlays) {
    // The popup shows after its 200 ms fade; the music follows 1.5 s later, looped, at half volume.
    EXPECT_NEAR(playTimes("finishpuzzlemusic")[0], asked + 200 + 1500, 70);
    EXPECT_EQ(count(" play 1 finishpuzzlemusic loops=-1"), 1);
    EXPECT_EQ(count(" volume 1 0.5"), 1);
  }
  EXPECT_EQ(count(" fadeOut 1 1500"), c.channelOneFades);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishTaleMusic,
    ::testing::Values(MusicCase{"NoButton", false, 0, 1, 0},
                      MusicCase{"ButtonWithinTheWait", false, 1000, 0, 0},
                      MusicCase{"ButtonAfterTheMusicStarted", false, 2500, 1, 1},
                      MusicCase{"AmbienceKeepsItOutAndFadesOnExit", true, 2500, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
