// The puzzle progress store: for each puzzle, the highest level at which it was finished.
// Kept in memory and copied whole to "puzzlesdata.json" in the documents folder after
// every change, so progress survives between runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fabula {

class PuzzlesData {
 public:
  // Replaces the map by the file's contents. No file gives an empty map quietly; a damaged
  // one gives what could be read with one console line, and is kept aside as
  // "puzzlesdata.json.damaged" at the next save. Anything but a plain file there (a link, a
  // FIFO, a folder) is left alone: one line, and progress lasts only this run.
  void loadFile();
  // Writes the whole map atomically; false (after one console line) when the write failed.
  bool saveFile() const;

  // Stores the level for the puzzle and saves; the photo puzzle ("custom") is never stored.
  // It does not compare: keeping only a better level is the caller's rule (see isBetterLevel).
  void completePuzzle(int puzzleId, int level);
  void completePuzzle(std::string_view puzzleId, int level);
  bool isPuzzleCompleted(int puzzleId) const;
  bool isPuzzleCompleted(std::string_view puzzleId) const;
  std::optional<int> getPuzzleLevel(int puzzleId) const;
  std::optional<int> getPuzzleLevel(std::string_view puzzleId) const;
  // True when the level beats the stored one (a puzzle never finished counts as 0).
  bool isBetterLevel(std::string_view puzzleId, int level) const;
  bool isBetterLevel(int puzzleId, int level) const;
  void destroy() {}

  static constexpr std::string_view kFileName = "puzzlesdata.json";
  static constexpr std::string_view kCustomId = "custom";

  std::map<std::string, int, std::less<>> pPuzzles;

 private:
  // Set by loadFile: the file must be moved aside before the next save, or must not be written.
  mutable bool pKeepDamagedFile = false;
  mutable bool pLeaveFileAlone = false;
};

}  // namespace fabula
