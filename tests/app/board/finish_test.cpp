// The finish popup's single exit and its music and stars, and the star field's limits.
#include <algorithm>

#include "app/scenes/starsgenerator.h"
#include "support.h"

using boardtest::BoardTest;

namespace {

// Opens the finish popup as a modal overlay over the choice screen and steps simulated time to see
// which sounds, stars and callbacks appear at which moment. Results are read from the popup's own
// members, the recorded mixer calls and the analytics sink. A second fixture runs a star field by
// itself for many frames and checks its limits on every one. Tests must go to a scene and run a
// frame before opening the popup, and the waits depend on each other because the clock only moves
// with the harness.
class FinishTest : public BoardTest {
 protected:
  // The popup gets its puzzle and level only through the scene parameters. Two frames pass before
  // the lookup, so the caller still has to check the result for null.
  fabula::PuzzleFinishedPopup* open(const std::string& id, int level) {
    engine::SceneOptions o;
    o.params.set("puzzleId", id);
    o.params.set("level", level);
    o.isModal = true;
    engine::runtime().scenes().showOverlay("puzzlefinishedpopup", o);
    harness->frame();
    harness->frame();
    return finishPopup();
  }
  // Matches by substring, so a caller can name a call with just its first argument; the count
  // covers the whole test, hence comparisons against an earlier count.
  int calls(const std::string& part) const {
    return static_cast<int>(
        std::count_if(mixer->calls().begin(), mixer->calls().end(),
                      [&](const std::string& c) { return c.find(part) != std::string::npos; }));
  }
};

TEST_F(FinishTest, StarsGrowInOneByOneEachWithASparkle) {
  start();
  engine::runtime().scenes().gotoScene("choosepuzzle");
  harness->frame();
  auto* popup = open("4", 3);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->pVictoryStars.size(), 3u);
  // The stars stand 85 units apart: 410, 495 and 580.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(popup->pVictoryStars[i]->image->x(), 410.f + 85 * i);
  EXPECT_EQ(soundCount("crowd"), 1);
  EXPECT_EQ(std::count(sink->names.begin(), sink->names.end(), "finish_puzzle"), 1);
  harness->wait(850);
  EXPECT_EQ(soundCount("sparkle"), 1);
  // About 1550 ms in total, which lets the remaining two stars finish and also passes the 1.5 s
  // start of the music.
  harness->wait(700);
  EXPECT_EQ(soundCount("sparkle"), 3);
  EXPECT_TRUE(popup->pVictoryStars[2]->emitter->isEmitting());
  EXPECT_EQ(soundCount("finishpuzzlemusic"), 1);
}

TEST_F(FinishTest, ExitRunsOnceAndAnEarlyCloseSilencesMusicAndStars) {
  start();
  engine::runtime().scenes().gotoScene("choosepuzzle");
  harness->frame();
  auto* popup = open("4", 2);
  ASSERT_NE(popup, nullptr);
  // Early enough that neither the first sparkle nor the music has come due.
  harness->wait(300);
  int after = 0;
  EXPECT_TRUE(popup->hideFinish([&] { ++after; }));
  // The refused second call must also drop its callback, which the count of one below confirms.
  EXPECT_FALSE(popup->hideFinish([&] { ++after; }));
  EXPECT_TRUE(popup->isHiding());
  harness->wait(3000);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(soundCount("finishpuzzlemusic"), 0) << "closed before the music's 1.5 s";
  EXPECT_EQ(soundCount("sparkle"), 0) << "stars still growing never sparkle";
  EXPECT_FALSE(popup->pVictoryStars[0]->finished);
}

TEST_F(FinishTest, ThePlatformsHideAfterTheButtonsExitDoesNothingMore) {
  start();
  engine::runtime().scenes().gotoScene("choosepuzzle");
  harness->frame();
  auto* popup = open("4", 0);
  ASSERT_NE(popup, nullptr);
  harness->wait(2000);
  ASSERT_EQ(soundCount("finishpuzzlemusic"), 1);
  // Taken after the music has started, so only fades caused by the exit are counted.
  const int fades = calls("fadeOut 1");
  int after = 0;
  popup->hideFinish([&] {
    ++after;
    // Hiding the overlay from inside the exit's callback sends the popup through its hide a second
    // time; that must not fade the music again.
    engine::runtime().scenes().hideOverlay("fade", 300);
  });
  harness->wait(1200);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(calls("fadeOut 1"), fades + 1) << "the music fades once";
  EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "");
}

TEST_F(FinishTest, PhotoPuzzleHasNoStarsNoBookAndRestartMovesLeft) {
  start();
  engine::runtime().scenes().gotoScene("choosepuzzle");
  harness->frame();
  auto* tale = open("4", 0);
  ASSERT_NE(tale, nullptr);
  ASSERT_NE(tale->sceneLayer(), nullptr);
  // Kept as a plain number before the second popup opens, to compare the photo puzzle's button
  // with.
  const float restartX = tale->sceneLayer()->getItemById("restartbutton")->item->pDisplayGroup->x();
  // Level 3 would give a tale three stars, so the empty list shows that the id decides here.
  auto* photo = open("custom", 3);
  ASSERT_NE(photo, nullptr);
  EXPECT_TRUE(photo->pVictoryStars.empty());
  auto layer = photo->sceneLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->getItemById("bookbutton")->item->pDisplayGroup->isVisible());
  EXPECT_FLOAT_EQ(layer->getItemById("restartbutton")->item->pDisplayGroup->x(), restartX - 100);
}

// ---- Star field ----

class StarFieldTest : public BoardTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StarFieldTest, NeverMoreThanElevenAndAlwaysInsideItsBounds) {
  start(750, 1334, {}, GetParam());
  // The last two arguments are edges and not sizes: y runs from 101 to 220, not to 320.
  fabula::StarsGenerator stars(0, 100, 960, 220);
  stars.start();
  EXPECT_EQ(stars.pStars.size(), 5u);
  size_t most = 0;
  for (int f = 0; f < 30 * 40; ++f) {
    harness->frame();
    most = std::max(most, stars.pStars.size());
    ASSERT_LE(stars.pStars.size(), 11u);
    ASSERT_LE(stars.pDisplayGroup->numChildren(), 11u) << "a faded star leaves the screen";
    for (const auto& s : stars.pStars) {
      ASSERT_GE(s->image->x(), 1);
      ASSERT_LE(s->image->x(), 960);
      ASSERT_GE(s->image->y(), 101);
      ASSERT_LE(s->image->y(), 220);
      ASSERT_LE(s->image->alpha(), 1.0f);
    }
  }
  // The peak has to be reached as well, otherwise the limit checked above would prove nothing.
  EXPECT_EQ(most, 11u);
  stars.destroy();
  // Counted after destroy, so a timer that still fires or starts another during the wait would
  // change the number.
  const size_t timers = engine::runtime().timers().count();
  harness->wait(2000);
  EXPECT_EQ(engine::runtime().timers().count(), timers);
  EXPECT_TRUE(stars.pStars.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, StarFieldTest, ::testing::Values(1u, 2u, 99u));

}  // namespace
