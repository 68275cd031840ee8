// The board's scene registration; see boardscenes.h.
#include "app/scenes/boardscenes.h"

#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlecreator.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app/scenes/scenenames.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// Ties three scene names to their classes, so a later change of scene by name, such as the level
// popup's gotoScene with kPuzzleCreator, has a class to build.
void registerBoardScenes() {
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<PuzzleCreator>(scenename::kPuzzleCreator);
  scenes.registerScene<PuzzleScene>(scenename::kPuzzle);
  scenes.registerScene<PuzzleFinishedPopup>(scenename::kPuzzleFinishedPopup);
}

}  // namespace fabula
