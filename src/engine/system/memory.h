// Giving freed memory back to the system. A screen that has just dropped a previous screen's
// pictures and sounds calls it, so the process's footprint follows what is shown now rather
// than the largest screen seen so far.
#pragma once

namespace engine {

// Returns the allocator's free memory to the system where the platform can (glibc); a no-op
// elsewhere.
void releaseFreeMemory();

}  // namespace engine
