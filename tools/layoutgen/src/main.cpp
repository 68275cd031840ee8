// Command line of the jigsaw layout generator: which seed, which output folder.
// Usage: layoutgen [--seed N] [--out DIR]   (DIR defaults to assets/resource/puzzle)
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "generate.h"

namespace {

// Reads the options as name and value pairs, then passes the folder, the seed and std::cerr to
// generateAll. Exit code 0 means success or help, 1 a failed run and 2 a bad command line, which
// is refused before generation starts.
constexpr std::string_view kUsage =
    "usage: layoutgen [--seed N] [--out DIR]  (writes DIR/layouts and DIR/masks; "
    "DIR defaults to assets/resource/puzzle)";

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = layoutgen::kDefaultSeed;
  std::string out = "assets/resource/puzzle";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n";
      return 0;
    }
    if (arg != "--seed" && arg != "--out") {
      std::cerr << "layoutgen: unknown option " << arg << "; " << kUsage << "\n";
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << "layoutgen: " << arg << " needs a value; " << kUsage << "\n";
      return 2;
    }
    // Advances past the value too, so the loop does not read it as an option: "--out --seed" names
    // a folder called --seed.
    std::string_view value = argv[++i];
    if (arg == "--out") {
      if (value.empty()) {
        std::cerr << "layoutgen: --out needs a folder name\n";
        return 2;
      }
      out = value;
    } else {
      // "12x" stops at the x, so the end check refuses it; an empty text, a sign or a number
      // beyond 64 bits fails through ec.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (ec != std::errc() || end != value.data() + value.size()) {
        std::cerr << "layoutgen: --seed wants a whole number from 0 up, not \"" << value << "\"\n";
        return 2;
      }
    }
  }
  return layoutgen::generateAll(out, seed, std::cerr) ? 0 : 1;
}
