// The layout reader without assets or a screen: the pieces in one order (the last item is
// piece 1), homes on the board, mask files, the tray's box, and damaged numbers giving one
// line each with the item left usable or not as its rectangle allows.
#include "app/core/board/layoutfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

// Parses a layout from text and collects every logged line, so a test can check both the values
// read and the warnings given.
class LayoutReader : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // The sink captures this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { engine::setLogSink({}); }
  fabula::LayoutFile read(const std::string& xml, const std::string& name = "layout3x1.xml") {
    // Kept in a member so that the parsed tree outlives this call; the next read replaces it.
    doc = fabula::XMLParser().ParseXmlText(xml);
    // The ASSERT macros return without a value, so they cannot be used in a function that returns
    // one.
    EXPECT_TRUE(doc);
    return fabula::readLayout(*doc.document->first("layout"), name);
  }
  fabula::XmlParseResult doc;
  std::vector<std::string> lines;
};

// A 3 x 1 puzzle whose area's top-left corner is at (100, 50).
std::string layoutWith(const std::string& items,
                       const std::string& puzzle = "rows=\"1\" columns=\"3\"") {
  // The puzzle's left and top give its centre: 400 - 600 / 2 = 100 and 550 - 1000 / 2 = 50. The
  // piecesbox gives its corner instead, so its bottom is 1100 + 150 = 1250.
  return "<layout><puzzle " + puzzle +
         " left=\"400\" top=\"550\" width=\"600\" height=\"1000\" initscale=\"0.3\" "
         "piecewidth=\"90\">"
         "<outlines left=\"400\" top=\"550\" width=\"600\" "
         "height=\"1000\">o.png</outlines><pieces>" +
         items +
         "</pieces></puzzle><piecesbox top=\"1100\" left=\"200\" width=\"500\" "
         "height=\"150\"/></layout>";
}

// The three items differ by one unit in each size, so a piece matched with the wrong item shows up
// in the numbers.
TEST_F(LayoutReader, PiecesLastItemFirstWithHomesAndMasks) {
  const auto f =
      read(layoutWith("<item left=\"10\" top=\"20\" width=\"30\" height=\"40\"/>"
                      "<item left=\"11\" top=\"21\" width=\"31\" height=\"41\"/>"
                      "<item left=\"12.5\" top=\"22\" width=\"32\" height=\"42\"/>"));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(f.puzzleElements, 1);
  EXPECT_EQ(f.rows, 1);
  EXPECT_EQ(f.columns, 3);
  EXPECT_DOUBLE_EQ(f.trayScale, 0.3);
  EXPECT_DOUBLE_EQ(f.slotPitch, 90);
  ASSERT_TRUE(f.outline);
  // The tray's box starts a unit inside its left edge.
  EXPECT_EQ(f.tray.xMin, 201);
  // Only the left edge is moved in; the right one stays at 200 + 500.
  EXPECT_EQ(f.tray.xMax, 700);
  EXPECT_EQ(f.tray.yMin, 1100);
  EXPECT_EQ(f.tray.yMax, 1250);
  ASSERT_EQ(f.pieces.size(), 3u);
  for (int id = 1; id <= 3; ++id) {
    const auto& p = f.pieces[static_cast<size_t>(id - 1)];
    SCOPED_TRACE(id);
    const int item = 4 - id;  // items 3, 2, 1
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.item, item);
    EXPECT_TRUE(p.usable);
    EXPECT_DOUBLE_EQ(p.width, 29 + item);
    // An item's left and top count from the area's corner, so adding (100, 50) gives board
    // coordinates.
    EXPECT_DOUBLE_EQ(p.homeX, p.left + 100);
    EXPECT_DOUBLE_EQ(p.homeY, 19 + item + 50);
    // The mask follows the piece number, not the item number: the last item in the file uses
    // mask1.
    EXPECT_EQ(p.maskFile, "resource/puzzle/masks/3x1/mask" + std::to_string(id) + ".png");
  }
  // The loop compares homeX only with the piece's own left, so this pins left itself, and shows
  // that fractions are kept.
  EXPECT_DOUBLE_EQ(f.pieces[0].left, 12.5);
}

struct DamagedItem {
  const char* name;
  const char* attrs;
  bool usable;
  double homeX, homeY;  // on the board
};

class DamagedItems : public LayoutReader, public ::testing::WithParamInterface<DamagedItem> {};

