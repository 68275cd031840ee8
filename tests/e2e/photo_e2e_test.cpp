// The photo puzzle end to end on the headless device with the real start-up and assets: a
// phone photo stored sideways (EXIF orientation 6) plays as a portrait puzzle, a landscape
// photo turns the board's buttons and popups; both played to the end from the photo popup,
// with "start_puzzle" saying "is_custom" = "true" and nothing stored in the progress file.
// Screenshots of every step at three device sizes go to the test's output folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/popuppanel.h"
#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app_support.h"
#include "engine/system/photoloader.h"
#include "engine/system/photos.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

struct Device {
  int w, h;
  const char* name;
};

// A photo as a camera stores it: orientation 6 keeps the pixels turned a quarter to the left,
// with the EXIF tag saying to turn them back.
std::string phonePhoto(const std::string& path, int uprightW, int uprightH, int orientation) {
  engine::RgbImage up = engine::RgbImage::blank(uprightW, uprightH);
  for (int y = 0; y < uprightH; ++y)
    for (int x = 0; x < uprightW; ++x) {
      uint8_t* p = up.row(y) + x * 3;
      const bool top = y < uprightH / 8;  // a white band marks the top
      p[0] = top ? 255 : static_cast<uint8_t>(60 + 180 * x / uprightW);
      p[1] = top ? 255 : static_cast<uint8_t>(60 + 150 * y / uprightH);
      p[2] = top ? 255 : 160;
    }
  engine::RgbImage stored = up;
  if (orientation == 6) {  // the stored top row is the upright picture's right edge
    stored = engine::RgbImage::blank(uprightH, uprightW);
    for (int sy = 0; sy < stored.height; ++sy)
      for (int sx = 0; sx < stored.width; ++sx)
        std::copy_n(up.row(sx) + (uprightW - 1 - sy) * 3, 3, stored.row(sy) + sx * 3);
  }
  std::string error;
  EXPECT_TRUE(engine::savePhoto(stored, path, &error)) << error;
  if (orientation != 1) {
    // Put an APP1 segment with the tag right after the start marker.
    std::string bytes = engine::readFile(path).value_or("");
    std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0",
                     32);
    exif[6 + 8 + 2 + 8 + 1] = static_cast<char>(orientation);
    const size_t len = exif.size() + 2;
    std::string segment = std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + exif;
    bytes.insert(2, segment);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  return path;
}

