// The splash on the virtual clock (jingle, crowd 1500 ms later, the choice screen 3500 ms after
// it was shown, no skipping) and the choice screen: frames per stored level, the grid, the
// thumbnail tap, buttons whose screens come later, the music, a missing description file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/splashscreen.h"
#include "engine/display/image.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using fabula::ChoosePuzzle;

// No device is started in these tests, so they run on the 750 x 1334 phone from the base SetUp.
class SplashTest : public menutest::MenuTest {};

TEST_F(SplashTest, JingleCrowdAndChoiceScreenFollowTheClockAndTouchesDoNothing) {
  const double asked = now();
  scenes().gotoScene("splashscreen", engine::SceneOptions{.effect = "fade", .time = 300});
  harness->frame();
  // The splash already counts as the current scene while its fade is still running.
  ASSERT_EQ(scenes().getSceneName("current"), "splashscreen");
  // Past the 300 ms fade, so the tap and the drag meet a splash that is fully shown.
  harness->wait(600);
  harness->tap(480, 666);  // the splash cannot be skipped
  harness->drag(200, 600, 700, 600, 200);
  // Negative means not seen yet. The condition below stores the time of the first frame on which
  // the choice screen is current, and later frames cannot overwrite it.
  double choiceAt = -1;
  ASSERT_TRUE(runUntil(
      [&] {
        if (choiceAt < 0 && scenes().getSceneName("current") == "choosepuzzle") choiceAt = now();
        return choiceAt >= 0;
      },
      6000));
  const auto jingle = playTimes("quillabee"), crowd = playTimes("crowd");
  // These stop the test if a sound is absent or repeated, since the lines below index the first
  // entry.
  ASSERT_EQ(jingle.size(), 1u);
  ASSERT_EQ(crowd.size(), 1u);
  // Shown once the start-up's 300 ms fade has run.
  EXPECT_NEAR(jingle[0], asked + 300, 34);
  // Measured from the jingle and not from the request, so the looser tolerance of the start does
  // not carry over and 1 ms is enough.
  EXPECT_NEAR(crowd[0] - jingle[0], 1500, 1);
  EXPECT_NEAR(choiceAt - jingle[0], 3500, 1);
  EXPECT_EQ(plays("tap"), 0);
  // The removal is checked only once the transition is over, as the old scene may still be on
  // display until then.
  runUntil([&] { return !scenes().isTransitioning(); });
  EXPECT_FALSE(scenes().getScene("splashscreen")) << "the choice screen removed the splash";
}

TEST_F(SplashTest, ThePictureFillsTheDesignCanvasAtTheContentCentre) {
  scenes().gotoScene("splashscreen");
  harness->frame();
  auto splash = scenes().getScene("splashscreen");
  // Two bands continue the sky and the grass behind it; the picture is on top.
  ASSERT_EQ(splash->view->numChildren(), 3u);
  // Children are drawn in order, so index 2 is the topmost of the three.
  auto picture = std::dynamic_pointer_cast<engine::Image>(splash->view->child(2));
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->isEmpty());
  // Centred on (375, 667), a width of 960 reaches 105 beyond each side of the 750 wide screen,
  // while 1332 falls one unit short of the top and bottom edges, where the bands show.
  EXPECT_FLOAT_EQ(picture->width(), 960);
  EXPECT_FLOAT_EQ(picture->height(), 1332);
  EXPECT_FLOAT_EQ(picture->x(), 375);
  EXPECT_FLOAT_EQ(picture->y(), 667);
}

class ChoiceTest : public menutest::MenuTest {
 protected:
  // Goes straight to the choice screen without the splash. The result is null if the scene is not
  // there or is of another type.
  std::shared_ptr<ChoosePuzzle> show() {
    scenes().gotoScene("choosepuzzle");
    harness->frame();
    return std::dynamic_pointer_cast<ChoosePuzzle>(scenes().getScene("choosepuzzle"));
  }
};