// The neighbouring item must stay usable, and the warning counts items in file order: it says item
// 1 although the piece is number 2.
TEST_P(DamagedItems, OneLineNamingTheItem) {
  const auto& c = GetParam();
  // The damaged item is the first of two: item 1, piece 2.
  const auto f = read(layoutWith(std::string("<item ") + c.attrs + "/>" +
                                 "<item left=\"5\" top=\"5\" width=\"10\" height=\"10\"/>"));
  ASSERT_EQ(f.pieces.size(), 2u);
  const auto& p = f.pieces[1];
  EXPECT_EQ(p.usable, c.usable);
  EXPECT_DOUBLE_EQ(p.homeX, c.homeX);
  EXPECT_DOUBLE_EQ(p.homeY, c.homeY);
  EXPECT_TRUE(f.pieces[0].usable);
  if (c.usable) {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "[Puzzle Creator] - Warning: layout item 1 has an unusable rectangle; its piece "
              "stays empty");
  }
}

// A sound item at 10, 20 has its home at 10 + 100 = 110 and 20 + 50 = 70. A bad width or height
// spoils the rectangle but leaves that home. A left or top out of range counts as 0, so FarLeft
// gives x 100 and EndlessTop gives y 50. Leaving out left and top also gives the corner, but the
// item stays usable and nothing is logged.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DamagedItems,
    ::testing::Values(
        DamagedItem{"Sound", "left=\"10\" top=\"20\" width=\"30\" height=\"40\"", true, 110, 70},
        DamagedItem{"NoCentreIsTheCorner", "width=\"30\" height=\"40\"", true, 100, 50},
        DamagedItem{"NoWidth", "left=\"10\" top=\"20\" height=\"40\"", false, 110, 70},
        DamagedItem{"ZeroHeight", "left=\"10\" top=\"20\" width=\"30\" height=\"0\"", false, 110,
                    70},
        DamagedItem{"NegativeWidth", "left=\"10\" top=\"20\" width=\"-30\" height=\"40\"", false,
                    110, 70},
        DamagedItem{"HugeWidth", "left=\"10\" top=\"20\" width=\"1e9\" height=\"40\"", false, 110,
                    70},
        DamagedItem{"FarLeft", "left=\"2e9\" top=\"20\" width=\"30\" height=\"40\"", false, 100,
                    70},
        DamagedItem{"EndlessTop", "left=\"10\" top=\"-1e300\" width=\"30\" height=\"1e300\"", false,
                    110, 50},
        DamagedItem{"WidthNotANumber", "left=\"10\" top=\"20\" width=\"nan\" height=\"40\"", false,
                    110, 70},
        DamagedItem{"Infinite", "left=\"10\" top=\"20\" width=\"inf\" height=\"40\"", false, 110,
                    70}),
    [](const ::testing::TestParamInfo<DamagedItem>& i) { return std::string(i.param.name); });

// Each bad number falls back to 1 by itself and logs its own line, hence two lines for rows and
// columns.
TEST_F(LayoutReader, DamagedGridAndScaleGiveTheDefaultsWithALineNamingTheFile) {
  const auto f = read(layoutWith("<item left=\"5\" top=\"5\" width=\"10\" height=\"10\"/>",
                                 "rows=\"1e300\" columns=\"-2\""));
  EXPECT_EQ(f.rows, 1);
  EXPECT_EQ(f.columns, 1);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_NE(l.find("layout3x1.xml"), std::string::npos) << l;
    EXPECT_NE(l.find("is outside"), std::string::npos) << l;
  }
  // The mask folder comes from the corrected grid, not from the 3x1 in the file's name.
  EXPECT_EQ(f.pieces[0].maskFile, "resource/puzzle/masks/1x1/mask1.png");
}

TEST_F(LayoutReader, PuzzleElementsAreCountedAndTheFirstGivesThePieces) {
  EXPECT_EQ(read("<layout/>").puzzleElements, 0);
  EXPECT_TRUE(read("<layout/>").pieces.empty());
  // The second puzzle element is empty, so the one piece found can only come from the first. That
  // one also lacks rows, columns and outlines: missing values pass silently, unlike values out of
  // range.
  const auto two = read(
      "<layout><puzzle><pieces><item width=\"1\" height=\"1\"/></pieces></puzzle>"
      "<puzzle/></layout>");
  EXPECT_EQ(two.puzzleElements, 2);
  EXPECT_EQ(two.pieces.size(), 1u);
  EXPECT_FALSE(two.outline);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
