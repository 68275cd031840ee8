// Handing freed memory back: many small freed blocks below one still in use stay with the
// process until releaseFreeMemory() gives their pages back.
#include "engine/system/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// The sanitizers bring their own allocator.
#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(Memory, FreedSmallBlocksGoBackToTheSystem) {
#if !defined(__GLIBC__) || defined(SANITIZED_ALLOCATOR)
  GTEST_SKIP() << "glibc's allocator is not the one in use here";
#else
  engine::configureAllocator();
  constexpr size_t kBlock = 32 << 10, kCount = 2048;  // 64 MB in blocks kept in the heap
  std::vector<void*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    blocks.push_back(std::malloc(kBlock));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 1, kBlock);
  }
  // The last block stays: the heap cannot shrink past it on its own.
  for (size_t i = 0; i + 1 < kCount; ++i) std::free(blocks[i]);
  const long before = residentBytes();
  engine::releaseFreeMemory();
  EXPECT_LT(residentBytes(), before - 32L * 1024 * 1024);
  std::free(blocks.back());
#endif
}

}  // namespace
