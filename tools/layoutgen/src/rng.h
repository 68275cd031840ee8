// A small seeded random source whose sequence is the same on every platform and
// compiler (the standard distributions are not), so a seed always cuts the same puzzle.
#pragma once

#include <cstdint>

namespace layoutgen {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : pState(seed) {}

  std::uint64_t next() {
    // splitmix64
    std::uint64_t z = (pState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
  }
  bool coin() { return (next() >> 63) != 0; }

 private:
  std::uint64_t pState;
};

}  // namespace layoutgen
