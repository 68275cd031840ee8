// Puzzle k and tale scene k belong together: the board's and the finish popup's book buttons
// open the tale scene at the puzzle's position in the tale.
#pragma once

#include <optional>
#include <string>

namespace fabula {

// The id of the tale scene paired with a puzzle ("7" → the 7th scene entry); nothing for the
// photo puzzle, a puzzle number the tale does not reach, or no tale at all.
std::optional<std::string> taleSceneIdForPuzzle(const std::string& puzzleId);

// Opens that tale scene; false, after one console line, when there is none.
bool openTaleSceneOfPuzzle(const std::string& puzzleId);

}  // namespace fabula
