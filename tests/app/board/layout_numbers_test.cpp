// The board on a layout whose grid numbers are damaged: each extreme value of rows or
// columns gives the default with one line naming the file, and the board still opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"

namespace {

using boardtest::BoardTest;

// The shipped assets with layout2x2.xml replaced by one whose grid reads `grid`.
std::string assetsWithGrid(const std::string& grid, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(FABULA_SOURCE_DIR) / "assets";
  const fs::path root = fs::path(boardtest::outDir("assets-grid-" + name));
  fs::remove_all(root);
  fs::path from = source, to = root;
  for (const char* part : {"resource", "puzzle", "layouts"}) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().filename() != part)
        fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    from /= part;
    to /= part;
  }
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().filename() != "layout2x2.xml")
      fs::create_symlink(entry.path(), to / entry.path().filename());
  std::ifstream in(from / "layout2x2.xml");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string shipped = "rows=\"2\" columns=\"2\"";
  text.replace(text.find(shipped), shipped.size(), grid);
  std::ofstream(to / "layout2x2.xml") << text;
  return root.string();
}

struct Grid {
  const char* name;
  const char* attrs;
  size_t lines;  // about the grid's numbers
};

class DamagedGrid : public BoardTest, public ::testing::WithParamInterface<Grid> {};

TEST_P(DamagedGrid, GivesTheDefaultWithOneLineAndTheBoardOpens) {
  const auto& c = GetParam();
  resources = assetsWithGrid(c.attrs, c.name);
  start(750, 1334, boardtest::outDir(std::string("grid-") + c.name));
  auto* b = openBoard(1, 2, 2);
  ASSERT_NE(b, nullptr);
  size_t bounded = 0, mismatch = 0;
  for (const auto& l : lines) {
    bounded +=
        l.find("layout2x2.xml") != std::string::npos && l.find("is outside") != std::string::npos;
    mismatch += l.find("pieces for a") != std::string::npos;
  }
  EXPECT_EQ(bounded, c.lines);
  // A refused side reads as 1, so the four pieces no longer match the grid: said once.
  EXPECT_EQ(mismatch, c.lines ? 1u : 0u);
  EXPECT_EQ(b->testPieces().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, DamagedGrid,
    ::testing::Values(
        Grid{"shipped", "rows=\"2\" columns=\"2\"", 0},
        Grid{"huge", "rows=\"1e300\" columns=\"2\"", 1},
        Grid{"product", "rows=\"65536\" columns=\"65536\"", 2},
        Grid{"negative", "rows=\"2\" columns=\"-2\"", 1},
        Grid{"hex",
             "rows="
             "\"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
             "FFFFFFFFFFFFFFFFFFFF\" columns=\"2\"",
             1}),
    [](const ::testing::TestParamInfo<Grid>& i) { return std::string(i.param.name); });

}  // namespace
