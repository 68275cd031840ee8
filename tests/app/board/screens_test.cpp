// The board on screens of every density and shape: a piece dropped on its own home stays there
// (also where a canvas unit is more than two device pixels), the top buttons keep clear of the
// screen's edge, and the buttons wait while the last piece settles so the finish popup is not
// replaced a moment later.
#include "support.h"

using boardtest::BoardTest;
using engine::TouchPhase;

namespace {

struct DropCase {
  int deviceW, deviceH, columns, rows;
};

class HomeDrop : public BoardTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(HomeDrop, EveryPieceDroppedOnItsHomeStaysThere) {
  const DropCase c = GetParam();
  start(c.deviceW, c.deviceH);
  auto* b = openBoard(2, c.columns, c.rows);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->testPieces().size(), static_cast<size_t>(c.columns * c.rows));
  for (size_t n = 0; n < b->testPieces().size(); ++n) {
    // Whichever piece shows in the tray first, dropped on its own home.
    int piece = 0;
    for (const auto& v : b->testPieces())
      if (v.visibleInTray && !piece) piece = v.pId;
    ASSERT_TRUE(piece) << "no piece left to pull out of the tray";
    SCOPED_TRACE(piece);
    pullAndDrop(piece, pieceView(piece).home);
    EXPECT_FALSE(pieceView(piece).inTray) << "went back into the tray";
    ASSERT_TRUE(b->model().placed(piece));
    harness->wait(400);
  }
  EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "puzzlefinishedpopup");
}

INSTANTIATE_TEST_SUITE_P(Devices, HomeDrop,
                         ::testing::Values(DropCase{2048, 2732, 2, 2},   // 2.13 pixels a unit
                                           DropCase{2048, 2732, 3, 3},   //
                                           DropCase{1536, 2048, 2, 2},   // 1.6
                                           DropCase{750, 1334, 2, 2}));  // 1

class TopButtons : public BoardTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TopButtons, KeepClearOfTheScreensEdge) {
  start(GetParam().first, GetParam().second);
  auto* b = openBoard(1, 2, 2);
  ASSERT_NE(b, nullptr);
  const engine::Rect screen = engine::displayConfig().visibleArea();
  std::vector<const engine::DisplayObject*> buttons{
      b->screenItem("backbutton")->pDisplayGroup.get(), b->referenceButton()};
  for (const char* id : {"restartbutton", "bookbutton"})
    buttons.push_back(b->screenItem(id)->pDisplayGroup.get());
  const float margin = fabula::PuzzleScene::kButtonMargin - 0.01f;
  float previousRight = screen.xMin;
  for (const auto& button : buttons) {
    const engine::Rect box = button->contentBounds();
    EXPECT_GE(box.yMin, screen.yMin + margin);
    EXPECT_GE(box.xMin, screen.xMin + margin);
    EXPECT_LE(box.xMax, screen.xMax - margin);
    EXPECT_GT(box.xMin, previousRight) << "buttons overlap";
    previousRight = box.xMax;
  }
}

// The canvas is cropped at the top on a 3:4 tablet and at the sides on phones.
INSTANTIATE_TEST_SUITE_P(Devices, TopButtons,
                         ::testing::Values(std::pair{1536, 2048}, std::pair{2048, 2732},
                                           std::pair{750, 1334}, std::pair{1125, 2436}));

TEST_F(BoardTest, TheButtonsWaitWhileTheLastPieceSettles) {
  start();
  auto* b = openBoard(3, 2, 2);
  ASSERT_NE(b, nullptr);
  const auto tapButton = [&](const char* id) {
    const engine::Rect box = b->screenItem(id)->pDisplayGroup->contentBounds();
    const engine::Point origin = engine::displayConfig().canvasToContent(0, 0);
    harness->tap((box.xMin + box.xMax) / 2 - origin.x, (box.yMin + box.yMax) / 2 - origin.y);
  };
  auto& scenes = engine::runtime().scenes();
  const int count = static_cast<int>(b->testPieces().size());
  for (int piece = 1; piece < count; ++piece) {
    placeLoose(piece, homeOf(piece).x, homeOf(piece).y);
    b->checkSnapPoints(piece);
  }
  harness->wait(400);
  ASSERT_FALSE(b->lastPieceSettling());
  const int last = count;
  placeLoose(last, homeOf(last).x + 20, homeOf(last).y);
  b->checkSnapPoints(last);
  ASSERT_TRUE(b->model().placed(last));
  EXPECT_TRUE(b->lastPieceSettling());
  // During the 300 ms snap: restart, back key and book open nothing.
  tapButton("restartbutton");
  harness->key("back");
  tapButton("bookbutton");
  EXPECT_EQ(scenes.getSceneName("overlay"), "");
  EXPECT_EQ(scenes.getSceneName("current"), "puzzle");
  harness->wait(400);
  EXPECT_FALSE(b->lastPieceSettling());
  EXPECT_EQ(scenes.getSceneName("overlay"), "puzzlefinishedpopup");
  EXPECT_EQ(fabula::gPuzzlesData->getPuzzleLevel("3").value_or(0), 1) << "the level was stored";
  // Closed, the finished board's buttons work again.
  finishPopup()->close();
  harness->wait(1000);
  ASSERT_EQ(scenes.getSceneName("overlay"), "");
  tapButton("restartbutton");
  harness->wait(300);
  EXPECT_EQ(scenes.getSceneName("overlay"), "chooselevelpopup");
}

}  // namespace
