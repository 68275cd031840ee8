// One level's complete output in memory: piece rectangles in layout order, masks in
// piece order (piece i is layout item N − i + 1), tray metrics, the layout document text
// and the outline images. generate.h writes it out; tests inspect it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "raster.h"

namespace layoutgen {

struct LevelSize {
  int columns;
  int rows;
};

// The five levels, easiest first, columns before rows as in the file names.
inline constexpr LevelSize kLevels[] = {{2, 2}, {3, 3}, {4, 4}, {4, 6}, {5, 7}};

// Where the puzzle and the tray sit on the 960 × 1332 board (canvas units): below the
// strip of buttons (y 26–118), the tray under the puzzle, all inside the view a tablet
// shows. The board screen's paper, tray frame and arrows are drawn to these numbers.
struct BoardPlacement {
  double puzzleLeft = 480;  // centre of the puzzle area
  double puzzleTop = 622;
  double trayLeft = 195;  // the tray rectangle's top-left corner and size
  double trayTop = 1118;
  double trayWidth = 570;
  double trayHeight = 170;
};

// How far masks reach past the cut line, in pixels, so that no seam shows between
// placed pieces.
inline constexpr double kMaskGrow = 1.0;
// Width of a printed cut line on the outline, in frame units.
inline constexpr double kOutlineWidth = 2.2;

struct Layout {
  int columns = 0;
  int rows = 0;
  std::vector<PixelRect> items;  // layout order: item k is grid cell (k − 1) in row-major order
  std::vector<Coverage> masks;   // masks[i − 1] belongs to piece i, that is item N − i + 1
  double initScale = 1;
  double pieceWidth = 0;
  std::string xml;

  int pieceCount() const { return columns * rows; }
  // "layout4x6.xml", "outline4x6.png", "4x6"
  std::string layoutFileName() const;
  std::string outlineFileName(bool doubleSize = false) const;
  std::string sizeName() const;
};

// Everything of one level but the outline pixels.
Layout buildLayout(const Puzzle& puzzle, const BoardPlacement& board = {});

// The printed outline at `scale` pixels per frame unit: dark anti-aliased cut lines and
// frame border on transparent, RGBA bytes.
std::vector<std::uint8_t> renderOutline(const Puzzle& puzzle, double scale);

// Number text for the layout file: whole numbers without a point, others with at most
// four decimals.
std::string formatNumber(double v);

}  // namespace layoutgen
