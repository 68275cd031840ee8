// The board's scene registration; see boardscenes.h.
#include "app/scenes/boardscenes.h"

#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlecreator.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "engine/runtime/runtime.h"

namespace fabula {

void registerBoardScenes() {
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<PuzzleCreator>("puzzlecreator");
  scenes.registerScene<PuzzleScene>("puzzle");
  scenes.registerScene<PuzzleFinishedPopup>("puzzlefinishedpopup");
}

}  // namespace fabula