TEST_F(ChoiceTest, EachThumbnailIsFramedByItsStoredLevel) {
  const std::map<int, int> stored{{2, 4}, {5, 1}, {9, 5}, {11, 2}, {15, 3}};
  // The levels go into the store before show() builds the screen that reads them. Keys are the
  // puzzle numbers as text.
  for (const auto& [n, l] : stored) fabula::gPuzzlesData->pPuzzles[std::to_string(n)] = l;
  auto screen = show();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->thumbnails().size(), 15u);
  for (int n = 1; n <= 15; ++n) {
    SCOPED_TRACE(n);
    // Puzzle numbers start at 1 and the list at 0.
    const auto& t = screen->thumbnails()[n - 1];
    EXPECT_EQ(t->pId, n);
    auto it = stored.find(n);
    // A puzzle without a stored level gets the plain frame. Puzzle 2 has level 4 stored and so
    // gets framedone4.png, while puzzle 1 gets puzzleframe.png.
    EXPECT_EQ(t->pFrameFile, it == stored.end() ? "resource/choosepuzzle/puzzleframe.png"
                                                : "resource/choosepuzzle/framedone" +
                                                      std::to_string(it->second) + ".png");
    // Stops the test on a different count, because the children are addressed by index below.
    ASSERT_EQ(t->numChildren(), 3u);  // thumbnail, overlay, frame
    for (size_t i = 0; i < 3; ++i)
      EXPECT_FALSE(std::static_pointer_cast<engine::Image>(t->child(i))->isEmpty()) << i;
    EXPECT_FLOAT_EQ(t->child(1)->alpha(), 0.4f);
    EXPECT_FLOAT_EQ(t->child(2)->width(), 214);
  }
  // No console output is expected at all. The streamed lines.front() is evaluated only when the
  // check fails, and then the list has an entry.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(ChoiceTest, TheGridHasFiveRowsOfThreeInTheScrollView) {
  auto screen = show();
  const auto& view = screen->scrollView();
  EXPECT_FLOAT_EQ(view->x(), 122);
  EXPECT_FLOAT_EQ(view->y(), 630);
  EXPECT_FLOAT_EQ(view->width(), 705);
  EXPECT_FLOAT_EQ(view->height(), 639);
  // Within the scroll content the columns are at x 126, 356 and 586, and the rows start at y 140
  // with a step of 295. Index 12 is row 4, column 0, so y = 140 + 4 * 295 = 1320; index 5 is row
  // 1, column 2, which gives (586, 435).
  const auto& t13 = screen->thumbnails()[12];
  EXPECT_EQ(t13->parent(), view->content().get());
  EXPECT_FLOAT_EQ(t13->x(), 126);
  EXPECT_FLOAT_EQ(t13->y(), 1320);
  EXPECT_FLOAT_EQ(screen->thumbnails()[5]->x(), 586);
  EXPECT_FLOAT_EQ(screen->thumbnails()[5]->y(), 435);
}

TEST_F(ChoiceTest, ATappedThumbnailOpensTheLevelPopupForItsPuzzle) {
  show();
  harness->wait(100);
  // The view's corner plus the place in the grid: first column, second row, at (248, 1065). The
  // view covers y from 630 to 1269, so the thumbnail can be reached without scrolling.
  harness->tap(122 + 126, 630 + 140 + 295);  // puzzle 4
  ASSERT_TRUE(
      runUntil([&] { return scenes().getSceneName("overlay") == "chooselevelpopup"; }, 1000));
  auto popup =
      std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(scenes().getScene("chooselevelpopup"));
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->puzzleId(), "4");
  EXPECT_EQ(sink->count("choose_puzzle"), 1);
  // The event is sent with a null parameter pointer, which the sink records separately from an
  // empty set.
  EXPECT_FALSE(sink->last("choose_puzzle")->hasParams);
  EXPECT_EQ(plays("tap"), 1);
}

TEST_F(ChoiceTest, AScrollDragIsNoTap) {
  show();
  // Starts in the first column of the grid and moves 400 upwards, so a release mistaken for a tap
  // would open a popup.
  harness->drag(248, 1200, 248, 800, 300);
  // Leaves time for a wrongly opened popup to appear; checking at once could miss it.
  harness->wait(500);
  EXPECT_TRUE(scenes().getSceneName("overlay").empty());
  EXPECT_EQ(sink->count("choose_puzzle"), 0);
}

TEST_F(ChoiceTest, EveryButtonOpensItsScreenAndTheBackKeyReturnsToAWorkingChoiceScreen) {
  // Exactly one of overlay and screen is set in each row. A null event means that no usage event
  // is checked for that button.
  struct Case {
    float x, y;
    const char* overlay;  // or, when null, the full screen it goes to
    const char* screen;
    const char* event;
  } cases[] = {
      {245, 445, "camerapopup", nullptr, "custom_puzzle_button"},
      {792, 98, "parentalgate", nullptr, nullptr},
      {481.5f, 457, "readbookpopup", nullptr, nullptr},
      {718, 445, nullptr, "shop", "shop_button"},
  };
  show();
  harness->wait(100);
  for (const auto& c : cases) {
    // Sounds add up over the whole loop, so each button is measured against the count just before
    // its tap.
    const int taps = plays("tap");
    harness->tap(c.x, c.y);
    if (c.overlay) {
      EXPECT_TRUE(runUntil([&] { return scenes().getSceneName("overlay") == c.overlay; }, 1000))
          << c.overlay;
    } else {
      EXPECT_TRUE(runUntil([&] { return scenes().getSceneName("current") == c.screen; }, 1000))
          << c.screen;
    }
    EXPECT_EQ(plays("tap"), taps + 1) << (c.overlay ? c.overlay : c.screen);
    if (c.event) {
      // A total of 1 is right although the sink is never cleared in the loop, because each event
      // name belongs to a single row.
      EXPECT_EQ(sink->count(c.event), 1) << c.event;
    }
    // The back key, pressed again while anything still stands (the shop's offline alert first).
    auto home = [&] {
      return scenes().getSceneName("current") == "choosepuzzle" &&
             scenes().getSceneName("overlay").empty() && !scenes().isTransitioning();
    };
    // Stops as soon as the choice screen is free again. The limit of three presses keeps a screen
    // that ignores the key from looping forever.
    for (int presses = 0; presses < 3 && !home(); ++presses) {
      harness->wait(1300);  // a popup's entrance
      harness->key("back");
      runUntil(home, 1000);
    }
    EXPECT_TRUE(home()) << "back from " << (c.overlay ? c.overlay : c.screen) << ": "
                        << scenes().getSceneName("current") << "|"
                        << scenes().getSceneName("overlay");
  }
  // First row, second column. After four trips away and back, the grid must still take a tap.
  harness->tap(122 + 356, 630 + 140);  // puzzle 2 still opens
  EXPECT_TRUE(
      runUntil([&] { return scenes().getSceneName("overlay") == "chooselevelpopup"; }, 1000));
}

