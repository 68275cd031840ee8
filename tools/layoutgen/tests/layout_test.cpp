// What the app reads: the layout documents (through the app's own XML reader), the
// masks and their numbering, piece rectangles, tray metrics and the outline, per level.
#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/util/xmlparser.h"
#include "geometry.h"
#include "levels.h"
#include "raster.h"

namespace layoutgen {
namespace {

// Shared by the cached builds and by SameSeedGivesTheSameBytes, which rebuilds a level with this
// value and then with kSeed + 1 to see the document change.
constexpr std::uint64_t kSeed = 7;
constexpr int kW = static_cast<int>(kFrameWidth);
constexpr int kH = static_cast<int>(kFrameHeight);
constexpr double kCanvasWidth = 960;
constexpr double kCanvasHeight = 1332;

// The layout is built from this very puzzle, so tests can compare the two. Moving a Built into the
// cache moves only the pointer; the Puzzle object keeps its address.
struct Built {
  std::unique_ptr<Puzzle> puzzle;
  Layout layout;
};

// Building a level takes a moment; every test of a level shares one build.
const Built& built(LevelSize level) {
  // Callers keep references into this cache. A std::map leaves existing entries in place when
  // others are added; a container that relocates its elements would leave those references
  // dangling.
  static std::map<int, Built> cache;
  // 4x6 becomes 406 and 5x7 becomes 507. Keys stay distinct as long as a level has fewer than 100
  // rows.
  int key = level.columns * 100 + level.rows;
  auto it = cache.find(key);
  if (it == cache.end()) {
    Built b;
    b.puzzle = std::make_unique<Puzzle>(level.columns, level.rows, kSeed);
    b.layout = buildLayout(*b.puzzle);
    it = cache.emplace(key, std::move(b)).first;
  }
  return it->second;
}

// Needs EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
// missing attribute therefore records a failure and yields -1, and the test carries on.
double number(const fabula::XmlNode& node, std::string_view attr) {
  auto v = node.attr(attr);
  EXPECT_TRUE(v.has_value()) << "missing " << attr << " on " << node.name();
  return v ? std::stod(*v) : -1;
}

class Level : public testing::TestWithParam<LevelSize> {
 protected:
  const Puzzle& puzzle() const { return *built(GetParam()).puzzle; }
  const Layout& layout() const { return built(GetParam()).layout; }
  int n() const { return GetParam().columns * GetParam().rows; }
};

TEST_P(Level, DocumentReadsBackThroughTheAppsReader) {
  fabula::XmlParseResult doc = fabula::XMLParser::newParser().ParseXmlText(layout().xml);
  ASSERT_TRUE(doc) << doc.error;
  fabula::XmlNode* root = doc.document->first("layout");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ((*root)["puzzle"].size(), 1u);
  const fabula::XmlNode& puzzle = *root->first("puzzle");
  EXPECT_EQ(number(puzzle, "@columns"), GetParam().columns);
  EXPECT_EQ(number(puzzle, "@rows"), GetParam().rows);
  EXPECT_EQ(number(puzzle, "@width"), 679);
  EXPECT_EQ(number(puzzle, "@height"), 960);
  // Compared exactly, so the layout's value must survive being written as text and parsed back;
  // digits the document drops would show up here.
  EXPECT_EQ(number(puzzle, "@initscale"), layout().initScale);
  EXPECT_EQ(number(puzzle, "@piecewidth"), layout().pieceWidth);

  const fabula::XmlNode* outlines = puzzle.first("outlines");
  ASSERT_NE(outlines, nullptr);
  EXPECT_EQ(outlines->value().value_or(""), layout().outlineFileName());
  EXPECT_EQ(number(*outlines, "@width"), 679);
  EXPECT_EQ(number(*outlines, "@height"), 960);
  // The outline sits on the puzzle area's centre, so pieces, outline and picture agree.
  EXPECT_EQ(number(*outlines, "@left"), number(puzzle, "@left"));
  EXPECT_EQ(number(*outlines, "@top"), number(puzzle, "@top"));

  ASSERT_NE(puzzle.first("pieces"), nullptr);
  fabula::XmlGroup items = (*puzzle.first("pieces"))["item"];
  ASSERT_EQ(static_cast<int>(items.size()), n());
  for (int k = 0; k < n(); ++k) {
    // Items are stored by top-left corner, but the document gives the centre. With x = 10 and w =
    // 81, "@left" must be 50.5; dividing by 2.0 rather than 2 keeps that half pixel.
    const PixelRect& r = layout().items[k];
    EXPECT_EQ(number(*items[k], "@left"), r.x + r.w / 2.0);
    EXPECT_EQ(number(*items[k], "@top"), r.y + r.h / 2.0);
    EXPECT_EQ(number(*items[k], "@width"), r.w);
    EXPECT_EQ(number(*items[k], "@height"), r.h);
  }
  ASSERT_NE(root->first("piecesbox"), nullptr);
  for (auto a : {"@top", "@left", "@width", "@height"})
    EXPECT_GT(number(*root->first("piecesbox"), a), 0);
}

TEST_P(Level, GrownMasksLeaveNoHoleAndOverlapOnlyAlongTheCuts) {
  // Both tallies cover the whole frame: samples adds up raw coverage counts, grey adds the mask
  // values made from them.
  std::vector<int> samples(static_cast<std::size_t>(kW) * kH, 0), grey(samples.size(), 0);
  // What shows through all placed pieces together, drawn one over the other.
  std::vector<double> seeThrough(samples.size(), 1.0);
  for (const Coverage& m : layout().masks)
    for (int y = 0; y < m.rect.h; ++y)
      for (int x = 0; x < m.rect.w; ++x) {
        std::size_t at = static_cast<std::size_t>(m.rect.y + y) * kW + m.rect.x + x;
        samples[at] += m.at(x, y);
        grey[at] += maskValue(m.at(x, y));
        // The sum in grey cannot find every seam. Two masks of 128 add up to 256 and pass as no
        // hole, yet drawn over each other they let (127/255)², about a quarter, of the board
        // through.
        seeThrough[at] *= 1 - maskValue(m.at(x, y)) / 255.0;
      }
  // Pixels near a cut line, where the grown rims of neighbours may overlap.
  StrokeCanvas nearCut(kW, kH);
  // Border edges are left out, so pixels along the frame that are not near an inner cut must still
  // meet the exact coverage check below.
  for (const Edge* e : puzzle().allEdges())
    if (!e->border) strokePolyline(nearCut, e->points, 2 * (kMaskGrow + 1.5));
  int holes = 0, seams = 0, strayOverlap = 0, heavy = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::size_t at = static_cast<std::size_t>(y) * kW + x;
      if (grey[at] < 255) ++holes;
      if (seeThrough[at] > 1.0 / 255) ++seams;  // the board would show through here
      // Away from the cuts the total must be exactly one full pixel: less means a gap, more means
      // a piece reaches too far into its neighbour.
      if (nearCut.at(x, y) == 0 && samples[at] != kSamplesPerPixel) ++strayOverlap;
      // Allows for four fully covering pieces on one pixel, as where four corners meet, and no
      // more.
      if (samples[at] > 4 * kSamplesPerPixel) ++heavy;
    }
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(seams, 0);
  EXPECT_EQ(strayOverlap, 0);
  EXPECT_EQ(heavy, 0);
}

TEST_P(Level, MaskNumberFollowsTheLayoutItemsBackwards) {
  // Mask i belongs to item N − i + 1: its shape's centre lies in that item's grid cell.
  const int cols = GetParam().columns;
  ASSERT_EQ(static_cast<int>(layout().masks.size()), n());
  for (int i = 1; i <= n(); ++i) {
    int item = n() - i + 1;
    // Items run row by row. With 4 columns and 24 pieces, mask 1 is item 24, so c = 23 % 4 = 3 and
    // r = 23 / 4 = 5, the bottom right cell.
    int c = (item - 1) % cols, r = (item - 1) / cols;
    const Coverage& m = layout().masks[i - 1];
    EXPECT_EQ(m.rect, layout().items[item - 1]) << "mask " << i;
    double sx = 0, sy = 0, total = 0;
    for (int y = 0; y < m.rect.h; ++y)
      for (int x = 0; x < m.rect.w; ++x) {
        // Sums pixel centres weighted by their coverage; divided by total they give the shape's
        // centre of mass in frame coordinates.
        sx += (m.rect.x + x + 0.5) * m.at(x, y);
        sy += (m.rect.y + y + 0.5) * m.at(x, y);
        total += m.at(x, y);
      }
    // An empty mask has to stop the test here, since total is the divisor below.
    ASSERT_GT(total, 0);
    Vec2 tl = puzzle().vertex(c, r), br = puzzle().vertex(c + 1, r + 1);
    EXPECT_TRUE(sx / total > tl.x && sx / total < br.x && sy / total > tl.y && sy / total < br.y)
        << "mask " << i << " does not sit on cell (" << c << ", " << r << ")";
  }
}

TEST_P(Level, RectanglesStayInTheFrameAndHoldTheWholeShape) {
  for (std::size_t k = 0; k < layout().items.size(); ++k) {
    const PixelRect& r = layout().items[k];
    ASSERT_GT(r.w, 0);
    ASSERT_GT(r.h, 0);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, kW);
    EXPECT_LE(r.y + r.h, kH);
    // The same backwards pairing, counted from zero: of 24 pieces, item 0 goes with mask 23.
    const Coverage& m = layout().masks[layout().items.size() - 1 - k];
    ASSERT_EQ(m.samples.size(), static_cast<std::size_t>(r.w) * r.h);
    // A side inside the frame has an empty rim (nothing cut off); a side on the frame's
    // border is covered right up to the picture's edge.
    auto column = [&](int x) {
      int s = 0;
      for (int y = 0; y < r.h; ++y) s += m.at(x, y);
      return s;
    };
    auto row = [&](int y) {
      int s = 0;
      for (int x = 0; x < r.w; ++x) s += m.at(x, y);
      return s;
    };
    // Comparing two booleans checks both directions: a rectangle touching the border must have
    // coverage there, and one that doesn't must have none in its outer column.
    EXPECT_EQ(r.x == 0, column(0) > 0) << "item " << k + 1;
    EXPECT_EQ(r.x + r.w == kW, column(r.w - 1) > 0) << "item " << k + 1;
    EXPECT_EQ(r.y == 0, row(0) > 0) << "item " << k + 1;
    EXPECT_EQ(r.y + r.h == kH, row(r.h - 1) > 0) << "item " << k + 1;
  }
}