class PhotoEndToEnd : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override {
    out = e2e::freshTestFolder();
    engine::folders().setTemporaryDir(out + "/tmp");
    auto& photos = engine::photos();
    photos.setDeviceFolder(out + "/no-devices");
    photos.setCameraCommand({});
    photos.setAcceptsDrops(true);
  }
  void TearDown() override {
    app.reset();
    engine::photos().setChooserCommand({});
    kept.restore();
  }

  void launch(const Device& d) {
    app = std::make_unique<App>(d.w, d.h, out + "/documents", out,
                                std::string(FABULA_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(app->started);
    ASSERT_TRUE(app->runUntil(
        [&] { return app->scenes().getSceneName("current") == "choosepuzzle"; }, 7000));
    app->harness->wait(500);
  }
  bool overlayIs(const std::string& name) { return app->scenes().getSceneName("overlay") == name; }
  void waitForPhotos() {
    for (int i = 0; i < 4000 && engine::photos().isBusy(); ++i) {
      app->harness->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void dragHome(const fabula::PuzzleScene& board, const fabula::PuzzleScene::PieceView& v) {
    app->touch(engine::TouchPhase::Began, v.position);
    engine::Point finger = v.position;
    for (int i = 0; i < 3; ++i) {  // straight up first, so the tray does not scroll
      finger.y -= 6;
      app->touch(engine::TouchPhase::Moved, finger);
    }
    engine::Point now{};
    for (const auto& p : board.testPieces())
      if (p.pId == v.pId) now = p.position;
    const engine::Point target{finger.x + (v.home.x - now.x), finger.y + (v.home.y - now.y)};
    for (int i = 1; i <= 8; ++i) {
      const float f = i / 8.f;
      app->touch(engine::TouchPhase::Moved,
                 {finger.x + (target.x - finger.x) * f, finger.y + (target.y - finger.y) * f});
    }
    app->touch(engine::TouchPhase::Ended, target);
  }

  // From the choice screen through the photo popup and the level popup to the finished puzzle.
  void playPhoto(const std::string& photo, int level, const std::string& orientation,
                 const std::string& prefix) {
    ASSERT_TRUE(app->tapNamed("custompuzzlebutton"));
    ASSERT_TRUE(app->runUntil([&] { return overlayIs("camerapopup"); }, 1000));
    app->harness->wait(1400);
    app->shot(prefix + "camerapopup");
    engine::photos().setChooserCommand({"/bin/echo", photo});
    fabula::gConfig->setLayout(level);
    ASSERT_TRUE(app->tapNamed("albumbutton"));
    waitForPhotos();
    ASSERT_TRUE(app->runUntil([&] { return overlayIs("chooselevelpopup"); }, 1000));
    app->harness->wait(1400);
    app->shot(prefix + "levelpopup");

    const int starts = app->sink->count("start_puzzle");
    ASSERT_TRUE(app->tapNamed("playbutton"));
    ASSERT_EQ(app->sink->count("start_puzzle"), starts + 1);
    const auto* start = app->sink->last("start_puzzle");
    const int rows[] = {0, 2, 3, 4, 6, 7}, columns[] = {0, 2, 3, 4, 4, 5};
    EXPECT_EQ(*start, (fabula::EventParams{{"level", std::to_string(rows[level]) + "x" +
                                                         std::to_string(columns[level])},
                                           {"is_custom", "true"}}));
    ASSERT_TRUE(app->runUntil(
        [&] {
          auto b = app->scene<fabula::PuzzleScene>("puzzle");
          return b && app->scenes().getSceneName("current") == "puzzle" && !b->inputBlocked() &&
                 !app->scenes().isTransitioning();
        },
        8000));
    auto board = app->scene<fabula::PuzzleScene>("puzzle");
    EXPECT_EQ(board->orientation(), orientation);
    EXPECT_FLOAT_EQ(board->reference()->rotation(), orientation == "horizontal" ? 90 : 0);
    EXPECT_FALSE(app->find("bookbutton")) << "no book button for a photo";
    app->harness->wait(1600);  // the buttons turn half a second in, for a second
    if (orientation == "horizontal") {
      EXPECT_FLOAT_EQ(board->screenItem("backbutton")->pDisplayGroup->rotation(), 90);
      EXPECT_FLOAT_EQ(board->referenceButton()->rotation(), 90);
    }
    app->shot(prefix + "board");
    board->onReferenceButton();
    app->harness->wait(400);
    app->shot(prefix + "board_reference");
    board->onReferenceButton();

    // The restart's level popup comes turned like the board, and closing it leaves the board.
    ASSERT_TRUE(app->tapNamed("restartbutton"));
    ASSERT_TRUE(app->runUntil([&] { return overlayIs("chooselevelpopup"); }, 1000));
    app->harness->wait(1400);
    auto restart = app->scene<fabula::PopupPanel>("chooselevelpopup");
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->orientation(), orientation);
    app->shot(prefix + "restart_levelpopup");
    ASSERT_TRUE(app->tapNamed("closebutton"));
    ASSERT_TRUE(app->runUntil([&] { return overlayIs(""); }, 1500));

    const size_t pieces = board->testPieces().size();
    ASSERT_EQ(static_cast<int>(pieces), rows[level] * columns[level]);
    for (size_t placed = 0, guard = 0; placed < pieces && guard < pieces * 6; ++guard) {
      const fabula::PuzzleScene::PieceView* next = nullptr;
      const auto views = board->testPieces();
      for (const auto& p : views)
        if (p.inTray && p.visibleInTray && !p.placed) {
          next = &p;
          break;
        }
      if (!next) {
        board->onRightButton();
        app->harness->wait(400);
        continue;
      }
      const int id = next->pId;
      dragHome(*board, *next);
      app->harness->wait(400);
      for (const auto& p : board->testPieces())
        if (p.pId == id) {
          ASSERT_TRUE(p.placed) << "piece " << id;
          ++placed;
        }
    }
    ASSERT_TRUE(app->runUntil([&] { return overlayIs("puzzlefinishedpopup"); }, 3000));
    app->harness->wait(2500);
    auto finished = app->scene<fabula::PuzzleFinishedPopup>("puzzlefinishedpopup");
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->pVictoryStars.empty());
    EXPECT_FALSE(app->find("bookbutton")) << "no book button on the photo's finish";
    EXPECT_EQ(finished->orientation(), orientation);
    app->shot(prefix + "finished");

    // Back to the choice screen: close, then the board's back button and its question.
    ASSERT_TRUE(app->tapNamed("closebutton"));
    app->harness->wait(1000);
    ASSERT_TRUE(app->tapNamed("backbutton"));
    ASSERT_TRUE(app->runUntil([&] { return overlayIs("alertpopup"); }, 1000));
    app->harness->wait(1400);
    app->shot(prefix + "question");
    ASSERT_TRUE(app->tapNamed("playbutton"));
    ASSERT_TRUE(app->runUntil(
        [&] {
          return app->scenes().getSceneName("current") == "choosepuzzle" &&
                 !app->scenes().isTransitioning();
        },
        3000));
    app->harness->wait(300);
  }

  std::unique_ptr<App> app;
  std::string out;
  e2e::KeptFolders kept;
};

TEST_P(PhotoEndToEnd, APortraitAndALandscapePhotoPlayedToTheEnd) {
  const Device d = GetParam();
  const std::string portrait = phonePhoto(out + "/IMG_0001.jpg", 900, 1200, 6);
  const std::string landscape = phonePhoto(out + "/IMG_0002.jpg", 1600, 1000, 1);
  launch(d);
  playPhoto(portrait, 1, "vertical", "01_portrait_");
  if (HasFatalFailure()) return;
  playPhoto(landscape, 2, "horizontal", "02_landscape_");
  if (HasFatalFailure()) return;

  EXPECT_EQ(app->sink->count("finish_puzzle"), 2);
  // Nothing stored for the photo puzzle.
  std::ifstream in(out + "/documents/puzzlesdata.json");
  if (in) {
    const auto j = nlohmann::json::parse(in, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.empty()) << j.dump();
  }
  EXPECT_TRUE(fabula::gPuzzlesData->pPuzzles.empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, PhotoEndToEnd,
                         ::testing::Values(Device{750, 1334, "phone"}, Device{1536, 2048, "tablet"},
                                           Device{1125, 2436, "tall_phone"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
