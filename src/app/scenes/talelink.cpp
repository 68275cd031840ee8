// The way from a puzzle to its tale scene; see talelink.h.
#include "app/scenes/talelink.h"

#include <cmath>

#include "app/core/booksystem/bookmanager.h"
#include "app/globals.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"

namespace fabula {

// Maps a puzzle number to the tale scene at the same place in the book manager's list and opens
// it, so reordering pScenes changes which scene a puzzle leads to.
std::optional<std::string> taleSceneIdForPuzzle(const std::string& puzzleId) {
  const auto position = toNumber(puzzleId);
  // With 12 scenes, "12" reads entry 11, while "0", "2.5" and "13" give nothing.
  if (!gBookManager || !position || *position != std::floor(*position) || *position < 1 ||
      *position > static_cast<double>(gBookManager->pScenes.size()))
    return std::nullopt;
  return gBookManager->pScenes[static_cast<size_t>(*position) - 1].id;
}

bool openTaleSceneOfPuzzle(const std::string& puzzleId) {
  const auto id = taleSceneIdForPuzzle(puzzleId);
  if (!id) {
    engine::log("[Puzzle] - Error: no tale scene for puzzle " + puzzleId);
    return false;
  }
  gBookManager->gotoScene(*id);
  return true;
}

}  // namespace fabula
