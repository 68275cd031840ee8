// The play of the board: snapping reach and order, blocked homes, pulling versus scrolling
// the tray, returning a piece to its slot, the tray arrows, and what completion stores.
#include <cmath>

#include "support.h"

using boardtest::BoardTest;
using engine::TouchPhase;

namespace {

// Plays the board through simulated touches and through direct calls that put a piece down loose
// and ask for a snap. A drop is decided at once in the board's model, while the piece slides home
// in a tween, so model checks follow the call directly and position checks come after a wait. The
// tray tests send touches frame by frame, because the first movement decides whether the piece is
// pulled or the tray scrolls. The completion tests place every piece without running a frame, then
// let time pass for the popup and the stored level.
class SnapTest : public BoardTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use the board pointer
  // without checking it again.
  void SetUp() override {
    start();
    b = openBoard(1, 4, 4);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->testPieces().size(), 16u);
  }
  const fabula::BoardModel::Home& home(int id) { return homeOf(id); }
  bool placed(int id) { return b->model().placed(id); }
  int homeTaken(int id) { return b->model().homeTaken(id); }
  engine::Point local(int id) { return pieceView(id).local; }
  fabula::PuzzleScene* b = nullptr;
};

TEST_F(SnapTest, ReachIsHalfThePieceWidthExclusive) {
  // Piece 16 is the top-left corner: moving it left takes it away from every other home.
  const int p = 16;
  // The three cases lie just inside, exactly on and beyond the limit; the middle one fixes the
  // comparison as strictly less than.
  const double reach = pieceView(p).width / 2;
  struct Case {
    double distance;
    bool snaps;
  } cases[] = {{reach - 0.01, true}, {reach, false}, {reach + 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    placeLoose(p, home(16).x - c.distance, home(16).y);
    b->checkSnapPoints(p);
    EXPECT_EQ(placed(p), c.snaps);
    EXPECT_EQ(homeTaken(p), c.snaps ? 16 : 0);
    // The snapping case starts a slide towards home; left running, it could still move the piece
    // during the next case.
    engine::runtime().tweens().cancelTag(fabula::PuzzleScene::kSnapTag);
  }
}

TEST_F(SnapTest, FirstHomeWithinReachWinsOverTheNearest) {
  // A point nearer a higher-numbered home but within reach of a lower one (and of no
  // home numbered lower still).
  const int p = 16;
  const double reach = pieceView(p).width / 2;
  const auto dist = [&](int k, double x, double y) {
    return std::hypot(home(k).x - x, home(k).y - y);
  };
  int lo = 0;
  double x = 0, y = 0;
  // Takes the first pair that fits; setting lo ends both loops.
  for (int a = 1; a <= 16 && !lo; ++a)
    for (int c = a + 1; c <= 16 && !lo; ++c) {
      // The point lies 60% of the way from a to c, so c is always the nearer. With homes 100 apart
      // it is 60 from a and 40 from c, and a reach of 70 would cover both.
      const double px = home(a).x + (home(c).x - home(a).x) * 0.6,
                   py = home(a).y + (home(c).y - home(a).y) * 0.6;
      if (dist(a, px, py) >= reach) continue;
      // A home numbered below a and also within reach would win instead, and the expected answer
      // would be wrong.
      bool lower = false;
      for (int k = 1; k < a; ++k) lower = lower || dist(k, px, py) < reach;
      if (lower) continue;
      lo = a;
      x = px;
      y = py;
      ASSERT_LT(dist(c, px, py), dist(a, px, py));
    }
  ASSERT_GT(lo, 0) << "no two homes close enough";
  placeLoose(p, x, y);
  b->checkSnapPoints(p);
  EXPECT_EQ(homeTaken(p), lo);
  // The home is taken at once, but the piece only stands exactly on it when the slide has ended.
  harness->wait(400);
  EXPECT_FLOAT_EQ(local(p).x, static_cast<float>(home(lo).x));
  EXPECT_FLOAT_EQ(local(p).y, static_cast<float>(home(lo).y));
}

TEST_F(SnapTest, WrongHomeSnapsAndBlocksOwnHomePlaces) {
  const int wrong = 3, owner = 5;
  // Piece 3 goes exactly onto the home of piece 5: it snaps and occupies the home, but does not
  // count as placed.
  placeLoose(wrong, home(5).x, home(5).y);
  b->checkSnapPoints(wrong);
  EXPECT_EQ(homeTaken(wrong), 5);
  EXPECT_FALSE(placed(wrong));
  EXPECT_EQ(soundCount("snap"), 1);
  harness->wait(400);

  // The rightful piece dropped there now stays where it fell, silently.
  placeLoose(owner, home(5).x + 3, home(5).y + 2);
  b->checkSnapPoints(owner);
  EXPECT_EQ(homeTaken(owner), 0);
  EXPECT_FALSE(placed(owner));
  EXPECT_FLOAT_EQ(local(owner).x, static_cast<float>(home(5).x + 3));
  // The one sound is the earlier snap of the wrong piece; the blocked drop adds neither kind.
  EXPECT_EQ(soundCount("snap") + soundCount("sparkle"), 1);

  // Lifting the wrong piece frees the home.
  placeLoose(owner, 480, 300);
  // The owner was moved aside first, so the touch at this home meets piece 3.
  const auto v = pieceView(3);
  touch(TouchPhase::Began, v.position);
  harness->frame();
  // The home is free as soon as the touch begins, before any movement or drop.
  EXPECT_EQ(homeTaken(wrong), 0);
  // Carried well away, so that letting go does not put it back on home 5.
  touch(TouchPhase::Moved, {v.position.x + 300, v.position.y - 200});
  harness->frame();
  touch(TouchPhase::Ended, {v.position.x + 300, v.position.y - 200});
  harness->frame();

  placeLoose(owner, home(5).x + 3, home(5).y + 2);
  b->checkSnapPoints(owner);
  EXPECT_TRUE(placed(owner));
  EXPECT_EQ(soundCount("sparkle"), 1);
  EXPECT_TRUE(b->emitter()->isEmitting());
  // The sparkle sits on the home's centre, not 3 units to the right where the piece was dropped.
  EXPECT_FLOAT_EQ(b->emitter()->x(), static_cast<float>(home(5).x));
  // A placed piece no longer follows the finger.
  harness->wait(400);
  // Read after the slide, so the touch begins where the piece finally rests.
  const auto placed = pieceView(5);
  touch(TouchPhase::Began, placed.position);
  touch(TouchPhase::Moved, {placed.position.x + 80, placed.position.y + 80});
  touch(TouchPhase::Ended, {placed.position.x + 80, placed.position.y + 80});
  harness->frame();
  EXPECT_FLOAT_EQ(local(owner).x, static_cast<float>(home(5).x));
}

// ---- Tray: pull versus scroll ----

struct PullCase {
  // The finger's first movement from the piece's centre; a negative dy is upwards.
  float dx, dy;
  // Both are false when the movement is too small to decide either way.
  bool pulled, scrolls;
};

class PullTest : public BoardTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(PullTest, SidewaysFirstThenVertical) {
  start();
  auto* b = openBoard(2, 4, 4);
  ASSERT_NE(b, nullptr);
  const auto& c = GetParam();
  // The piece in the second slot, well inside the tray's window.
  auto items = b->trayOrder();
  ASSERT_GE(items.size(), 3u);
  // Kept by id, since the order of the tray changes once a piece is pulled out.
  const int p = items[1];
  const auto v = pieceView(p);
  const float before = b->trayScrollX();
  touch(TouchPhase::Began, v.position);
  harness->frame();
  touch(TouchPhase::Moved, {v.position.x + c.dx, v.position.y + c.dy});
  harness->frame();
  EXPECT_EQ(!pieceView(p).inTray, c.pulled);
  // Scrolling means that the tray itself has taken over the touch, which is checked before any
  // further movement.
  EXPECT_EQ(engine::input().focus(0) == b->tray(), c.scrolls);
  // Once the tray has the touch, the finger drags the tray and not the piece.
  touch(TouchPhase::Moved, {v.position.x + c.dx * 4, v.position.y + c.dy});
  harness->frame();
  if (c.scrolls) {
    EXPECT_NE(b->trayScrollX(), before);
    EXPECT_TRUE(pieceView(p).inTray);
  }
  touch(TouchPhase::Ended, {v.position.x + c.dx * 4, v.position.y + c.dy});
  harness->wait(600);
  EXPECT_EQ(engine::input().liveTouches(), 0u);
}

// Four units up or down pull the piece and three do nothing. Sixteen sideways scroll, and sideways
// is judged first: -16 with -10 scrolls although 10 alone would pull. At 15 sideways the tray does
// not take over, so the 4 upwards pull.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, PullTest,
    ::testing::Values(PullCase{0, -4, true, false}, PullCase{0, 4, true, false},
                      PullCase{0, -3, false, false}, PullCase{16, 0, false, true},
                      PullCase{-16, -10, false, true}, PullCase{15, -4, true, false}));

