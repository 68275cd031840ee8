// Shared set-up of the board tests: a fresh runtime on a simulated device (the harness, so
// that pieces are really captured), the real assets, the app's globals, a simulated mixer
// whose calls show which sounds played, the usage events and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/boardscenes.h"
#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace boardtest {

class RecordingSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view name, const fabula::EventParams*) override {
    names.emplace_back(name);
  }
  std::vector<std::string> names;
};

// A scene that only stands there: the choice screen's place in these tests.
class StandIn : public engine::Scene {};

inline std::string outDir(const std::string& sub) {
  return std::string(FABULA_TEST_OUT) + "/board/" + sub;
}

class BoardTest : public ::testing::Test {
 protected:
  void start(int deviceW = 750, int deviceH = 1334, const std::string& out = {},
             uint32_t seed = 7) {
    engine::resetRuntime();
    savedResources = engine::folders().resourceDir();
    savedConfig = engine::displayConfig();
    if (resources.empty()) resources = std::string(FABULA_SOURCE_DIR) + "/assets";
    engine::folders().setResourceDir(resources);
    documents = outDir("documents-" + std::to_string(::getpid()));
    std::filesystem::remove_all(documents);
    engine::folders().setDocumentsDir(documents);
    engine::folders().setTemporaryDir(documents + "/tmp");
    harness = std::make_unique<engine::Harness>(deviceW, deviceH, seed, out);
    ASSERT_TRUE(harness->ok());
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    fabula::gYOffset = engine::displayConfig().yOffset();
    fabula::gConfig = std::make_shared<fabula::Config>("en");
    fabula::gConfig->init();
    fabula::_ = std::make_shared<fabula::Localize>("en");
    fabula::th = std::make_shared<fabula::TableHelper>();
    fabula::gPuzzlesData = std::make_shared<fabula::PuzzlesData>();
    fabula::gPuzzlesData->loadFile();
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    mixer->reserveChannels(1);  // channel 1 carries the music
    for (const char* name : {"tap", "snap", "sparkle", "crowd", "finishpuzzlemusic", "mainmusic"})
      fabula::gSoundHandlers[name] = mixer->makeSound(name, 400);
    sink = std::make_shared<RecordingSink>();
    fabula::Analytics::setSink(sink);
    fabula::registerBoardScenes();
    auto& scenes = engine::runtime().scenes();
    for (const char* name : {"choosepuzzle", "alertpopup", "chooselevelpopup"})
      if (!scenes.isRegistered(name)) scenes.registerScene<StandIn>(name);
  }

  void TearDown() override {
    engine::setLogSink({});
    engine::runtime().scenes().removeAll();
    engine::resetRuntime();
    harness.reset();
    fabula::Analytics::setSink(nullptr);
    fabula::gSoundHandlers.clear();
    fabula::gPuzzlesData.reset();
    fabula::gConfig.reset();
    fabula::_.reset();
    fabula::th.reset();
    engine::setMixer(nullptr);
    engine::displayConfig() = savedConfig;
    if (!savedResources.empty()) engine::folders().setResourceDir(savedResources);
  }

  // Goes to the cutter for the puzzle and waits until the board is on screen.
  fabula::PuzzleScene* openBoard(int puzzle, int columns, int rows) {
    engine::SceneOptions o;
    o.params.set("puzzleId", puzzle);
    o.params.set("rows", rows);
    o.params.set("columns", columns);
    engine::runtime().scenes().gotoScene("puzzlecreator", o);
    for (int i = 0; i < 60 && harness->currentScene() != "puzzle"; ++i) harness->frame();
    harness->wait(600);
    return board();
  }
  fabula::PuzzleScene* board() const {
    return dynamic_cast<fabula::PuzzleScene*>(engine::runtime().scenes().getScene("puzzle").get());
  }
  fabula::PuzzleFinishedPopup* finishPopup() const {
    return dynamic_cast<fabula::PuzzleFinishedPopup*>(
        engine::runtime().scenes().getScene("puzzlefinishedpopup").get());
  }

  // Touches in design-canvas units, as a finger would give them.
  void touch(engine::TouchPhase phase, engine::Point canvas) {
    const engine::Point p = engine::displayConfig().canvasToContent(canvas.x, canvas.y);
    engine::input().touch(phase, p.x, p.y, 0);
  }
  // Pulls the piece straight up out of the tray, carries it to `to` and lets go.
  void pullAndDrop(int piece, engine::Point to, int steps = 8) {
    const auto view = pieceView(piece);
    touch(engine::TouchPhase::Began, view.position);
    harness->frame();
    engine::Point at{view.position.x, view.position.y - 10};
    touch(engine::TouchPhase::Moved, at);
    harness->frame();
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / steps;
      touch(engine::TouchPhase::Moved, {at.x + (to.x - at.x) * f, at.y + (to.y - at.y) * f});
      harness->frame();
    }
    touch(engine::TouchPhase::Ended, to);
    harness->frame();
  }
  // Picks up a loose piece on the board and lets it go at `to`.
  void pullAndDropFromBoard(int piece, engine::Point to, int steps = 8) {
    const auto from = pieceView(piece).position;
    touch(engine::TouchPhase::Began, from);
    harness->frame();
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / steps;
      touch(engine::TouchPhase::Moved,
            {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      harness->frame();
    }
    touch(engine::TouchPhase::Ended, to);
    harness->frame();
  }
  fabula::PuzzleScene::PieceView pieceView(int id) const {
    for (const auto& v : board()->testPieces())
      if (v.pId == id) return v;
    ADD_FAILURE() << "no piece " << id;
    return {};
  }
  // Puts a piece loose on the board at a board position, as if it had been pulled out.
  void placeLoose(int piece, double x, double y) { board()->testPutLoose(piece, x, y); }
  // The home of a piece, board coordinates.
  const fabula::BoardModel::Home& homeOf(int piece) const {
    return board()->model().homes()[static_cast<size_t>(piece - 1)];
  }
  int soundCount(const std::string& name) const {
    int n = 0;
    for (const auto& c : mixer->calls())
      if (c.find(" play ") != std::string::npos &&
          c.find(" " + name + " loops") != std::string::npos)
        ++n;
    return n;
  }
  bool loggedContaining(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<engine::Harness> harness;
  std::shared_ptr<engine::SimulatedMixer> mixer;
  std::shared_ptr<RecordingSink> sink;
  std::vector<std::string> lines;
  std::string resources, documents, savedResources;
  engine::DisplayConfig savedConfig;
};

}  // namespace boardtest
