// The cut itself: pieces tile the frame exactly, neighbours share their edge point for
// point, border edges are straight, tabs stay inside the frame and every edge is a
// smooth chain with one real tab, for every level.
#include "geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout.h"
#include "levels.h"
#include "raster.h"

namespace layoutgen {
namespace {

// Tests the geometry of the cut and the rasteriser that turns it into masks. The EveryLevel
// fixture cuts a fresh puzzle from one fixed seed for each entry of kLevels, and its tests view
// that cut in several ways: as filled samples, as shared point lists and as curves. The Cut tests
// build puzzles directly to compare and vary seeds. The Raster tests use plain shapes whose
// coverage can be worked out by hand. No test leaves state for another, so their order does not
// matter.
constexpr std::uint64_t kSeed = 7;
constexpr int kW = static_cast<int>(kFrameWidth);
constexpr int kH = static_cast<int>(kFrameHeight);

// unit() is the shorter side of a grid cell. Tab limits are fractions of it, so one set of limits
// serves coarse and fine grids.
class EveryLevel : public testing::TestWithParam<LevelSize> {
 protected:
  Puzzle puzzle{GetParam().columns, GetParam().rows, kSeed};
  double unit() const {
    return std::min(kFrameWidth / puzzle.columns(), kFrameHeight / puzzle.rows());
  }
};

TEST_P(EveryLevel, FindsACleanCut) { EXPECT_TRUE(puzzle.valid()); }

// Adds up what the pieces claim, pixel by pixel over the frame. With 4 × 4 samples a pixel must
// total 16, and on a cut that total comes from several pieces, such as 10 from one and 6 from its
// neighbour.
TEST_P(EveryLevel, PiecesTileTheFrameSampleForSample) {
  // Every sample of every frame pixel belongs to exactly one piece: no gap, no overlap.
  std::vector<int> sum(static_cast<std::size_t>(kW) * kH, 0);
  const PixelRect frame{0, 0, kW, kH};
  for (int r = 0; r < puzzle.rows(); ++r)
    for (int c = 0; c < puzzle.columns(); ++c) {
      std::vector<Vec2> poly = puzzle.piecePolygon(c, r);
      // The margin of 1 enlarges only the rectangle, not the shape, and the frame clips it.
      // cov.rect then gives the offset for adding into sum.
      Coverage cov = rasterize(poly, boundingRect(poly, 1, frame));
      for (int y = 0; y < cov.rect.h; ++y)
        for (int x = 0; x < cov.rect.w; ++x)
          sum[static_cast<std::size_t>(cov.rect.y + y) * kW + cov.rect.x + x] += cov.at(x, y);
    }
  // Counts each bad pixel but describes just the first five, since wrong++ is reached only for a
  // bad pixel.
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (sum[static_cast<std::size_t>(y) * kW + x] != kSamplesPerPixel && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds "
                      << sum[static_cast<std::size_t>(y) * kW + x] << " samples";
  EXPECT_EQ(wrong, 0);
}

// Sides are indexed 0 top, 1 right, 2 bottom, 3 left. Pieces walk their outlines in the same
// turning direction, so two neighbours hold their common edge in opposite orders and one copy is
// reversed before comparing.
TEST_P(EveryLevel, NeighboursShareTheirEdgePointForPoint) {
  for (int r = 0; r < puzzle.rows(); ++r)
    for (int c = 0; c < puzzle.columns(); ++c) {
      auto sides = puzzle.pieceSides(c, r);
      if (c + 1 < puzzle.columns()) {
        auto right = sides[1];
        auto neighbourLeft = puzzle.pieceSides(c + 1, r)[3];
        std::reverse(neighbourLeft.begin(), neighbourLeft.end());
        // Exact equality, not nearness: the rasteriser decides who owns a sample from the edge
        // crossing, and differing bits could leave a gap or an overlap.
        EXPECT_EQ(right, neighbourLeft)
            << "between (" << c << "," << r << ") and its right neighbour";
      }
      if (r + 1 < puzzle.rows()) {
        auto bottom = sides[2];
        auto neighbourTop = puzzle.pieceSides(c, r + 1)[0];
        std::reverse(neighbourTop.begin(), neighbourTop.end());
        EXPECT_EQ(bottom, neighbourTop) << "between (" << c << "," << r << ") and the piece below";
      }
    }
}

// Horizontal lines are numbered 0 to rows() and vertical ones 0 to columns(), so the first and
// last of each are the frame border.
TEST_P(EveryLevel, BorderEdgesAreStraightAndFlushWithTheFrame) {
  for (int c = 0; c < puzzle.columns(); ++c) {
    for (Vec2 p : puzzle.horizontal(c, 0).points) EXPECT_EQ(p.y, 0.0);
    for (Vec2 p : puzzle.horizontal(c, puzzle.rows()).points) EXPECT_EQ(p.y, kFrameHeight);
  }
  for (int r = 0; r < puzzle.rows(); ++r) {
    for (Vec2 p : puzzle.vertical(0, r).points) EXPECT_EQ(p.x, 0.0);
    for (Vec2 p : puzzle.vertical(puzzle.columns(), r).points) EXPECT_EQ(p.x, kFrameWidth);
  }
  EXPECT_EQ(puzzle.vertex(0, 0), (Vec2{0, 0}));
  EXPECT_EQ(puzzle.vertex(puzzle.columns(), puzzle.rows()), (Vec2{kFrameWidth, kFrameHeight}));
}

TEST_P(EveryLevel, EveryInnerEdgeHasOneTabWellInsideTheFrame) {
  const double margin = 0.25 * unit();
  for (const Edge* e : puzzle.allEdges()) {
    if (e->border) continue;
    Vec2 a = e->points.front(), b = e->points.back();
    double len = std::hypot(b.x - a.x, b.y - a.y);
    double most = 0, least = 0;  // signed distance from the chord, both sides
    for (Vec2 p : e->points) {
      EXPECT_TRUE(p.x >= 0 && p.x <= kFrameWidth && p.y >= 0 && p.y <= kFrameHeight);
      // Cross product over chord length. From (0, 0) to (10, 0), the point (5, 3) gives 10 × 3 /
      // 10 = 3; the sign tells the side.
      double d = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
      most = std::max(most, d);
      least = std::min(least, d);
      if (std::fabs(d) > 0.05 * unit()) {  // part of the tab: keep clear of the border
        EXPECT_GT(p.x, margin);
        EXPECT_LT(p.x, kFrameWidth - margin);
        EXPECT_GT(p.y, margin);
        EXPECT_LT(p.y, kFrameHeight - margin);
      }
    }
    // A real tab on one side; on the other only the shoulders' gentle wobble.
    double tab = std::max(most, -least), other = std::min(most, -least);
    // The larger reach counts as the tab whichever side it is on: extremes of 40 and −3 give tab
    // 40 and other 3.
    EXPECT_GT(tab, 0.2 * unit());
    EXPECT_LT(tab, 0.34 * unit());
    EXPECT_LT(other, 0.05 * unit());
  }
}

TEST_P(EveryLevel, EdgesAreSmoothChainsOfCurves) {
  for (const Edge* e : puzzle.allEdges()) {
    ASSERT_FALSE(e->curves.empty());
    EXPECT_EQ(e->curves.front().p0, e->points.front());
    EXPECT_EQ(e->curves.back().p1, e->points.back());
    for (std::size_t i = 1; i < e->curves.size(); ++i) {
      const Cubic& in = e->curves[i - 1];
      const Cubic& out = e->curves[i];
      ASSERT_EQ(in.p1, out.p0) << "curves " << i - 1 << " and " << i << " do not meet";
      // Same tangent direction on both sides of the joint: no kinks in the shape.
      Vec2 t0{in.p1.x - in.c2.x, in.p1.y - in.c2.y}, t1{out.c1.x - out.p0.x, out.c1.y - out.p0.y};
      // Together these give the angle between the two tangents, 0 when they point the same way.
      // The dot product is needed too: a full reversal also has a zero cross product, but its
      // angle is π.
      double crossed = t0.x * t1.y - t0.y * t1.x, dotted = t0.x * t1.x + t0.y * t1.y;
      EXPECT_NEAR(std::atan2(crossed, dotted), 0.0, 1e-6) << "kink at joint " << i;
    }
    // The flattened points follow the curves closely.
    for (const Cubic& c : e->curves) {
      // Takes the middle of each curve and finds the nearest point on the flattened segments; 0.1
      // frame units or more away fails.
      Vec2 mid = pointOnCubic(c, 0.5);
      double best = 1e9;
      for (std::size_t k = 0; k + 1 < e->points.size(); ++k) {
        Vec2 p = e->points[k], q = e->points[k + 1];
        double dx = q.x - p.x, dy = q.y - p.y;
        // Clamping keeps the nearest point within the segment rather than on its endless line.
        double t =
            std::clamp(((mid.x - p.x) * dx + (mid.y - p.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x + t * dx - mid.x, p.y + t * dy - mid.y));
      }
      EXPECT_LT(best, 0.1);
    }
  }
}

TEST_P(EveryLevel, TabsVaryFromEdgeToEdge) {
  double smallest = 1e9, largest = 0;
  int left = 0, right = 0;
  for (int r = 1; r < puzzle.rows(); ++r)
    for (int c = 0; c < puzzle.columns(); ++c) {
      const TabShape& t = puzzle.horizontalTab(c, r);
      smallest = std::min(smallest, t.head);
      largest = std::max(largest, t.head);
      (t.side > 0 ? right : left)++;
    }
  // columns × (rows − 1) is the number of tabs looked at. A 2 × 2 puzzle has just two, which may
  // well share a side, so the checks begin at 3 × 3 with six.
  if (puzzle.columns() * (puzzle.rows() - 1) >= 6) {
    EXPECT_GT(largest - smallest, 0.005);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
  }
}

// Runs each TEST_P above once per level, with levelName supplying the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::ValuesIn(kLevels), levelName);

TEST(Cut, SameSeedSameCutOtherSeedOtherCut) {
  Puzzle a(4, 6, 11), b(4, 6, 11), c(4, 6, 12);
  for (int r = 0; r < 6; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(a.piecePolygon(col, r), b.piecePolygon(col, r));
  // Piece (1, 1) lies inside the grid with four cut sides, so a different seed has all of them to
  // show itself in.
  EXPECT_NE(a.piecePolygon(1, 1), c.piecePolygon(1, 1));
}

TEST(Cut, ManySeedsGiveCleanCuts) {
  // The re-roll of colliding tabs must succeed for ordinary seeds, the tightest grid too.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    // This grid has 58 inner edges, 28 upright and 30 level, more than the other levels.
    Puzzle p(5, 7, seed);
    EXPECT_TRUE(p.valid()) << "seed " << seed;
  }
}

TEST(Raster, GrowWidensByAboutOnePixel) {
  // A 10 × 10 square grown by one pixel covers a 12 × 12 square, corners rounded.
  std::vector<Vec2> square{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  Coverage plain = rasterize(square, {0, 0, 20, 20});
  Coverage grown = rasterize(square, {0, 0, 20, 20}, 1.0);
  int plainSum = 0, grownSum = 0;
  for (int s : plain.samples) plainSum += s;
  for (int s : grown.samples) grownSum += s;
  EXPECT_EQ(plainSum, 100 * kSamplesPerPixel);
  // The four sides add 4 × 10 pixels to the 100, giving 140; full corners would make 144. Each
  // rounded corner pixel holds 8 of its 16 samples, so the sum comes to 142 pixels' worth.
  EXPECT_GT(grownSum, 140 * kSamplesPerPixel);
  EXPECT_LT(grownSum, 144 * kSamplesPerPixel);
  // One pixel of growth is a radius of 4 samples: it just fills pixel 4, beside the edge at x = 5,
  // and stops before pixel 3.
  EXPECT_EQ(grown.at(4, 10), kSamplesPerPixel);
  EXPECT_EQ(grown.at(3, 10), 0);
  EXPECT_EQ(grown.at(4, 4), grown.at(15, 15));
  EXPECT_LT(grown.at(4, 4), kSamplesPerPixel);
}

TEST(Raster, HalfCoveredPixelsAreAntiAliased) {
  std::vector<Vec2> tri{{0, 0}, {8, 0}, {0, 8}};
  Coverage cov = rasterize(tri, {0, 0, 8, 8});
  EXPECT_EQ(cov.at(0, 0), kSamplesPerPixel);
  // The slope crosses this pixel from corner to corner. Samples exactly on it fall outside by the
  // half-open rule, which leaves 6 of 16.
  EXPECT_GT(cov.at(3, 4), 0);  // the diagonal runs through these pixels
  EXPECT_LT(cov.at(3, 4), kSamplesPerPixel);
  EXPECT_EQ(cov.at(7, 7), 0);
}

}  // namespace
}  // namespace layoutgen
