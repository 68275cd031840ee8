// Fuzz target for puzzlesdata.json: any bytes give a store (empty after a message when
// damaged), never a crash; whatever was read is saved and reads back the same.
#include <cstdint>
#include <string>

#include "app/core/userdata/puzzlesdata.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  fuzz::clearDocuments();
  fuzz::writeDocument("puzzlesdata.json", std::string(reinterpret_cast<const char*>(data), size));
  fabula::PuzzlesData store;
  store.loadFile();
  for (const auto& [id, level] : store.pPuzzles) {
    if (level < 1 || level > 5) fuzz::fail("a level out of 1..5 was read for " + id);
    if (!store.isPuzzleCompleted(id) || store.getPuzzleLevel(id) != level)
      fuzz::fail("lookup disagrees with the map");
  }
  if (!store.saveFile()) fuzz::fail("saving the store failed");
  fabula::PuzzlesData again;
  again.loadFile();
  if (again.pPuzzles != store.pPuzzles) fuzz::fail("progress does not survive a save and a load");
  return 0;
}
