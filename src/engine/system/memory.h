// Giving freed memory back to the system. A screen that has just dropped a previous screen's
// pictures and sounds calls it, so the process's footprint follows what is shown now rather
// than the largest screen seen so far.
#pragma once

namespace engine {

// Sets the allocator up so that large blocks (decoded pictures, the renderer's scratch
// surfaces) are mapped on their own and go back to the system when freed, and picture-decoding
// threads share few heaps. Call it first in main, before any thread starts: threads that already
// have a heap of their own keep it. A no-op where the platform has no such settings (not glibc).
void configureAllocator();

// Returns the allocator's free memory to the system where the platform can (glibc); a no-op
// elsewhere.
void releaseFreeMemory();

}  // namespace engine
