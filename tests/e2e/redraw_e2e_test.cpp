// Partial redraws against full ones: real sessions on the headless device (the board, a tale
// scene, the parents' gate) draw only what changed into the canvas every frame, and every few
// frames that canvas must equal a full redraw of the same tree, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/parentalgate.h"
#include "app/scenes/puzzle.h"
#include "app_support.h"
#include "engine/app/app.h"
#include "engine/core/folders.h"
#include "engine/render/renderer.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

// Set while a test runs: what every frame of the harness runs after its step.
std::function<void()>* gAfterFrame = nullptr;

struct Device {
  int w, h;
  const char* name;
};

class RedrawEndToEnd : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    out = std::string(FABULA_TEST_OUT) + "/" + name;
    fs::remove_all(out);
    fs::create_directories(out + "/documents");
    savedResources = engine::folders().resourceDir();
    savedDocuments = engine::folders().documentsDir();
    savedConfig = engine::displayConfig();
    const Device d = GetParam();
    app = std::make_unique<App>(d.w, d.h, out + "/documents", out,
                                std::string(FABULA_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(app->started);
    app->harness->frameWork().add([] {
      if (gAfterFrame) (*gAfterFrame)();
    });
    check = [this] { afterFrame(); };
    gAfterFrame = &check;
  }
  void TearDown() override {
    gAfterFrame = nullptr;
    EXPECT_GT(compared, 0);
    EXPECT_GT(partial, 0) << "no frame was drawn in part";
    app.reset();
    engine::folders().setResourceDir(savedResources);
    engine::folders().setDocumentsDir(savedDocuments);
    engine::displayConfig() = savedConfig;
  }

  // Every frame: the changed areas into the canvas. Every third: the canvas against a full
  // redraw (which then stands as the canvas, so one fault is reported once).
  void afterFrame() {
    engine::Renderer& r = app->harness->renderer();
    const auto& stage = *engine::runtime().scenes().stage();
    r.drawChanged(stage);
    const auto& areas = r.drawnAreas();
    const bool whole =
        areas.size() == 1 && areas[0].w == r.pixelWidth() && areas[0].h == r.pixelHeight();
    if (!areas.empty() && !whole) ++partial;
    if (++frame % 3 != 0 || mismatches > 0) return;
    const std::vector<uint32_t> incremental = r.canvasPixels();
    r.drawTree(stage);
    const std::vector<uint32_t> full = r.canvasPixels();
    ASSERT_EQ(incremental.size(), full.size());
    ++compared;
    for (size_t i = 0; i < full.size(); ++i) {
      if (incremental[i] == full[i]) continue;
      ++mismatches;
      const int w = r.pixelWidth();
      ADD_FAILURE() << "frame " << frame << " in scene " << app->scenes().getSceneName("current")
                    << "/" << app->scenes().getSceneName("overlay") << ": pixel (" << i % w << ", "
                    << i / w << ") is " << std::hex << incremental[i] << " drawn in part, "
                    << full[i] << " in full";
      app->shot("mismatch");
      return;
    }
  }

  bool settledOn(const std::string& current, const std::string& overlay) {
    auto& s = app->scenes();
    return !s.isTransitioning() && !s.hasPending() && s.getSceneName("current") == current &&
           s.getSceneName("overlay") == overlay;
  }

  std::unique_ptr<App> app;
  std::function<void()> check;
  int frame = 0, compared = 0, partial = 0, mismatches = 0;
  std::string out, savedResources, savedDocuments;
  engine::DisplayConfig savedConfig;
};

