// Progress store: JSON reading and writing of the level map.
#include "app/core/userdata/puzzlesdata.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/system/folders.h"

namespace fabula {
namespace {

constexpr const char* kTag = "[PuzzlesData] - ";

std::string filePath() { return engine::folders().path(engine::Folder::Documents, PuzzlesData::kFileName); }

// A level as the file may hold it: a whole number or a text of digits, 1 to 5.
std::optional<int> readLevel(const nlohmann::json& v) {
  long long level = 0;
  if (v.is_number_integer()) {
    level = v.get<long long>();
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    if (d != static_cast<double>(static_cast<long long>(d))) return std::nullopt;
    level = static_cast<long long>(d);
  } else if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > 2) return std::nullopt;
    for (char c : s)
      if (c < '0' || c > '9') return std::nullopt;
    level = std::stoll(s);
  } else {
    return std::nullopt;
  }
  if (level < 1 || level > 5) return std::nullopt;
  return static_cast<int>(level);
}

}  // namespace

void PuzzlesData::loadFile() {
  pPuzzles.clear();
  std::string path = filePath();
  if (!engine::fileExists(path)) return;  // the first run
  auto bytes = engine::readFile(path);
  if (!bytes) {
    engine::log(std::string(kTag) + "Warning: cannot read " + path + "; starting with no finished puzzles");
    return;
  }
  nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::log(std::string(kTag) + "Warning: " + path +
                " is not a progress file; starting with no finished puzzles (it is replaced at the next save)");
    return;
  }
  int skipped = 0;
  for (const auto& [key, value] : doc.items()) {
    auto level = readLevel(value);
    if (level && key != kCustomId) pPuzzles[key] = *level;
    else ++skipped;
  }
  if (skipped > 0)
    engine::log(std::string(kTag) + "Warning: " + path + ": ignored " + std::to_string(skipped) +
                " entr" + (skipped == 1 ? "y" : "ies") + " without a level from 1 to 5");
}

bool PuzzlesData::saveFile() const {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, level] : pPuzzles) doc[key] = level;
  // Keys come from the file itself; a broken byte in one must not throw.
  return engine::writeFileAtomic(filePath(), doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void PuzzlesData::completePuzzle(std::string_view puzzleId, int level) {
  if (puzzleId == kCustomId) return;
  pPuzzles[std::string(puzzleId)] = level;
  saveFile();
}

void PuzzlesData::completePuzzle(int puzzleId, int level) { completePuzzle(std::to_string(puzzleId), level); }

bool PuzzlesData::isPuzzleCompleted(std::string_view puzzleId) const { return pPuzzles.find(puzzleId) != pPuzzles.end(); }

bool PuzzlesData::isPuzzleCompleted(int puzzleId) const { return isPuzzleCompleted(std::to_string(puzzleId)); }

std::optional<int> PuzzlesData::getPuzzleLevel(std::string_view puzzleId) const {
  auto it = pPuzzles.find(puzzleId);
  if (it == pPuzzles.end()) return std::nullopt;
  return it->second;
}

std::optional<int> PuzzlesData::getPuzzleLevel(int puzzleId) const { return getPuzzleLevel(std::to_string(puzzleId)); }

bool PuzzlesData::isBetterLevel(std::string_view puzzleId, int level) const {
  if (puzzleId == kCustomId) return false;
  return level > getPuzzleLevel(puzzleId).value_or(0);
}

bool PuzzlesData::isBetterLevel(int puzzleId, int level) const { return isBetterLevel(std::to_string(puzzleId), level); }

}  // namespace fabula