TEST_F(BoardTest, PieceDroppedOverTheTrayTakesItsSlotAndKeepsTheScroll) {
  start();
  auto* b = openBoard(3, 4, 4);
  ASSERT_NE(b, nullptr);
  // Starts from a scrolled tray, so that a return which reset the scroll to 0 would be noticed at
  // the end.
  b->onRightButton();
  harness->wait(500);
  const float scroll = b->trayScrollX();
  ASSERT_FLOAT_EQ(scroll, static_cast<float>(-b->slotPitch()));

  auto items = b->trayOrder();
  const int p = items[2];
  pullAndDrop(p, {pieceView(p).position.x, 600});
  harness->wait(600);
  ASSERT_FALSE(pieceView(p).inTray);
  EXPECT_EQ(b->trayOrder().size(), 15u);

  // Drop it over the tray between the pieces now in slots 4 and 5.
  items = b->trayOrder();
  const auto a = pieceView(items[3]).position, c = pieceView(items[4]).position;
  // Slots 4 and 5 have their centres at 3.5 and 4.5 pitches, so the target is at 4 pitches, the
  // border between them.
  const engine::Point target{(a.x + c.x) / 2, a.y};
  pullAndDropFromBoard(p, target);
  harness->wait(700);
  EXPECT_TRUE(pieceView(p).inTray);
  items = b->trayOrder();
  ASSERT_EQ(items.size(), 16u);
  // The piece takes index 4 and the one that was there moves on to index 5.
  EXPECT_EQ(items[4], p);
  const double pitch = b->slotPitch();
  for (size_t k = 0; k < items.size(); ++k) {
    // Every piece is centred in its slot, at 0.5, 1.5, 2.5 pitches and so on, which shows that the
    // gap was opened and no slot left empty.
    EXPECT_NEAR(pieceView(items[k]).local.x, k * pitch + pitch / 2, 0.01) << k;
    EXPECT_NEAR(pieceView(items[k]).scale, b->trayScale(), 1e-4) << k;
  }
  EXPECT_FLOAT_EQ(b->trayScrollX(), scroll);
}

