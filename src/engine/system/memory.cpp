// See memory.h.
#include "engine/system/memory.h"

// Any C library header defines __GLIBC__; without one the test below is always false.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void configureAllocator() {
#if defined(__GLIBC__)
  // Each thread that allocates while the others hold the heap's lock gets a heap of its own
  // (up to eight per core), and freed memory stays in it.
  mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine
