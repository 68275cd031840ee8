// The piece cutter: shown for one moment between the level popup and the board, it draws the
// chosen picture into the 679 x 960 frame, cuts one image per piece rectangle of the layout at
// device-pixel resolution, shapes each by its mask and hands the images and the layout to the
// board.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/board/layoutfile.h"
#include "engine/display/image.h"
#include "engine/display/mask.h"
#include "engine/scene/scene.h"

namespace fabula {

class XmlNode;

// Element i - 1 is piece i.
using PieceList = std::vector<engine::ImagePtr>;

// Draws the picture for the puzzle into `into` (top-left corner of the frame at 0, 0): a tale
// illustration stretched to the frame, or the photo, on the background colour, fitted to the
// frame's height and turned a quarter turn when it is not taller than wide. Returns the picture.
engine::ObjectPtr drawPuzzlePicture(const std::string& puzzleId, const engine::GroupPtr& into);

// The pieces' mask files read on other threads while the picture is drawn; null for a piece
// whose mask is missing, with its line kept for when that piece is cut.
class PieceMasks {
 public:
  explicit PieceMasks(const LayoutFile& layout);
  ~PieceMasks();
  PieceMasks(const PieceMasks&) = delete;
  PieceMasks& operator=(const PieceMasks&) = delete;
  struct Read {
    engine::MaskPtr mask;
    std::string problem;
  };
  // Waits for the files; piece 1 first.
  std::vector<Read> take();

 private:
  std::vector<Read> pRead;
  std::vector<std::thread> pThreads;
};

// The pieces of the layout cut from what `picture` (the frame's contents) shows, piece 1 first,
// at device resolution; shaped by their masks when given. Given the tale illustration that fills
// the frame, its decoded pixels serve directly; otherwise the frame is drawn and read back once.
PieceList cutPieces(const LayoutFile& layout, const engine::DisplayObject& picture,
                    const engine::Image* illustration, std::vector<PieceMasks::Read> masks);
// The same, unshaped, from a layout document.
PieceList capturePieces(const XmlNode& layout, const engine::DisplayObject& picture,
                        const engine::Image* illustration = nullptr);

class PuzzleCreator : public engine::Scene {
 public:
  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

  // Draws, cuts, removes the picture; the result is kept in pPieces and pLayout.
  void createPuzzle();

  std::string pPuzzleId = "1";
  int pRows = 4, pColumns = 4;
  PieceList pPieces;
  LayoutFilePtr pLayout;
};

}  // namespace fabula
