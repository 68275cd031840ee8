// A child's whole puzzle, end to end on the headless device with the real assets and the real
// start-up: splash, choice screen, level popup, board, every piece dragged home, the finish
// popup, the stored progress and, after a restart, the frame on the thumbnail. Screenshots of
// every step go to the test's output folder. Also: a damaged progress file and a missing popup
// description on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "app_support.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

// One run of the full game: the level to play, the device size in pixels, and the puzzle counted
// from 1. The name becomes the last part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
struct Case {
  int level;
  int pixelWidth, pixelHeight;
  int puzzle;
  const char* name;
};

// The helpers that use ASSERT return void, as gtest demands. A failed ASSERT leaves only the
// helper it stands in, so a test has to ask HasFatalFailure() before it builds on what the helper
// did.
class JigsawEndToEnd : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    out = e2e::freshTestFolder();
    documents = out + "/documents";
  }
  // The app goes first, so that it is gone before the folders it ran on are put back.
  void TearDown() override {
    app.reset();
    kept.restore();
  }
  // The old app is destroyed before the new one is built; assigning straight from make_unique
  // would have both alive for a moment. The documents folder stays the same from launch to launch,
  // which is what makes a second launch a restart with stored progress.
  void launch(int w, int h, std::string resources = std::string(FABULA_SOURCE_DIR) + "/assets") {
    app.reset();
    app = std::make_unique<App>(w, h, documents, out, resources);
    ASSERT_TRUE(app->started);
  }

  // Splash: jingle when shown, crowd 1500 ms later, the choice screen 3500 ms after it was shown.
  void throughTheSplash(const std::string& prefix) {
    ASSERT_TRUE(app->runUntil([&] { return app->plays("quillabee") > 0; }, 2000));
    app->harness->wait(300);
    app->shot(prefix + "splash");
    double choiceAt = -1;
    // The condition notes the time itself at the moment it first sees the choice screen, so the
    // 3500 ms can be measured from the jingle and not from the start of this wait.
    ASSERT_TRUE(app->runUntil(
        [&] {
          if (app->scenes().getSceneName("current") == "choosepuzzle") choiceAt = app->now();
          return choiceAt >= 0;
        },
        6000));
    const auto jingle = app->playTimes("quillabee"), crowd = app->playTimes("crowd");
    ASSERT_EQ(jingle.size(), 1u);
    ASSERT_EQ(crowd.size(), 1u);
    EXPECT_NEAR(crowd[0] - jingle[0], 1500, 1);
    EXPECT_NEAR(choiceAt - jingle[0], 3500, 1);
    app->harness->wait(400);  // the fade
  }

  // Puzzles count from 1 and the thumbnails from 0, so puzzle 2 is thumbnails()[1]. The choice
  // screen must exist and puzzle must be at least 1.
  engine::Point thumbnailOnCanvas(int puzzle) {
    auto screen = app->scene<fabula::ChoosePuzzle>("choosepuzzle");
    return App::canvasPoint(screen->thumbnails()[puzzle - 1]);
  }

  // Taps the thumbnail and returns the popup once it is the overlay. ASSERT cannot be used in a
  // function that returns a value, so failures are only recorded here and the caller has to check
  // the pointer. The event count is read right after the tap, with no waiting in between.
  std::shared_ptr<fabula::ChooseLevelPopup> openLevelPopup(int puzzle) {
    const int before = app->sink->count("choose_puzzle");
    const engine::Point t = thumbnailOnCanvas(puzzle);
    app->harness->tap(t.x, t.y);
    EXPECT_EQ(app->sink->count("choose_puzzle"), before + 1);
    EXPECT_TRUE(app->runUntil(
        [&] { return app->scenes().getSceneName("overlay") == "chooselevelpopup"; }, 1000));
    // Callers take canvas points from the popup's items as soon as this returns, so the waiting is
    // done here.
    app->harness->wait(1300);
    return app->scene<fabula::ChooseLevelPopup>("chooselevelpopup");
  }

  // Drags one piece out of the tray (straight up first, so the tray does not scroll) and onto
  // its home.
  void dragHome(const fabula::PuzzleScene::PieceView& v) {
    // The view passed in is a snapshot from before the touch, so the piece's new position has to
    // be looked up again by its id once it has left the tray.
    auto board = app->scene<fabula::PuzzleScene>("puzzle");
    app->touch(engine::TouchPhase::Began, v.position);
    engine::Point finger = v.position;
    for (int i = 0; i < 3; ++i) {
      finger.y -= 6;
      app->touch(engine::TouchPhase::Moved, finger);
    }
    // Out of the tray now: the piece follows the finger at a fixed offset.
    engine::Point now{};
    for (const auto& p : board->testPieces())
      if (p.pId == v.pId) now = p.position;
    // The finger goes as far as the piece still has to go. With the finger at (100, 982), the
    // piece at (100, 900) and its home at (300, 400), the target is (300, 482): the piece, 82
    // above the finger, then lies at y = 400.
    const engine::Point target{finger.x + (v.home.x - now.x), finger.y + (v.home.y - now.y)};
    const int steps = 8;
    const engine::Point from = finger;
    // The last step has f = 1 and so lands exactly on the target; the touch then ends where it
    // already is, without a jump.
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / steps;
      app->touch(engine::TouchPhase::Moved,
                 {from.x + (target.x - from.x) * f, from.y + (target.y - from.y) * f});
    }
    app->touch(engine::TouchPhase::Ended, target);
  }

  // The whole way from the choice screen to the finish popup at one level.
  void playPuzzle(int puzzle, int level, const std::string& prefix) {
    // Needs the choice screen to be current and settled. Event and sound counts are compared with
    // values taken beforehand where earlier steps may have added to them.
    auto popup = openLevelPopup(puzzle);
    ASSERT_TRUE(popup);
    app->shot(prefix + "levelpopup");
    const int before = fabula::gConfig->pLayout;
    const int snaps = app->plays("snap");
    auto knob = popup->sceneLayer()->getItemById("sliderbutton")->item->pDisplayGroup;
    const engine::Point k = App::canvasPoint(knob);
    // The distance is fixed, to the right for a higher level and to the left otherwise, also when
    // the level is already set. That suits the two ends of the range, 1 and 5, which are the
    // levels the tests here ask for.
    app->harness->drag(k.x, k.y, k.x + (level > before ? 420.f : -420.f), k.y, 600);
    // One snap is expected for each level the knob passes: from 1 to 5 makes 4. With no change of
    // level the count is not checked.
    if (level != before) {
      EXPECT_EQ(app->plays("snap") - snaps, std::abs(level - before));
    }
    ASSERT_EQ(fabula::gConfig->pLayout, level);
    {
      // A second Config loads the settings for itself, so this checks what was stored and not just
      // the value gConfig holds in memory.
      fabula::Config saved("en");
      ASSERT_TRUE(saved.init());
      EXPECT_EQ(saved.pLayout, level) << "setLayout saved at once";
    }
    const auto grid = fabula::ChooseLevelPopup::level(level);
    EXPECT_EQ(popup->piecesText(), std::to_string(grid.pieces()));
    app->shot(prefix + "level" + std::to_string(level));

    const engine::Point play =
        App::canvasPoint(popup->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup);
    app->harness->tap(play.x, play.y);
    const auto* start = app->sink->last("start_puzzle");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->at("level"), std::to_string(grid.rows) + "x" + std::to_string(grid.columns));
    EXPECT_EQ(start->at("is_custom"), "false");
    // The scene pointer is null until the board exists, so it is tested before inputBlocked() is
    // asked. Drags may start only when the board is current, takes input and no transition is
    // running.
    ASSERT_TRUE(app->runUntil(
        [&] {
          auto b = app->scene<fabula::PuzzleScene>("puzzle");
          return b && app->scenes().getSceneName("current") == "puzzle" && !b->inputBlocked() &&
                 !app->scenes().isTransitioning();
        },
        8000));
    auto board = app->scene<fabula::PuzzleScene>("puzzle");
    ASSERT_EQ(static_cast<int>(board->testPieces().size()), grid.pieces());
    app->harness->wait(1000);
    app->shot(prefix + "board");

    // A pass either places one piece or moves the tray, and the guard limits the passes to six per
    // piece, 24 for a board of 4. If the tray never offers the missing pieces, the loop ends and
    // the check on placed fails instead of the test hanging.
    int placed = 0, guard = 0;
    while (placed < grid.pieces() && guard++ < grid.pieces() * 6) {
      // next points into this copy, so it has to live through the drag. It also keeps the old
      // position while the board itself changes.
      const auto pieces = board->testPieces();
      const fabula::PuzzleScene::PieceView* next = nullptr;
      for (const auto& p : pieces)
        if (p.inTray && p.visibleInTray && !p.placed) {
          next = &p;
          break;
        }
      if (!next) {  // everything visible is placed: show more of the tray
        board->onRightButton();
        app->harness->wait(400);
        bool any = false;
        // If the tray shows no piece at all after the move, it went too far, and one step back to
        // the left brings pieces into view again.
        for (const auto& p : board->testPieces()) any |= p.inTray && p.visibleInTray;
        if (!any) {
          board->onLeftButton();
          app->harness->wait(400);
        }
        continue;
      }
      // Taken before the drag, so the check afterwards covers just this piece.
      const int sparkles = app->plays("sparkle");
      const int id = next->pId;
      dragHome(*next);
      app->harness->wait(400);
      bool isPlaced = false;
      for (const auto& p : board->testPieces())
        if (p.pId == id) isPlaced = p.placed;
      ASSERT_TRUE(isPlaced) << "piece " << id;
      ++placed;
      EXPECT_EQ(app->plays("sparkle"), sparkles + 1) << "one sparkle for piece " << id;
      // Whole-number division: a board of 35 pieces gets its half-way picture after the 17th.
      if (placed == grid.pieces() / 2) app->shot(prefix + "board_half");
      if (placed == grid.pieces()) break;
    }
    ASSERT_EQ(placed, grid.pieces());

    ASSERT_TRUE(app->runUntil(
        [&] { return app->scenes().getSceneName("overlay") == "puzzlefinishedpopup"; }, 3000));
    EXPECT_EQ(app->sink->count("finish_puzzle"), 1);
    // The wait grows by 300 ms for each star, since a level earns as many stars as its number:
    // 2400 ms at level 1, 3600 ms at level 5.
    app->harness->wait(1000 + 500 + 300 * level + 600);
    auto finished = app->scene<fabula::PuzzleFinishedPopup>("puzzlefinishedpopup");
    ASSERT_TRUE(finished);
    EXPECT_EQ(static_cast<int>(finished->pVictoryStars.size()), level);
    app->shot(prefix + "finished");
  }

  // Reads the file from disk as puzzle number to level. Parsing is told not to throw, so broken or
  // missing content comes back as a non-object, is recorded as a failure and gives an empty map.
  // The local out hides the fixture's folder of the same name.
  std::map<std::string, int> storedProgress() {
    std::ifstream in(documents + "/puzzlesdata.json");
    EXPECT_TRUE(in) << "puzzlesdata.json written";
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    std::map<std::string, int> out;
    if (!j.is_object()) {
      ADD_FAILURE() << "puzzlesdata.json is no object";
      return out;
    }
    for (const auto& [k, v] : j.items()) out[k] = v.get<int>();
    return out;
  }

  std::unique_ptr<App> app;
  std::string out, documents;
  // Created with the fixture, hence before SetUp and the first launch.
  e2e::KeptFolders kept;
};