TEST_P(Level, TrayHoldsEveryPieceAndStaysOffThePuzzle) {
  const BoardPlacement board;
  const Layout& l = layout();
  EXPECT_GT(l.initScale, 0);
  EXPECT_LE(l.initScale, 1);
  for (const PixelRect& r : l.items) {
    EXPECT_LE(r.h * l.initScale, board.trayHeight - 20);
    EXPECT_LE(r.w * l.initScale, l.pieceWidth - 5);
  }
  // At least three pieces show in the tray at a time, so the arrows make sense.
  EXPECT_GE(board.trayWidth / l.pieceWidth, 3);
  EXPECT_GE(board.trayLeft, 0);
  EXPECT_LE(board.trayLeft + board.trayWidth, kCanvasWidth);
  EXPECT_LE(board.trayTop + board.trayHeight, kCanvasHeight - 26);  // inside a tablet's view
  // The puzzle is placed by its centre, hence the half frame sizes here and below, while the tray
  // is placed by its top-left corner.
  EXPECT_LE(board.puzzleTop + kFrameHeight / 2, board.trayTop);
  EXPECT_GE(board.puzzleTop - kFrameHeight / 2, 125);  // clear of the board's buttons
  EXPECT_GE(board.puzzleLeft - kFrameWidth / 2, 0);
  EXPECT_LE(board.puzzleLeft + kFrameWidth / 2, kCanvasWidth);
}

