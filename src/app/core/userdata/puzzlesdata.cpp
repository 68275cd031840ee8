// Progress store: JSON reading and writing of the level map.
#include "app/core/userdata/puzzlesdata.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fabula {
namespace {

// Loads puzzle levels from a JSON object into pPuzzles and writes that map back after each
// completion. loadFile starts from an empty map, accepts entries through readLevel, and sets two
// flags that decide what saveFile may do with the existing file. Numeric overloads turn the id
// into text and call the text versions, so both forms share one entry. Queries read only the map,
// so loadFile has to run before they can see earlier progress.
constexpr const char* kTag = "[Puzzles Data] - ";

std::string filePath() {
  return engine::folders().path(engine::Folder::Documents, PuzzlesData::kFileName);
}

// A level as the file may hold it: a whole number or a text of digits, 1 to 5. Anything else,
// however large, is refused before it is converted.
std::optional<int> readLevel(const nlohmann::json& v) {
  // Tested before is_number_integer, which is also true for unsigned values: a huge one read as
  // int64 could wrap before the range check.
  if (v.is_number_unsigned()) {
    const auto level = v.get<std::uint64_t>();
    if (level < 1 || level > 5) return std::nullopt;
    return static_cast<int>(level);
  }
  if (v.is_number_integer()) {
    const auto level = v.get<std::int64_t>();
    if (level < 1 || level > 5) return std::nullopt;
    return static_cast<int>(level);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The negated range test also refuses NaN, which fails both comparisons. 3.0 passes as 3,
    // while 3.5 differs from its floor and is refused.
    if (!(d >= 1 && d <= 5) || d != std::floor(d)) return std::nullopt;
    return static_cast<int>(d);
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // Two characters at most keep the sum below from overflowing: "05" gives 0, then 5, and is
    // accepted; "12" gives 12 and fails the range check.
    if (s.empty() || s.size() > 2) return std::nullopt;
    int level = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      level = level * 10 + (c - '0');
    }
    if (level < 1 || level > 5) return std::nullopt;
    return level;
  }
  return std::nullopt;
}

}  // namespace

void PuzzlesData::loadFile() {
  // Clearing the map and both flags first means every early return below leaves an empty map and
  // no state from a previous load.
  pPuzzles.clear();
  pKeepDamagedFile = false;
  pLeaveFileAlone = false;
  std::string path = filePath();
  engine::removeLeftoverTemporaries(path);
  if (std::string kind = engine::unusualFileKind(path); !kind.empty()) {
    engine::log(std::string(kTag) + "Warning: " + path + " is " + kind +
                ", not a progress file; it is left alone and progress lasts only this run");
    pLeaveFileAlone = true;
    return;
  }
  if (!engine::fileExists(path)) return;  // the first run
  auto bytes = engine::readFile(path);
  if (!bytes) {
    engine::log(std::string(kTag) + "Warning: cannot read " + path +
                "; starting with no finished puzzles (the file is kept aside at the next save)");
    pKeepDamagedFile = true;
    return;
  }
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next test
  // handles together with valid JSON that isn't an object.
  nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::log(std::string(kTag) + "Warning: " + path +
                " is not a progress file; starting with no finished puzzles (it is kept aside at "
                "the next save)");
    pKeepDamagedFile = !bytes->empty();  // an empty file holds nothing worth keeping
    return;
  }
  int skipped = 0;
  for (const auto& [key, value] : doc.items()) {
    auto level = readLevel(value);
    // An entry under the custom id counts as skipped even with a good level: {"7": 3, "8": 9,
    // "custom": 2} loads only 7 and skips two.
    if (level && key != kCustomId)
      pPuzzles[key] = *level;
    else
      ++skipped;
  }
  if (skipped > 0) {
    engine::log(std::string(kTag) + "Warning: " + path + ": ignored " + std::to_string(skipped) +
                " entr" + (skipped == 1 ? "y" : "ies") +
                " without a level from 1 to 5 (the file is kept aside at the next save)");
    pKeepDamagedFile = true;
  }
}

bool PuzzlesData::saveFile() const {
  if (pLeaveFileAlone) return false;
  const std::string path = filePath();
  // The old file must be moved aside before the write below replaces it. If it has vanished
  // meanwhile, there is nothing to keep and saving goes on.
  if (pKeepDamagedFile && engine::fileExists(path)) {
    std::string error;
    auto kept = engine::keepAside(path, &error);
    if (!kept) {
      engine::log(std::string(kTag) + "Warning: cannot keep the damaged " + path + " aside (" +
                  error + "); it is left as it is and progress lasts only this run");
      // This stays set until the next loadFile, so later saves return false at once without
      // retrying or logging again.
      pLeaveFileAlone = true;
      return false;
    }
    engine::log(std::string(kTag) + "The damaged progress file is kept as " + *kept);
  }
  // Cleared so that later saves don't set aside the good file written here.
  pKeepDamagedFile = false;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, level] : pPuzzles) doc[key] = level;
  // Keys come from the file itself; a broken byte in one must not throw.
  return engine::writeFileAtomic(
      path, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void PuzzlesData::completePuzzle(std::string_view puzzleId, int level) {
  if (puzzleId == kCustomId) return;
  // The map changes before the save, so a failed write still leaves the level available for this
  // run.
  pPuzzles[std::string(puzzleId)] = level;
  saveFile();
}

void PuzzlesData::completePuzzle(int puzzleId, int level) {
  completePuzzle(std::to_string(puzzleId), level);
}

bool PuzzlesData::isPuzzleCompleted(std::string_view puzzleId) const {
  return pPuzzles.find(puzzleId) != pPuzzles.end();
}

bool PuzzlesData::isPuzzleCompleted(int puzzleId) const {
  return isPuzzleCompleted(std::to_string(puzzleId));
}

std::optional<int> PuzzlesData::getPuzzleLevel(std::string_view puzzleId) const {
  auto it = pPuzzles.find(puzzleId);
  if (it == pPuzzles.end()) return std::nullopt;
  return it->second;
}

std::optional<int> PuzzlesData::getPuzzleLevel(int puzzleId) const {
  return getPuzzleLevel(std::to_string(puzzleId));
}

bool PuzzlesData::isBetterLevel(std::string_view puzzleId, int level) const {
  // The custom id has no stored level, so without this test any positive level would beat the
  // default 0.
  if (puzzleId == kCustomId) return false;
  // With 3 stored, 4 is better and 3 is not; with nothing stored, 1 already is.
  return level > getPuzzleLevel(puzzleId).value_or(0);
}

bool PuzzlesData::isBetterLevel(int puzzleId, int level) const {
  return isBetterLevel(std::to_string(puzzleId), level);
}

}  // namespace fabula
