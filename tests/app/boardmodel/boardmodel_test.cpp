// The board's rules without a screen: reach, the order homes are tried in, taken homes, the
// wrong piece's home, lifting, completion exactly with the last piece, and damaged numbers.
#include "app/core/board/boardmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using fabula::BoardModel;
using Outcome = BoardModel::Outcome;

// Ordered comparisons with NaN are all false, so the plays below check that a NaN coordinate or
// reach ends as a miss.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Four homes in a square, each its own piece's; a reach of 50 unless a step says otherwise.
BoardModel square() {
  // Each entry is x, y and the owning piece; a home's number is its place in the list, from 1.
  // Neighbours stand 200 apart, so at a reach of 50 no point is near two homes, and the middle
  // (200, 200) is about 141 from all four.
  return BoardModel({{100, 100, 1}, {300, 100, 2}, {100, 300, 3}, {300, 300, 4}}, 4);
}

// The defaults describe a miss, so a drop that should catch nothing gives only the piece and the
// point. Lift and Release use the piece alone.
struct Step {
  enum Op { Drop, Lift, Release } op;
  int piece;
  double x = 0, y = 0;
  Outcome outcome = Outcome::Missed;
  int home = 0;
  double reach = 50;
};

struct Play {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> placed;  // pieces placed at the end
  // This also counts a piece resting on another's home, which is missing from placed. It is read
  // for pieces 1 to 4, so it needs four entries, with 0 for a piece on no home.
  std::vector<int> taken;   // per piece 1..4, the home it stands on at the end
};

class Rules : public ::testing::TestWithParam<Play> {};

// Drops are checked as they happen; lifts and releases return nothing here and show only in later
// drops and in the state at the end.
TEST_P(Rules, Play) {
  const Play& play = GetParam();
  BoardModel board = square();
  for (size_t i = 0; i < play.steps.size(); ++i) {
    const Step& s = play.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    if (s.op == Step::Lift) {
      // Lifting frees the home under a wrongly dropped piece but leaves a placed piece where it
      // is; release is what makes a placed piece loose.
      board.lift(s.piece);
    } else if (s.op == Step::Release) {
      board.release(s.piece);
    } else {
      const BoardModel::Drop d = board.drop(s.piece, s.x, s.y, s.reach);
      EXPECT_EQ(d.outcome, s.outcome);
      EXPECT_EQ(d.home, s.home);
    }
  }
  for (int p = 1; p <= 4; ++p) {
    const bool placed = std::find(play.placed.begin(), play.placed.end(), p) != play.placed.end();
    EXPECT_EQ(board.placed(p), placed) << "piece " << p;
    // A piece on a wrong home holds that home yet can still be moved; only being placed fixes it.
    EXPECT_EQ(board.canMove(p), !placed) << "piece " << p;
    EXPECT_EQ(board.homeTaken(p), play.taken[static_cast<size_t>(p - 1)]) << "piece " << p;
  }
  // No play may put all four pieces home, or this check fails; completion has its own test below.
  EXPECT_FALSE(board.complete());
}

