// Fuzz target for the headless script driver: any text runs the lines it understands and
// names the others in one console line each, never a crash. Waits and drags are bounded by
// the driver itself (ten minutes of virtual time each), so even huge ones are run as given.
// Each input gets a fresh harness, so the event lines of earlier inputs never pile up into a
// false out-of-memory.
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "engine/app/harness.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inside = chdir(fuzz::setUp().c_str()) == 0;  // relative shots land here
  if (!inside) fuzz::fail("cannot enter the documents folder");
  engine::Harness harness(90, 160, 1);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string text;
  int lines = 0;
  for (std::string line; std::getline(in, line) && lines < 16; ++lines) text += line + "\n";
  const int status = harness.runScriptText(text);
  if (status < 0 || status > 2) fuzz::fail("a status outside 0..2");
  return 0;
}
