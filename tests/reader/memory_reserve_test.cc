// Article buffers sized down by halving, and the reader's memory reserve.

#include <gtest/gtest.h>

#include <cstdlib>

#include "reader/memory_reserve.h"

namespace tavik {
namespace {

// Stages a shortage of memory without using up the machine's. largestBlock is the limit that
// limitedAllocator, put in place of the normal block allocator, refuses to exceed; the reserve
// test calls outOfMemory directly.
std::size_t largestBlock = 0;
void* limitedAllocator(std::size_t bytes) { return bytes <= largestBlock ? std::malloc(bytes) : nullptr; }

TEST(AllocateBufferTest, HalvesUntilTheBlockFitsOrFallsBelow4097) {
  BlockAllocator previous = setBlockAllocator(limitedAllocator);
  struct Case {
    std::size_t largest;
    std::size_t request;
    std::size_t obtained;  // 0: none
  };
  // With 9000 free, 20000 and 10000 are refused and 5000 fits. With 2000 free, 2500 is refused
  // too, and being below 4097 it is not halved again.
  const Case cases[] = {
      {20000000, 16777215, 16777215},  // an article is held whole while memory lasts
      {40000, 64512, 32256},
      {20001, 20000, 20000},
      {9000, 20000, 5000},
      {4000, 20000, 2500},  // the last try is below 4097
      {2000, 20000, 0},
  };
  for (const Case& c : cases) {
    largestBlock = c.largest;
    std::size_t size = c.request;
    std::string alert;
    TextBlock block = allocateBuffer(&size, true, &alert);
    if (c.obtained == 0) {
      EXPECT_EQ(block, nullptr) << c.largest;
      EXPECT_EQ(alert, "Not enough memory to hold article text");
    } else {
      ASSERT_NE(block, nullptr) << c.largest;
      EXPECT_EQ(size, c.obtained) << c.largest;
      // The block has one byte more than size for this NUL, so a request for 20000 needs the limit
      // of 20001.
      EXPECT_EQ(block.get()[size], '\0');
      EXPECT_EQ(alert, "");
    }
  }
  setBlockAllocator(previous);
}

TEST(MemoryReserveTest, FirstFailureSpendsTheReserveSecondIsFatal) {
  allocateMemoryReserve();
  restoreMemoryReserve();
  EXPECT_FALSE(lowMemory());
  outOfMemory();
  EXPECT_TRUE(lowMemory());
  // The second call exits in a child process, so here the reserve still counts as spent.
  EXPECT_EXIT(outOfMemory(), ::testing::ExitedWithCode(1), "Out of Memory");
  restoreMemoryReserve();
  EXPECT_FALSE(lowMemory());
}

}  // namespace
}  // namespace tavik
