// The jigsaw layout files read once into checked numbers that the piece cutter and the board
// share: the puzzle's grid and area, the outline picture, the tray's box and the pieces in
// one order (piece 1 first). What to do with an unusable piece is left to the users.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/util/xmlparser.h"
#include "engine/display/object.h"

namespace fabula {

inline constexpr double kPictureWidth = 679, kPictureHeight = 960;

// "layout" + columns + "x" + rows + ".xml".
std::string layoutFileName(int columns, int rows);
// The folder of the layout files and of the outline images, in the resource folder.
inline constexpr const char* kLayoutsPath = "resource/puzzle/layouts/";

struct LayoutPiece {
  int id = 0;    // the files list the pieces last first: the last item is piece 1
  int item = 0;  // its place among the file's items, from 1, for the lines about it
  // The rectangle cut from the picture: centre and size in picture units, as written (0 when
  // missing). Not usable when a number is not finite, out of range or the size not positive.
  double left = 0, top = 0, width = 0, height = 0;
  bool usable = false;
  // Its home's centre on the board: the item's centre moved by the puzzle area's corner.
  double homeX = 0, homeY = 0;
  std::string maskFile;  // in the resource folder
};

struct LayoutFile {
  std::string name;        // the file's name, for the lines about it
  int puzzleElements = 0;  // the board needs exactly one; the pieces come from the first
  int rows = 1, columns = 1;
  // The puzzle area (centre and size) and the tray's scale and slot pitch.
  double left = 0, top = 0, width = kPictureWidth, height = kPictureHeight;
  double trayScale = 0.25, slotPitch = 120;
  // The outline picture's element (built as an image item), null when there is none, and
  // where it lies.
  XmlNodePtr outline;
  double outlineLeft = 0, outlineTop = 0;
  double outlineWidth = kPictureWidth, outlineHeight = kPictureHeight;
  engine::Rect tray;                // board coordinates
  std::vector<LayoutPiece> pieces;  // piece 1 first
  XmlNodePtr document;              // keeps the outline's element alive
};
using LayoutFilePtr = std::shared_ptr<const LayoutFile>;

// The layout element of a document read as the file `name` (empty for a document of no file). A
// number outside its range gives one line naming the file and the field, then its default; a piece
// whose rectangle is unusable gives one line naming the item.
LayoutFile readLayout(const XmlNode& layout, const std::string& name);
// The layout file of that name in the layouts folder; null, silently, when it is missing or
// has no layout element (its users say so in their own words).
LayoutFilePtr readLayoutFile(const std::string& name);

// The line about an unusable piece; the cutter also gives it for a rectangle too large to
// capture on this screen.
void logUnusablePiece(const LayoutPiece& piece);

}  // namespace fabula
