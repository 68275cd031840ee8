// The allocator's set-up: large blocks must be mapped on their own (so freeing them gives the
// memory back) even after a larger block was freed, which glibc alone answers by keeping
// blocks of up to that size in its heap.
#include "engine/system/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The sanitizers bring their own allocator.
#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

TEST(Memory, LargeBlocksStayMappedOnTheirOwnAfterTheSetUp) {
#if !defined(__GLIBC__) || defined(SANITIZED_ALLOCATOR)
  GTEST_SKIP() << "glibc's allocator is not the one in use here";
#else
  engine::configureAllocator();
  // A freed 8 MB picture: without the set-up, blocks below 8 MB now land in the heap.
  void* big = std::malloc(8 << 20);
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 8 << 20);
  std::free(big);
  const size_t mappedBefore = mallinfo2().hblkhd;
  void* picture = std::malloc(1 << 20);
  ASSERT_NE(picture, nullptr);
  std::memset(picture, 1, 1 << 20);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (1u << 20));
  std::free(picture);
  EXPECT_LT(mallinfo2().hblkhd, mappedBefore + (1u << 20));
#endif
}

}  // namespace