TEST_P(JigsawEndToEnd, LaunchPlayFinishAndSeeTheFrameAfterARestart) {
  const Case c = GetParam();
  launch(c.pixelWidth, c.pixelHeight);
  throughTheSplash("01_");
  app->shot("02_choice");
  playPuzzle(c.puzzle, c.level, "03_");
  if (HasFatalFailure()) return;
  // The whole map is compared, so an entry for another puzzle would fail too. Puzzle 6 at level 5
  // must give exactly {"6": 5}.
  EXPECT_EQ(storedProgress(), (std::map<std::string, int>{{std::to_string(c.puzzle), c.level}}));

  // A new run of the app on the same documents folder.
  launch(c.pixelWidth, c.pixelHeight);
  throughTheSplash("04_");
  auto screen = app->scene<fabula::ChoosePuzzle>("choosepuzzle");
  ASSERT_TRUE(screen);
  // The other fourteen thumbnails are checked as well: after puzzle 2 at level 1, number 2 has
  // framedone1.png and the rest keep the plain frame.
  for (int n = 1; n <= 15; ++n)
    EXPECT_EQ(screen->thumbnails()[n - 1]->pFrameFile,
              n == c.puzzle ? "resource/choosepuzzle/framedone" + std::to_string(c.level) + ".png"
                            : std::string("resource/choosepuzzle/puzzleframe.png"))
        << n;
  app->shot("05_choice_after_restart");
}

