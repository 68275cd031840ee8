// Small helpers shared by many screens: the colour converter, the file test, the two music
// starters for channel 1, and the TableHelper operations (text splitting, random order).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/folders.h"

namespace fabula {

struct RGB {
  float r = 0, g = 0, b = 0;  // 0..1
};

// "#FF8000" or "FF8000" -> 1, 0.502, 0. A text that is not six hexadecimal digits (after
// every "#" is removed) gives black with one console line.
RGB hex2rgb(std::string_view colour);

// True when the file exists in the folder and can be opened for reading. An empty name is a
// programming error, reported as "fileName is missing".
bool fileExists(std::string_view fileName, engine::Folder folder = engine::Folder::Resource);

// Start the looping menu or celebration music on channel 1, unless channel 1 already plays
// something: the music then runs on across screens without restarting.
void playMainMusic();
void playFinishPuzzleMusic();

class TableHelper {
 public:
  // Cuts the text at every occurrence of the delimiter, taken literally; empty pieces are
  // kept. Nothing for an empty delimiter.
  std::optional<std::vector<std::string>> explode(std::string_view delimiter,
                                                  std::string_view text) const;
  // A uniformly random order of 1..n, drawn from the app's generator.
  std::vector<int> unsortedTable(int n) const;
};

}  // namespace fabula
