// Fuzz target for the headless script driver: any text runs the lines it understands and
// names the others in one console line each, never a crash. Waits and drags longer than a
// few seconds are dropped first: they are valid, only slow.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/harness.h"
#include "fuzzfiles.h"

namespace {
bool slow(const std::string& line) {
  std::istringstream in(line);
  std::string word, last;
  in >> word;
  if (word != "wait" && word != "drag") return false;
  for (std::string t; in >> t;) last = t;
  return std::strtod(last.c_str(), nullptr) > 3000;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inside = chdir(fuzz::setUp().c_str()) == 0;  // relative shots land here
  if (!inside) fuzz::fail("cannot enter the documents folder");
  static engine::Harness harness(90, 160, 1);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string text;
  int lines = 0;
  for (std::string line; std::getline(in, line) && lines < 64; ++lines)
    text += (slow(line) ? std::string() : line) + "\n";
  const int status = harness.runScriptText(text);
  if (status < 0 || status > 2) fuzz::fail("a status outside 0..2");
  return 0;
}