INSTANTIATE_TEST_SUITE_P(LevelsAndDevices, JigsawEndToEnd,
                         ::testing::Values(Case{1, 750, 1334, 2, "phone_level1"},
                                           Case{5, 750, 1334, 6, "phone_level5"},
                                           Case{1, 1536, 2048, 4, "tablet_level1"},
                                           Case{5, 1536, 2048, 3, "tablet_level5"}),
                         [](const auto& info) { return std::string(info.param.name); });

using JigsawBadInput = JigsawEndToEnd;

// TEST_F runs this once without a parameter, so GetParam() must not be called here; the size goes
// to launch() directly.
TEST_F(JigsawBadInput, ADamagedProgressFileStartsEmptyWithOneLineAndIsReplacedWhole) {
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the launch reads it. The text breaks off after the key "4"; the complete entry for puzzle 3 is
  // not rescued either, as the plain frames below show.
  std::ofstream(documents + "/puzzlesdata.json") << "{\"3\": 5, \"4\":";
  launch(750, 1334);
  EXPECT_EQ(app->linesContaining("puzzlesdata.json"), 1);
  throughTheSplash("01_");
  auto screen = app->scene<fabula::ChoosePuzzle>("choosepuzzle");
  for (const auto& t : screen->thumbnails())
    EXPECT_EQ(t->pFrameFile, "resource/choosepuzzle/puzzleframe.png");
  playPuzzle(5, 1, "02_");
  if (HasFatalFailure()) return;
  EXPECT_EQ(storedProgress(), (std::map<std::string, int>{{"5", 1}}));
}

