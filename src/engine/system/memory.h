// Giving freed memory back to the system. A screen that has just dropped a previous screen's
// pictures and sounds calls it, so the process's footprint follows what is shown now rather
// than the largest screen seen so far.
#pragma once

namespace engine {

// Sets the allocator up so that the picture-decoding threads share few heaps instead of each
// keeping its own with the memory it freed. Call it first in main, before any thread starts:
// threads that already have a heap keep it. A no-op where the platform has no such setting (not
// glibc).
void configureAllocator();

// Returns the allocator's free memory to the system where the platform can (glibc); a no-op
// elsewhere.
void releaseFreeMemory();

}  // namespace engine
