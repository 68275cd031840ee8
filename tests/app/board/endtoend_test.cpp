// The board end to end on the simulated device with the real assets: the cutter opens the
// board, every piece is pulled from the tray and dropped on its home, each placement sparkles,
// the finish popup shows the stars of the new best level and the progress file is updated.
// Screenshots of the steps go to the test output folder. Also the board with files missing.
#include <nlohmann/json.hpp>

#include "support.h"

using boardtest::BoardTest;

namespace {

struct Play {
  int puzzle, columns, rows, level;
  int deviceW, deviceH;
};

class EndToEnd : public BoardTest, public ::testing::WithParamInterface<Play> {};

std::string playName(const ::testing::TestParamInfo<Play>& info) {
  const auto& p = info.param;
  return "L" + std::to_string(p.level) + "_" + std::to_string(p.deviceW) + "x" +
         std::to_string(p.deviceH);
}

TEST_P(EndToEnd, EveryPieceHomeThenTheFinishPopup) {
  const auto& c = GetParam();
  const std::string out = boardtest::outDir("endtoend-" + playName({c, 0}));
  start(c.deviceW, c.deviceH, out, 11 + c.level);
  auto* b = openBoard(c.puzzle, c.columns, c.rows);
  ASSERT_NE(b, nullptr);
  const size_t n = static_cast<size_t>(c.columns * c.rows);
  ASSERT_EQ(b->testPieces().size(), n);
  harness->shot("01-board");
  b->onReferenceButton();
  harness->wait(400);
  harness->shot("02-reference");
  b->onReferenceButton();
  harness->wait(400);

  size_t placed = 0;
  while (!b->trayOrder().empty()) {
    // The piece in the tray's first slot is always in view.
    const int piece = b->trayOrder().front();
    const auto view = pieceView(piece);
    ASSERT_TRUE(view.visibleInTray) << "piece " << piece;
    // The pull takes the piece 10 units up; aim that much above the home so its centre lands on it.
    pullAndDrop(piece, {view.home.x, view.home.y - 10}, 6);
    ASSERT_TRUE(b->model().placed(piece)) << "piece " << piece << " did not reach its home";
    ++placed;
    EXPECT_EQ(soundCount("sparkle"), static_cast<int>(placed));
    if (placed == 1) harness->shot("03-first-piece");
    if (placed == n / 2) {
      harness->wait(150);
      harness->shot("04-half");
    }
    harness->wait(placed == n ? 150 : 450);
  }
  EXPECT_EQ(placed, n);
  EXPECT_EQ(soundCount("snap"), 0);
  harness->shot("05-last-piece");
  harness->wait(600);
  auto* popup = finishPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "puzzlefinishedpopup");
  EXPECT_EQ(popup->pLevel, c.level);
  EXPECT_EQ(popup->pVictoryStars.size(), static_cast<size_t>(c.level));
  EXPECT_EQ(std::count(sink->names.begin(), sink->names.end(), "finish_puzzle"), 1);
  harness->wait(2500);
  harness->shot("06-finish-popup");
  EXPECT_EQ(soundCount("sparkle"), static_cast<int>(n) + c.level) << "one more per victory star";
  EXPECT_EQ(soundCount("finishpuzzlemusic"), 1);

  auto bytes = engine::readFile(engine::joinPath(documents, "puzzlesdata.json"));
  ASSERT_TRUE(bytes);
  const auto doc = nlohmann::json::parse(*bytes);
  EXPECT_EQ(doc, nlohmann::json({{std::to_string(c.puzzle), c.level}}));

  // Closing leaves the finished board visible and untouchable.
  popup->close();
  harness->wait(1200);
  EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "");
  EXPECT_TRUE(b->inputBlocked());
  harness->shot("07-closed");
}

INSTANTIATE_TEST_SUITE_P(Levels, EndToEnd,
                         ::testing::Values(Play{3, 2, 2, 1, 750, 1334},
                                           Play{3, 2, 2, 1, 1536, 2048},
                                           Play{12, 5, 7, 5, 750, 1334},
                                           Play{12, 5, 7, 5, 1536, 2048}),
                         playName);

// ---- Files missing ----

// A copy of the assets made of links, with one file left out.
std::string assetsWithout(const std::string& missing, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(FABULA_SOURCE_DIR) / "assets";
  const fs::path root = fs::path(boardtest::outDir("assets-without-" + name));
  fs::remove_all(root);
  fs::path from = source, to = root;
  fs::create_directories(to);
  const fs::path rel(missing);
  for (auto part = rel.begin(); part != rel.end(); ++part) {
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().filename() != *part)
        fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    from /= *part;
    to /= *part;
    if (std::next(part) != rel.end()) fs::create_directories(to);
  }
  return root.string();
}

// The question popup's place: it keeps the handler so the test can answer yes.
engine::SceneParams gQuestion;
class Question : public engine::Scene {
 public:
  void create(const engine::SceneParams& p) override { gQuestion = p; }
};

struct Missing {
  const char* file;
  const char* name;
  int columns, rows;
  const char* line;  // what the console says
  size_t pieces;     // pieces left to play
};

class MissingFile : public BoardTest, public ::testing::WithParamInterface<Missing> {};

TEST_P(MissingFile, OneLineAndTheWayBackStillWorks) {
  const auto& c = GetParam();
  resources = c.file[0] ? assetsWithout(c.file, c.name) : std::string();
  start(750, 1334, boardtest::outDir(std::string("missing-") + c.name));
  engine::runtime().scenes().registerScene<Question>("alertpopup");
  auto* b = openBoard(1, c.columns, c.rows);
  ASSERT_NE(b, nullptr);
  harness->shot("board");
  int matching = 0;
  for (const auto& l : lines) matching += l.find(c.line) != std::string::npos;
  EXPECT_EQ(matching, 1) << c.line;
  EXPECT_EQ(b->testPieces().size(), c.pieces);

  // The device's back key asks the question; yes leads to the choice screen.
  engine::input().key("back");
  harness->wait(400);
  ASSERT_EQ(engine::runtime().scenes().getSceneName("overlay"), "alertpopup");
  ASSERT_TRUE(gQuestion.call("handler"));
  harness->wait(600);
  EXPECT_EQ(harness->currentScene(), "choosepuzzle");
  gQuestion = {};
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingFile,
    ::testing::Values(Missing{"", "layout", 9, 9, "layout9x9.xml", 0},
                      Missing{"resource/puzzle/masks/2x2/mask2.png", "mask", 2, 2, "mask2.png", 4},
                      Missing{"library/chispa/page1.jpg", "illustration", 2, 2, "page1.jpg", 4},
                      Missing{"resource/puzzle/puzzlescreen.xml", "description", 2, 2,
                              "Error: Scene XML file doesn't exist", 4}),
    [](const ::testing::TestParamInfo<Missing>& i) { return std::string(i.param.name); });

}  // namespace