TEST_F(JigsawBadInput, AMissingLevelPopupDescriptionPrintsTheLineAndTheChoiceScreenStaysUsable) {
  // The real resources, but without the level popup's description.
  const fs::path copy = fs::path(out) / "resources";
  const fs::path real = fs::path(FABULA_SOURCE_DIR) / "assets";
  // These directories are real ones and everything else is linked into them. A link to the whole
  // resource or common folder would bring the left-out description back.
  fs::create_directories(copy / "resource" / "common");
  // resource already exists in the copy as a real directory, and create_symlink throws when the
  // name is taken. The next loop leaves out common for the same reason.
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "resource") fs::create_symlink(e.path(), copy / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "resource"))
    if (e.path().filename() != "common")
      fs::create_symlink(e.path(), copy / "resource" / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "resource" / "common"))
    if (e.path().filename() != "chooselevelpopup.xml")
      fs::create_symlink(e.path(), copy / "resource" / "common" / e.path().filename());
  launch(750, 1334, copy.string());
  throughTheSplash("01_");
  auto t = thumbnailOnCanvas(1);
  app->harness->tap(t.x, t.y);
  ASSERT_TRUE(app->runUntil(
      [&] { return app->scenes().getSceneName("overlay") == "chooselevelpopup"; }, 1000));
  app->harness->wait(300);
  EXPECT_EQ(app->linesContaining("Error: Scene XML file doesn't exist"), 1);
  app->shot("02_missing_popup");
  // The overlay is there even without its description, and a tap beside any content has to close
  // it.
  app->harness->tap(480, 1200);  // on the backdrop
  ASSERT_TRUE(app->runUntil([&] { return app->scenes().getSceneName("overlay").empty(); }, 1000));
  EXPECT_EQ(app->scenes().getSceneName("current"), "choosepuzzle");
  t = thumbnailOnCanvas(2);
  app->harness->tap(t.x, t.y);  // the screen still answers
  // The count runs from the launch: one event from the tap on puzzle 1 and one from this tap on
  // puzzle 2.
  EXPECT_EQ(app->sink->count("choose_puzzle"), 2);
}

}  // namespace

using JigsawToTale = JigsawEndToEnd;

TEST_F(JigsawToTale, TheFinishedPuzzlesBookButtonOpensItsTaleScene) {
  launch(750, 1334);
  throughTheSplash("01_");
  playPuzzle(3, 1, "02_");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->tapNamed("bookbutton"));
  // The book scene must be current, the finish popup gone and the transition over before the book
  // manager's values are read. Puzzle 3 leads to scene 3.
  ASSERT_TRUE(app->runUntil(
      [&] {
        return app->scenes().getSceneName("current") == "bookscene" &&
               app->scenes().getSceneName("overlay").empty() && !app->scenes().isTransitioning();
      },
      4000));
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 3);
  EXPECT_EQ(fabula::gBookManager->pSceneId, "scene3");
  app->harness->wait(1000);
  app->shot("03_tale_scene3");
}