// Splash, choice screen, level popup, the board: pieces dragged home, the tray scrolled, the
// reference picture, the last pieces and the finish popup.
TEST_P(RedrawEndToEnd, TheBoardFromTheSplashToTheFinish) {
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 8000));
  app->harness->wait(500);
  auto choice = app->scene<fabula::ChoosePuzzle>("choosepuzzle");
  ASSERT_TRUE(choice);
  const engine::Point t = App::canvasPoint(choice->thumbnails()[0]);
  app->harness->tap(t.x, t.y);
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", "chooselevelpopup"); }, 2000));
  app->harness->wait(1300);
  auto popup = app->scene<fabula::ChooseLevelPopup>("chooselevelpopup");
  ASSERT_TRUE(popup);
  const engine::Point k =
      App::canvasPoint(popup->sceneLayer()->getItemById("sliderbutton")->item->pDisplayGroup);
  app->harness->drag(k.x, k.y, k.x - 420, k.y, 400);  // the fewest pieces
  const engine::Point play =
      App::canvasPoint(popup->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup);
  app->harness->tap(play.x, play.y);
  ASSERT_TRUE(app->runUntil(
      [&] {
        auto b = app->scene<fabula::PuzzleScene>("puzzle");
        return b && settledOn("puzzle", "") && !b->inputBlocked();
      },
      8000));
  auto board = app->scene<fabula::PuzzleScene>("puzzle");
  app->harness->wait(1000);  // the board at rest: clouds and stars only

  // The tray scrolled by a drag along it and by its buttons.
  const auto pieces = board->testPieces();
  ASSERT_FALSE(pieces.empty());
  const engine::Point p0 = pieces[0].position;
  app->harness->drag(p0.x + 40, p0.y, p0.x - 200, p0.y, 300);
  app->harness->wait(600);
  board->onRightButton();
  app->harness->wait(500);
  board->onLeftButton();
  app->harness->wait(500);
  // The reference picture shown and hidden.
  board->toggleReference();
  app->harness->wait(800);
  board->toggleReference();
  app->harness->wait(800);

  for (int guard = 0; guard < 40; ++guard) {
    const fabula::PuzzleScene::PieceView* next = nullptr;
    const auto now = board->testPieces();
    for (const auto& p : now)
      if (p.inTray && p.visibleInTray && !p.placed) {
        next = &p;
        break;
      }
    if (!next) {
      bool left = false;
      for (const auto& p : now) left |= !p.placed;
      if (!left) break;
      board->onRightButton();
      app->harness->wait(400);
      continue;
    }
    // Up out of the tray, then onto its home.
    engine::Point finger = next->position;
    app->touch(engine::TouchPhase::Began, finger);
    for (int i = 0; i < 3; ++i) {
      finger.y -= 6;
      app->touch(engine::TouchPhase::Moved, finger);
    }
    engine::Point at{};
    for (const auto& p : board->testPieces())
      if (p.pId == next->pId) at = p.position;
    const engine::Point target{finger.x + (next->home.x - at.x), finger.y + (next->home.y - at.y)};
    const engine::Point from = finger;
    for (int i = 1; i <= 8; ++i) {
      const float f = i / 8.f;
      app->touch(engine::TouchPhase::Moved,
                 {from.x + (target.x - from.x) * f, from.y + (target.y - from.y) * f});
    }
    app->touch(engine::TouchPhase::Ended, target);
    app->harness->wait(400);
  }
  ASSERT_TRUE(app->runUntil(
      [&] { return app->scenes().getSceneName("overlay") == "puzzlefinishedpopup"; }, 8000));
  app->harness->wait(2500);
}

// A tale scene read by oneself: its text scrolled, a page swipe and back.
TEST_P(RedrawEndToEnd, ATaleSceneWithItsTextScrolledAndAPageSwipe) {
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 8000));
  ASSERT_TRUE(app->tapNamed("cover"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", "readbookpopup"); }, 2000));
  app->harness->wait(1300);
  ASSERT_TRUE(app->tapNamed("readbymyself"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("bookscene", ""); }, 4000));
  app->harness->wait(1500);
  app->harness->drag(480, 1130, 480, 1260, 400);
  app->harness->wait(800);
  app->harness->drag(800, 600, 200, 620, 300);
  ASSERT_TRUE(app->runUntil(
      [&] { return fabula::gBookManager->pCurrentScene == 2 && settledOn("bookscene", ""); },
      4000));
  app->harness->drag(200, 600, 800, 620, 300);
  ASSERT_TRUE(app->runUntil(
      [&] { return fabula::gBookManager->pCurrentScene == 1 && settledOn("bookscene", ""); },
      4000));
  app->harness->wait(1000);
}

// The parents' gate failed and closed, then passed into the parents' area.
TEST_P(RedrawEndToEnd, TheParentsGateAndArea) {
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 8000));
  app->harness->wait(400);
  ASSERT_TRUE(app->tapNamed("configbutton"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", "parentalgate"); }, 2000));
  auto gate = app->scene<fabula::ParentalGate>("parentalgate");
  ASSERT_TRUE(gate);
  ASSERT_TRUE(app->tapNamed("button" + std::to_string(gate->challenge()[0] % 9 + 1)));
  app->harness->wait(500);
  ASSERT_TRUE(app->tapNamed("closebutton"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 2000));
  app->harness->wait(800);
  ASSERT_TRUE(app->tapNamed("configbutton"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", "parentalgate"); }, 2000));
  gate = app->scene<fabula::ParentalGate>("parentalgate");
  for (int d : gate->challenge()) ASSERT_TRUE(app->tapNamed("button" + std::to_string(d)));
  gate.reset();
  ASSERT_TRUE(app->runUntil([&] { return settledOn("parentsarea", ""); }, 3000));
  app->harness->wait(1000);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RedrawEndToEnd,
                         ::testing::Values(Device{750, 1334, "phone"}, Device{1536, 2048, "tablet"},
                                           Device{1125, 2436, "tallphone"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
