// The one random generator, seeded once at start-up (or from --seed).
#include "engine/core/random.h"

#include <string>

#include "engine/core/log.h"

namespace engine {

// Every draw advances this one generator, built on first use, so a seed repeats results only while
// the calls keep their order.
std::mt19937& randomGenerator() {
  static std::mt19937 g{5489u};
  return g;
}

void seedRandom(uint32_t seed) { randomGenerator().seed(seed); }

int random(int n) {
  if (n < 1) {
    log("random: the upper bound must be at least 1, got " + std::to_string(n) + "; using 1");
    return 1;
  }
  return std::uniform_int_distribution<int>(1, n)(randomGenerator());
}

int randomRange(int m, int n) {
  // The distribution needs its lower bound first: (5, 2) is drawn as 2 to 5.
  if (m > n) std::swap(m, n);
  return std::uniform_int_distribution<int>(m, n)(randomGenerator());
}

double random01() { return std::uniform_real_distribution<double>(0.0, 1.0)(randomGenerator()); }

}  // namespace engine
