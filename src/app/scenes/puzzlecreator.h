// The piece cutter: shown for one moment between the level popup and the board, it draws the
// chosen picture into the 679 x 960 frame, captures one image per piece rectangle of the
// layout at device-pixel resolution and hands the images to the board.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/scene/scene.h"

namespace fabula {

class XmlNode;

// Element i - 1 is piece i, the capture of layout item N - i + 1.
using PieceList = std::vector<engine::ImagePtr>;

inline constexpr double kPictureWidth = 679, kPictureHeight = 960;

// "layout" + columns + "x" + rows + ".xml".
std::string layoutFileName(int columns, int rows);
// The folder of the layout files and of the outline images, in the resource folder.
inline constexpr const char* kLayoutsPath = "resource/puzzle/layouts/";

// Draws the picture for the puzzle into `into` (top-left corner of the frame at 0, 0): a tale
// illustration stretched to the frame, or the photo, on the background colour, fitted to the
// frame's height and turned a quarter turn when it is not taller than wide. Returns the picture.
engine::ObjectPtr drawPuzzlePicture(const std::string& puzzleId, const engine::GroupPtr& into);

// Captures the pieces of the layout document from what `picture` (the frame's contents) shows.
// Given the tale illustration that fills the frame, its decoded pixels may serve directly.
PieceList capturePieces(const XmlNode& layout, const engine::DisplayObject& picture,
                        const engine::Image* illustration = nullptr);

class PuzzleCreator : public engine::Scene {
 public:
  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

  // Draws, captures, removes the picture; the result is kept in pPieces.
  void createPuzzle();

  std::string pPuzzleId = "1";
  int pRows = 4, pColumns = 4;
  PieceList pPieces;
};

}  // namespace fabula