TEST_P(Level, OutlineRunsAlongTheMaskEdges) {
  std::vector<std::uint8_t> rgba = renderOutline(puzzle(), 1);
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kW) * kH * 4);
  auto alpha = [&](int x, int y) {
    // Reads the fourth byte of a pixel, with 235 as 1.0. Below 0.5 thus means a byte of 117 or
    // less, and above 0.99 means 233 or more.
    return rgba[(static_cast<std::size_t>(y) * kW + x) * 4 + 3] / 235.0;
  };
  // Pixels the cut passes through (a piece covers them only partly) are inked.
  const PixelRect frame{0, 0, kW, kH};
  int missed = 0;
  for (int r = 0; r < puzzle().rows(); ++r)
    for (int c = 0; c < puzzle().columns(); ++c) {
      // Uses the plain piece polygon instead of the layout's masks: those are grown past the cut,
      // so their partly covered pixels don't mark where it runs.
      std::vector<Vec2> poly = puzzle().piecePolygon(c, r);
      Coverage cov = rasterize(poly, boundingRect(poly, 1, frame));
      for (int y = 0; y < cov.rect.h; ++y)
        for (int x = 0; x < cov.rect.w; ++x) {
          int s = cov.at(x, y);
          if (s > 0 && s < kSamplesPerPixel && alpha(cov.rect.x + x, cov.rect.y + y) < 0.5)
            ++missed;
        }
    }
  EXPECT_EQ(missed, 0);
  // And the line's solid core lies where two grown pieces meet, or on the frame border.
  std::vector<int> owners(static_cast<std::size_t>(kW) * kH, 0);
  for (const Coverage& m : layout().masks)
    for (int y = 0; y < m.rect.h; ++y)
      for (int x = 0; x < m.rect.w; ++x)
        if (m.at(x, y) > 0) ++owners[static_cast<std::size_t>(m.rect.y + y) * kW + m.rect.x + x];
  int stray = 0;
  // Skips a 3 pixel margin, because the line along the frame border has a piece on one side only
  // and would count as stray.
  for (int y = 3; y < kH - 3; ++y)
    for (int x = 3; x < kW - 3; ++x)
      if (alpha(x, y) > 0.99 && owners[static_cast<std::size_t>(y) * kW + x] < 2) ++stray;
  EXPECT_EQ(stray, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, Level, testing::ValuesIn(kLevels), levelName);