struct ArrowCase {
  // Here pulled is how many pieces leave the tray first, and steps how many presses of the right
  // arrow still move it.
  int columns, rows, pulled, steps;
};

class ArrowTest : public BoardTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowTest, RightArrowStopsAtTheLimit) {
  start();
  const auto& c = GetParam();
  auto* b = openBoard(4, c.columns, c.rows);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < c.pulled; ++i) {
    // The order is read again each time, as the next piece has moved up to the front.
    const int p = b->trayOrder().front();
    pullAndDrop(p, {480, 500});
    harness->wait(600);
  }
  b->onLeftButton();
  harness->wait(400);
  EXPECT_FLOAT_EQ(b->trayScrollX(), 0) << "the left arrow never passes the start";
  int steps = 0;
  // Twelve presses are more than any case needs, so an arrow that never stopped would end the loop
  // with a wrong count and not hang the test.
  for (int i = 0; i < 12; ++i) {
    const float before = b->trayScrollX();
    b->onRightButton();
    harness->wait(400);
    // A press that leaves the scroll unchanged marks the limit and is not counted.
    if (b->trayScrollX() == before) break;
    ++steps;
    EXPECT_FLOAT_EQ(b->trayScrollX(), static_cast<float>(-steps * b->slotPitch()));
  }
  EXPECT_EQ(steps, c.steps);
}

// The steps are the pieces left in the tray minus three: 4 give 1, 3 give 0, 5 give 2 and 9 give
// 6.
INSTANTIATE_TEST_SUITE_P(Limits, ArrowTest,
                         ::testing::Values(ArrowCase{2, 2, 0, 1}, ArrowCase{2, 2, 1, 0},
                                           ArrowCase{3, 3, 4, 2}, ArrowCase{3, 3, 0, 6}));

// ---- Completion ----

struct CompletionCase {
  int stored;  // 0: never finished
  int columns, rows;
  // Stars shown by the popup for this finish: the new level if it beats the stored one, otherwise
  // 0.
  int stars;
  int storedAfter;
};

class CompletionTest : public BoardTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, StoresOnlyABetterLevel) {
  start();
  const auto& c = GetParam();
  // The earlier result has to be stored before the board is finished, as that is what the new
  // level is compared with.
  if (c.stored) fabula::gPuzzlesData->completePuzzle(9, c.stored);
  auto* b = openBoard(9, c.columns, c.rows);
  ASSERT_NE(b, nullptr);
  // No frame runs inside this loop, so all the slides are still pending when the popup is first
  // looked for.
  for (const auto& v : b->testPieces()) {
    placeLoose(v.pId, homeOf(v.pId).x, homeOf(v.pId).y);
    b->checkSnapPoints(v.pId);
  }
  EXPECT_EQ(finishPopup(), nullptr) << "completion waits for the snap tween";
  harness->wait(700);
  auto* popup = finishPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->pLevel, c.stars);
  EXPECT_EQ(popup->pVictoryStars.size(), static_cast<size_t>(c.stars));
  EXPECT_EQ(fabula::gPuzzlesData->getPuzzleLevel(9).value_or(0), c.storedAfter);
  // A fresh object loads the file again, which proves that the level was written and not just kept
  // in memory.
  fabula::PuzzlesData reread;
  reread.loadFile();
  EXPECT_EQ(reread.getPuzzleLevel(9).value_or(0), c.storedAfter);
  EXPECT_TRUE(b->inputBlocked());
  EXPECT_EQ(std::count(sink->names.begin(), sink->names.end(), "finish_puzzle"), 1);
}

// A 3x3 board is level 2, 2x2 is level 1 and 5x7 is level 5. With 2 stored, an equal or lower
// level gives no stars and leaves the 2, while 5 replaces it and shows five.
INSTANTIATE_TEST_SUITE_P(Levels, CompletionTest,
                         ::testing::Values(CompletionCase{0, 3, 3, 2, 2},
                                           CompletionCase{2, 3, 3, 0, 2},
                                           CompletionCase{2, 2, 2, 0, 2},
                                           CompletionCase{2, 5, 7, 5, 5}));

}  // namespace