TEST_F(ChoiceTest, TheMainMusicStartsOnceAndRunsOn) {
  show();
  harness->wait(100);
  // start() clears the mixer's call list after loading the sounds, so the count covers this test
  // alone.
  EXPECT_EQ(plays("mainmusic"), 1);
  EXPECT_TRUE(mixer->isPlaying(1));
  EXPECT_NEAR(mixer->getVolume(1), 0.3, 1e-9);
  // An empty scene to leave for, so that the return shows the choice screen a second time.
  scenes().registerScene("other", [] { return std::make_shared<engine::Scene>(); });
  scenes().gotoScene("other");
  harness->frame();
  scenes().gotoScene("choosepuzzle");
  harness->wait(100);
  EXPECT_EQ(plays("mainmusic"), 1) << "already playing: not restarted";
}

TEST_F(ChoiceTest, AMissingDescriptionPrintsTheLineAndBuildsNothingMore) {
  // A resource folder like the real one but without the choice screen's description.
  const fs::path copy = fs::path(documents) / "resources";
  const fs::path real = fs::path(FABULA_SOURCE_DIR) / "assets";
  // Real folders are made only along the path to the file to be left out; everything beside that
  // path is linked, so the other resources load as usual. The copy sits in the documents folder,
  // which start() empties on each run.
  fs::create_directories(copy / "resource" / "choosepuzzle");
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "resource") fs::create_symlink(e.path(), copy / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "resource"))
    if (e.path().filename() != "choosepuzzle")
      fs::create_symlink(e.path(), copy / "resource" / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "resource" / "choosepuzzle"))
    if (e.path().filename() != "choosepuzzle.xml")
      fs::create_symlink(e.path(), copy / "resource" / "choosepuzzle" / e.path().filename());
  // Must come before show(), since the description is looked up when the screen is built.
  engine::folders().setResourceDir(copy.string());
  auto screen = show();
  ASSERT_TRUE(screen);
  harness->wait(100);
  EXPECT_TRUE(logged("Error: Scene XML file doesn't exist"));
  EXPECT_TRUE(screen->thumbnails().empty());
  // With no thumbnails there is nothing to open, and the tap must leave the bare screen as it is.
  harness->tap(480, 900);
  EXPECT_EQ(scenes().getSceneName("current"), "choosepuzzle");
}

}  // namespace

namespace {

// Stands in for the parents area: notes the language it was built in.
class FakeParentsArea : public engine::Scene {
 public:
  void create(const engine::SceneParams&) override {
    ++built;
    // Noted during creation, so it tells which language was active when this object was built, not
    // the one active later.
    language = fabula::_->pCurrentLanguage;
  }
  // Shared by all instances because each rebuild makes a new object. It outlives a test, so the
  // test sets it back to 0 first.
  static inline int built = 0;
  std::string language;
};

class LanguageReloadTest : public menutest::MenuTest {};

TEST_F(LanguageReloadTest, TheParentsAreaComesBackFreshlyBuiltInTheNewLanguage) {
  FakeParentsArea::built = 0;
  scenes().registerScene<FakeParentsArea>("parentsarea");
  fabula::gConfig->setLanguage("en");
  // The stored setting and the active language are separate. Both start as English, and later only
  // the setting becomes German, so the final check proves that the reload scene made it active.
  fabula::_->setLanguage("en");
  scenes().gotoScene("parentsarea");
  harness->frame();
  // Holding this pointer keeps the first object alive, so the second cannot be given the same
  // address and the comparison below means what it says.
  auto first = scenes().getScene("parentsarea");
  fabula::gConfig->setLanguage("de");
  scenes().gotoScene("languagereload", engine::SceneOptions{.effect = "fade", .time = 200});
  harness->frame();
  ASSERT_EQ(scenes().getSceneName("current"), "languagereload");
  // Nothing else is called here: the reload scene moves on to the parents area by itself.
  ASSERT_TRUE(runUntil(
      [&] {
        return scenes().getSceneName("current") == "parentsarea" && !scenes().isTransitioning();
      },
      1000));
  auto second = std::dynamic_pointer_cast<FakeParentsArea>(scenes().getScene("parentsarea"));
  ASSERT_TRUE(second);
  EXPECT_NE(second, first) << "built anew";
  EXPECT_EQ(FakeParentsArea::built, 2);
  EXPECT_EQ(second->language, "de");
  EXPECT_EQ(fabula::_->pCurrentLanguage, "de");
}

}  // namespace
