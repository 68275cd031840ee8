// Fuzz target for the settings store: any options.cfg (or, when the first byte is odd,
// any taleId.txt) must start the store or refuse with a message, never crash; and what the
// store then writes must read back to the same settings.
#include <cstdint>
#include <string>

#include "app/core/booksystem/config.h"
#include "engine/core/folders.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& docs = fuzz::setUp();
  fuzz::clearDocuments();
  if (size == 0) return 0;
  const bool taleId = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto& f = engine::folders();
  const std::string assets = std::string(FABULA_SOURCE_DIR) + "/assets";
  if (taleId) {
    fuzz::writeDocument("taleId.txt", bytes);
    f.setResourceDir(docs);  // taleId.txt is read from the resource folder
    std::remove(f.path(engine::Folder::Documents, "options.cfg").c_str());
  } else {
    fuzz::writeDocument("options.cfg", bytes);
    f.setResourceDir(assets);
  }
  fabula::Config first("en");
  const bool started = first.init();
  f.setResourceDir(assets);
  if (!started) {
    if (!taleId) fuzz::fail("the real taleId.txt was refused");
    return 0;
  }
  const std::string written = first.serialize();
  // The file on disk is now either what was given (it was fine) or what the store wrote.
  fabula::Config second("en");
  f.setResourceDir(taleId ? docs : assets);
  second.init();
  f.setResourceDir(assets);
  if (second.serialize() != written)
    fuzz::fail("settings do not survive a restart:\n" + written + "\n---\n" + second.serialize());
  return 0;
}