using S = Step;
// Reach is exclusive: a drop at x 149.99 is 49.99 from home 1 and catches, one at 150 is exactly
// 50 away and misses. In FirstHomeInOrderWins, x 210 is 110 from home 1 and 90 from home 2; with a
// reach of 150 both qualify, and list order decides, not distance. In TakenHomeBlocksItsOwner,
// homes 2 and 3 are also within 250, yet the result is Blocked on home 1.
INSTANTIATE_TEST_SUITE_P(
    Drops, Rules,
    ::testing::Values(
        Play{"JustInsideReachPlaces",
             {{S::Drop, 1, 149.99, 100, Outcome::Placed, 1}},
             {1},
             {1, 0, 0, 0}},
        Play{"AtReachMisses", {{S::Drop, 1, 150, 100}}, {}, {0, 0, 0, 0}},
        Play{"BetweenHomesMisses", {{S::Drop, 1, 200, 200}}, {}, {0, 0, 0, 0}},
        // Nearer home 2 but within reach of home 1 too: the first home tried wins.
        Play{"FirstHomeInOrderWins",
             {{S::Drop, 2, 210, 100, Outcome::WrongHome, 1, 150}},
             {},
             {0, 1, 0, 0}},
        Play{"WrongHomeIsTakenNotPlaced",
             {{S::Drop, 2, 100, 100, Outcome::WrongHome, 1}},
             {},
             {0, 1, 0, 0}},
        // The owner dropped on its taken home stays loose; no other home is tried.
        Play{"TakenHomeBlocksItsOwner",
             {{S::Drop, 2, 100, 100, Outcome::WrongHome, 1},
              {S::Drop, 1, 110, 100, Outcome::Blocked, 1, 250}},
             {},
             {0, 1, 0, 0}},
        Play{"LiftedPieceFreesTheHome",
             {{S::Drop, 2, 100, 100, Outcome::WrongHome, 1},
              {S::Lift, 2},
              {S::Drop, 1, 100, 100, Outcome::Placed, 1},
              {S::Drop, 2, 300, 100, Outcome::Placed, 2}},
             {1, 2},
             {1, 2, 0, 0}},
        Play{"PlacedPieceStaysPut",
             {{S::Drop, 1, 100, 100, Outcome::Placed, 1}, {S::Lift, 1}, {S::Drop, 1, 300, 300}},
             {1},
             {1, 0, 0, 0}},
        Play{"ReleasedPieceIsLooseAgain",
             {{S::Drop, 1, 100, 100, Outcome::Placed, 1}, {S::Release, 1}},
             {},
             {0, 0, 0, 0}},
        Play{"DamagedNumbersMiss",
             {{S::Drop, 1, kNaN, 100},
              {S::Drop, 1, 100, 100, Outcome::Missed, 0, kNaN},
              {S::Drop, 1, kInf, kInf, Outcome::Missed, 0, kInf},
              {S::Drop, 0, 100, 100},
              {S::Drop, 5, 100, 100},
              {S::Drop, -1, 100, 100},
              {S::Lift, 9},
              {S::Release, -3}},
             {},
             {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<Play>& i) { return std::string(i.param.name); });

TEST(BoardModelTest, CompleteExactlyWhenTheLastPieceIsPlaced) {
  BoardModel board = square();
  // Same order as the homes in square(), so piece p goes home at index p - 1.
  const double homes[][2] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
  // Piece 4 first lands on piece 3's home, is lifted, then everything goes home in turn.
  ASSERT_EQ(board.drop(4, 100, 300, 50).outcome, Outcome::WrongHome);
  EXPECT_FALSE(board.complete());
  // Without this lift, piece 4 would still hold home 3 and piece 3 would be blocked when its turn
  // comes.
  board.lift(4);
  for (int p = 1; p <= 4; ++p) {
    // The last pass asks with three pieces placed, so completion cannot come one piece early.
    EXPECT_FALSE(board.complete()) << "before piece " << p;
    EXPECT_EQ(board.drop(p, homes[p - 1][0], homes[p - 1][1], 50).outcome, Outcome::Placed);
  }
  EXPECT_TRUE(board.complete());
  EXPECT_FALSE(BoardModel().complete()) << "an empty board is never done";
}

TEST(BoardModelTest, HomesWithDamagedNumbersNeverCatch) {
  // Piece 1's own home is the NaN one, and the only usable home belongs to piece 2, hence
  // WrongHome below.
  BoardModel board({{kNaN, 100, 1}, {kInf, 100, 2}, {100, 100, 2}}, 2);
  // The huge but finite reach rules out distance as the reason for a skipped home: only its
  // damaged numbers can exclude it.
  EXPECT_EQ(board.drop(1, 100, 100, 1e9).outcome, Outcome::WrongHome)
      << "the usable home is the third";
  // Skipped homes keep their numbers, so the third entry is still home 3.
  EXPECT_EQ(board.homeTaken(1), 3);
}

// The point x, y is the centre of the box, so a 40 by 40 box extends 20 to each side.
struct TrayCase {
  const char* name;
  float x, y, w, h;
  bool over;
};

class OverTray : public ::testing::TestWithParam<TrayCase> {};

TEST_P(OverTray, BoxesThatTouchCount) {
  const auto& c = GetParam();
  // The order is left, top, right, bottom, with y growing downwards.
  const engine::Rect tray{100, 1000, 600, 1200};
  EXPECT_EQ(fabula::overlapsTray({c.x, c.y}, c.w, c.h, tray), c.over);
}

// Edges are inclusive: centred at y 980 the box ends at 1000, the tray's top, and counts; at 979
// it ends at 999 and does not. LargerThanIt spans x -700 to 1300 and y 100 to 2100, so none of its
// corners lies in the tray and a test of corners alone would miss it.
INSTANTIATE_TEST_SUITE_P(Boxes, OverTray,
                         ::testing::Values(TrayCase{"Inside", 300, 1100, 40, 40, true},
                                           TrayCase{"AcrossTheTopEdge", 300, 990, 40, 40, true},
                                           TrayCase{"TouchingTheTopEdge", 300, 980, 40, 40, true},
                                           TrayCase{"JustAbove", 300, 979, 40, 40, false},
                                           TrayCase{"AcrossTheLeftEdge", 90, 1100, 40, 40, true},
                                           TrayCase{"LeftOfIt", 70, 1100, 40, 40, false},
                                           TrayCase{"RightOfIt", 621, 1100, 40, 40, false},
                                           TrayCase{"Below", 300, 1221, 40, 40, false},
                                           TrayCase{"LargerThanIt", 300, 1100, 2000, 2000, true}),
                         [](const ::testing::TestParamInfo<TrayCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
