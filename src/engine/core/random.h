// The app's one random generator (Mersenne twister). Start-up seeds it with the time;
// the headless runner seeds it with --seed so that a run repeats exactly.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

void seedRandom(uint32_t seed);
// A whole number drawn uniformly from 1 to n. For n < 1 it prints one line and gives 1.
int random(int n);
// A whole number drawn uniformly from m to n, both included (either order).
int randomRange(int m, int n);
// A real number in [0, 1).
double random01();
std::mt19937& randomGenerator();

}  // namespace engine