TEST(LayoutSet, HoldsTheFiveLevelsWithTheirPieceCounts) {
  std::vector<std::string> names;
  std::vector<int> counts;
  for (LevelSize level : kLevels) {
    names.push_back(built(level).layout.layoutFileName());
    counts.push_back(static_cast<int>(built(level).layout.items.size()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"layout2x2.xml", "layout3x3.xml", "layout4x4.xml",
                                             "layout4x6.xml", "layout5x7.xml"}));
  EXPECT_EQ(counts, (std::vector<int>{4, 9, 16, 24, 35}));
}

TEST(LayoutSet, SameSeedGivesTheSameBytes) {
  Puzzle again(4, 6, kSeed);
  Layout l = buildLayout(again);
  // Comes from the cache, so the comparison is between two separate builds of the same level.
  const Built& first = built({4, 6});
  EXPECT_EQ(l.xml, first.layout.xml);
  for (std::size_t i = 0; i < l.masks.size(); ++i)
    EXPECT_EQ(l.masks[i].samples, first.layout.masks[i].samples);
  EXPECT_EQ(renderOutline(again, 1), renderOutline(*first.puzzle, 1));
  Layout other = buildLayout(Puzzle(4, 6, kSeed + 1));
  // Without this, a generator that ignored its seed would pass the checks above.
  EXPECT_NE(other.xml, l.xml);
}

TEST(LayoutSet, NumbersAreWrittenPlainly) {
  struct Case {
    double v;
    const char* text;
  };
  // The cases pin rounding to four decimals (1.23456 becomes 1.2346), no trailing zeros or bare
  // decimal point, and no exponent for small values such as 0.0005.
  for (Case c : {Case{480, "480"}, Case{216.5, "216.5"}, Case{0.22, "0.22"}, Case{0.0005, "0.0005"},
                 Case{-3, "-3"}, Case{1.23456, "1.2346"}})
    EXPECT_EQ(formatNumber(c.v), c.text);
}

}  // namespace
}  // namespace layoutgen
