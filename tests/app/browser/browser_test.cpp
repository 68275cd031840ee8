// The scene browser as an overlay over the tale view: which thumbnails it lists and where, the
// strip centred on the scene being read on several screens, a drag and flick by touch, taps on
// thumbnails and on the backdrop, and a missing thumbnail picture.
#include "app/core/booksystem/scenes/browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support.h"

using browsertest::BrowserTest;
using fabula::Browser;
using fabula::StripMotion;

namespace {

// Touch points and contentBounds() are in content units, while the layout numbers here are canvas
// units. Expectations go through this conversion, so they hold on each screen shape.
engine::Point canvas(float x, float y) { return engine::displayConfig().canvasToContent(x, y); }

TEST_F(BrowserTest, ListsBrowsableScenesWithTheThumbnailOfTheirPositionInTheTale) {
  // One entry per scene, and just the value "1" lists a scene: the left-out attribute, "0" and
  // "yes" all hide it. So s1 and s3 remain, and s3 keeps the picture of its place in the tale,
  // page3, although it is the second thumbnail.
  loadBook({"1", "", "1", "0", "yes"});
  auto b = open(std::nullopt);
  ASSERT_TRUE(b);
  const auto& thumbs = b->thumbnails();
  ASSERT_EQ(thumbs.size(), 2u);
  const char* ids[] = {"s1", "s3"};
  const char* files[] = {"/library/chispa/thumbnails/page1.png",
                         "/library/chispa/thumbnails/page3.png"};
  for (size_t i = 0; i < 2; ++i) {
    const auto& image = thumbs[i].displayObject;
    EXPECT_EQ(thumbs[i].id, ids[i]);
    ASSERT_TRUE(image && image->texture()) << ids[i];
    const std::string& path = image->texture()->path();
    EXPECT_TRUE(path.ends_with(files[i])) << path;
    EXPECT_FLOAT_EQ(image->width(), 181);
    EXPECT_FLOAT_EQ(image->height(), 258);
    // Slots are 240 apart and counted over listed scenes, so hiding s2 leaves no gap: s3 stands at
    // 480 + 240 = 720.
    EXPECT_FLOAT_EQ(image->x(), 480 + 240 * i);
  }
  // No scene of the list being read: the first stands under the centre.
  EXPECT_EQ(b->currentNumber(), 1);
  EXPECT_FLOAT_EQ(b->strip()->x(), canvas(0, 0).x);
  // The message after << is evaluated on failure alone, so front() is not reached while the list
  // is empty.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

struct Device {
  int width, height;
};

class BrowserOnDevice : public BrowserTest, public ::testing::WithParamInterface<Device> {
 protected:
  // Replaces the base set-up instead of calling it, because that one would start a 750 x 1334
  // device first.
  void SetUp() override { startOn(GetParam().width, GetParam().height); }
};

TEST_P(BrowserOnDevice, OpensWithTheSceneBeingReadUnderTheCentre) {
  loadBook({"1", "1", "1", "1", "1", "1"});
  auto b = open(4);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->currentNumber(), 4);
  // The fourth slot lies at 480 + 3 * 240 = 1200 in the strip, so the strip must move by -720 to
  // bring it to 480.
  EXPECT_DOUBLE_EQ(b->motion().x, -720);
  EXPECT_FLOAT_EQ(b->strip()->x(), -720 + canvas(0, 0).x);
  const auto& thumbs = b->thumbnails();
  ASSERT_EQ(thumbs.size(), 6u);
  // Under the canvas centre, 400 above it, whatever the screen's shape.
  const engine::Point mid = canvas(480, 666 - 400);
  const engine::Point at = centreOf(thumbs[3].displayObject);
  EXPECT_NEAR(at.x, mid.x, 0.01);
  EXPECT_NEAR(at.y, mid.y, 0.01);
  // Size falls by 0.0006 and opacity by 0.0015 per unit of distance. A neighbour at 240 gives
  // 0.856 and 0.64; index 0 at 720 gives 0.568, and its opacity of -0.08 is held at 0.
  struct Expect {
    size_t index;
    float scale, alpha;
  } expects[] = {{3, 1, 1}, {2, 0.856f, 0.64f}, {4, 0.856f, 0.64f}, {0, 0.568f, 0}};
  for (const auto& e : expects) {
    EXPECT_NEAR(thumbs[e.index].displayObject->xScale(), e.scale, 1e-5) << e.index;
    EXPECT_NEAR(thumbs[e.index].displayObject->yScale(), e.scale, 1e-5) << e.index;
    EXPECT_NEAR(thumbs[e.index].displayObject->alpha(), e.alpha, 1e-5) << e.index;
  }
  // At rest it stays so.
  harness->wait(500);
  EXPECT_DOUBLE_EQ(b->motion().x, -720);
}

INSTANTIATE_TEST_SUITE_P(Screens, BrowserOnDevice,
                         ::testing::Values(Device{1536, 2048}, Device{750, 1334},
                                           Device{1125, 2436}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, hence the plain "x" between the numbers.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(BrowserTest, AFlickByTouchGlidesAndSettlesWithTheNextThumbnailCentred) {
  loadBook({"1", "1", "1", "1", "1", "1"});
  auto b = open(4);
  ASSERT_TRUE(b);
  const engine::Point start = centreOf(b->thumbnails()[3].displayObject);
  auto& input = engine::input();
  input.touch(engine::TouchPhase::Began, start.x, start.y);
  // One move of 20 per frame: the strip measures speed from what each frame sees, so without the
  // frame between moves there would be no steady 20 to glide with. Five moves take it from -720 to
  // -620.
  for (int i = 1; i <= 5; ++i) {
    input.touch(engine::TouchPhase::Moved, start.x + 20 * i, start.y);
    harness->frame();
  }
  EXPECT_DOUBLE_EQ(b->motion().x, -620);
  input.touch(engine::TouchPhase::Ended, start.x + 100, start.y);
  // The speed drops by 2 a frame from 20. These five steps add up to 70 and leave the strip at
  // -550, from where it settles rightwards on the next multiple of 240, which is -480.
  const double glide[] = {18, 16, 14, 12, 10};
  for (double step : glide) {
    const double before = b->motion().x;
    harness->frame();
    EXPECT_DOUBLE_EQ(b->motion().x - before, step);
  }
  EXPECT_TRUE(runUntil([&] { return b->motion().resting(); }, 2000));
  EXPECT_DOUBLE_EQ(b->motion().x, -480);
  EXPECT_FLOAT_EQ(b->strip()->x(), -480 + canvas(0, 0).x);
  EXPECT_FLOAT_EQ(b->thumbnails()[2].displayObject->xScale(), 1);
  // The drag was no tap, and nothing of it reached the tale view below.
  EXPECT_EQ(overlayName(), Browser::kSceneName);
  EXPECT_EQ(taleView()->touches + taleView()->taps, 0);
}

TEST_F(BrowserTest, ATapOnAThumbnailOpensItsSceneAndClosesTheBrowser) {
  // The first case picks another scene and must go through the loading screen. The second picks
  // the scene already being read, so the tale view simply stays.
  struct Case {
    size_t thumbnail;
    const char* sceneId;
    int position;
    const char* screen;
  } cases[] = {{4, "s5", 5, "loading"}, {3, "s4", 4, browsertest::kTaleView}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sceneId);
    // Clears the screens of the previous case, so that its overlay and its touch counts cannot
    // leak into this one.
    scenes().removeAll();
    loadBook({"1", "1", "1", "1", "1", "1"});
    auto b = open(4);
    ASSERT_TRUE(b);
    tapAt(centreOf(b->thumbnails()[c.thumbnail].displayObject));
    // The test gives up its own reference before asking whether the browser is gone.
    b.reset();
    // Closed at once, no fade.
    EXPECT_EQ(overlayName(), "");
    EXPECT_FALSE(scenes().getScene(Browser::kSceneName));
    EXPECT_EQ(fabula::gBookManager->pSceneId.value_or(""), c.sceneId);
    EXPECT_EQ(fabula::gBookManager->pCurrentScene, c.position);
    EXPECT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(currentName(), c.screen);
    // After the first case the loading screen is current and the tale view may no longer exist;
    // taleView() then returns null.
    if (auto* view = taleView()) {
      EXPECT_EQ(view->touches + view->taps, 0);
    }
  }
}

TEST_F(BrowserTest, ATapOnTheBackdropClosesTheBrowserAndResumesMusicAndAmbience) {
  loadBook({"1", "1", "1"});
  auto& sound = *fabula::gSoundManager;
  (*sound.pHandlers)["theme"] = mixer->makeSound("theme", 60000);
  (*sound.pHandlers)["wind"] = mixer->makeSound("wind", 60000);
  sound.playMusic("theme");
  sound.playAmbience("wind");
  // Both channels are paused beforehand and the pause is asserted, otherwise the isPlaying checks
  // at the end would pass without any resume.
  sound.pauseMusic();
  sound.pauseAmbience();
  ASSERT_TRUE(mixer->isPaused(sound.pMusicChannel));
  ASSERT_TRUE(mixer->isPaused(sound.pAmbienceChannel));
  // Baseline taken before the browser opens. The count must rise while it is open and return to
  // exactly this number after it closes.
  const size_t frameWork = engine::runtime().frameListeners().count();

  auto b = open(2);
  ASSERT_TRUE(b);
  EXPECT_GT(engine::runtime().frameListeners().count(), frameWork);
  // Forgets the calls made so far, so a resume found later can only come from the closing tap.
  mixer->clearCalls();
  const auto& dc = engine::displayConfig();
  // A point 40 units in from the bottom left corner of the real screen area, well below the row of
  // thumbnails, so the tap hits the backdrop.
  tapAt({dc.screenOriginX + 40, dc.screenOriginY + dc.actualContentHeight - 40});
  b.reset();
  EXPECT_EQ(overlayName(), "");
  EXPECT_EQ(fabula::gBookManager->pSceneId.value_or(""), "s2");
  EXPECT_EQ(currentName(), browsertest::kTaleView);
  EXPECT_EQ(taleView()->touches + taleView()->taps, 0);
  const auto& calls = mixer->calls();
  for (int channel : {sound.pMusicChannel, sound.pAmbienceChannel}) {
    // The spaces matter for the match at the line's end: " resume 2" does not match a line ending
    // in " resume 12".
    const std::string resume = " resume " + std::to_string(channel);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& l) {
      return l.ends_with(resume);
    })) << channel;
    EXPECT_TRUE(mixer->isPlaying(channel)) << channel;
  }
  // The per-frame step went with the browser.
  EXPECT_EQ(engine::runtime().frameListeners().count(), frameWork);
}

TEST_F(BrowserTest, AMissingThumbnailPictureKeepsItsSlot) {
  loadBook({"1", "1", "1"}, "library/nowhere/");
  auto b = open(1);
  ASSERT_TRUE(b);
  const auto& thumbs = b->thumbnails();
  ASSERT_EQ(thumbs.size(), 3u);
  for (size_t i = 0; i < thumbs.size(); ++i) {
    EXPECT_TRUE(thumbs[i].displayObject->isEmpty());
    EXPECT_FLOAT_EQ(thumbs[i].displayObject->width(), 181);
    EXPECT_FLOAT_EQ(thumbs[i].displayObject->x(), 480 + 240 * i);
    const std::string file = "thumbnails/page" + std::to_string(i + 1) + ".png";
    // Each missing file is reported exactly once, and the total of three below rules out any other
    // message.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.ends_with(file); }),
              1)
        << file;
  }
  EXPECT_EQ(lines.size(), 3u);
  // The empty slot still opens its scene.
  tapAt(centreOf(thumbs[1].displayObject));
  EXPECT_EQ(fabula::gBookManager->pSceneId.value_or(""), "s2");
}

}  // namespace
