/*
 * Handles running out of memory in two ways that share one reserve block and one flag. A failing
 * operator new calls outOfMemory, which gives up the reserve once; article buffers use malloc and
 * shrink their request instead. Freeing an article buffer, or failing to get one, tries to take
 * the reserve again.
 */
#include "reader/memory_reserve.h"

#include <cstdlib>
#include <new>

#include "common/fatal.h"
#include "common/trace_frame.h"

namespace tavik {
namespace {

void* reserveBlock = nullptr;
bool lowMemoryFlag = false;
BlockAllocator blockAllocator = nullptr;

// Article buffers come from malloc, not operator new: a failure must come
// back here to be halved, not go to the out-of-memory handler.
void* allocateBlock(std::size_t bytes) {
  return blockAllocator != nullptr ? blockAllocator(bytes) : std::malloc(bytes);
}

}  // namespace

void allocateMemoryReserve() {
  if (reserveBlock == nullptr) reserveBlock = std::malloc(kMemoryReserveBytes);
}

void restoreMemoryReserve() {
  allocateMemoryReserve();
  if (reserveBlock != nullptr) lowMemoryFlag = false;
}

bool lowMemory() { return lowMemoryFlag; }

void outOfMemory() {
  if (reserveBlock != nullptr && !lowMemoryFlag) {
    std::free(reserveBlock);
    reserveBlock = nullptr;
    lowMemoryFlag = true;
    // Returning makes operator new try again, now with the reserve's bytes available.
    return;
  }
  fatal("Out of Memory");
}

void installOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }

void TextBlockDeleter::operator()(char* block) const {
  std::free(block);
  restoreMemoryReserve();
}

TextBlock allocateBuffer(std::size_t* size, bool keepReserve, std::string* alert) {
  TAVIK_TRACE("allocateBuffer", "tavgroup");
  std::size_t want = *size;
  void* block = nullptr;
  for (;;) {
    // The tenth is held only while the main block is requested, then freed at once: it proves
    // room, it is not kept.
    void* reserve = keepReserve ? allocateBlock(want / 10 + 1) : nullptr;
    if (!keepReserve || reserve != nullptr) block = allocateBlock(want + 1);
    std::free(reserve);
    // A request for 10000 goes to 5000, then 2500, and then gives up.
    if (block != nullptr || want < 4097) break;
    want /= 2;
  }
  if (block == nullptr) {
    if (alert != nullptr) *alert = "Not enough memory to hold article text";
    restoreMemoryReserve();
    return TextBlock();
  }
  static_cast<char*>(block)[want] = '\0';
  *size = want;
  return TextBlock(static_cast<char*>(block));
}

BlockAllocator setBlockAllocator(BlockAllocator allocator) {
  BlockAllocator previous = blockAllocator;
  blockAllocator = allocator;
  return previous;
}

}  // namespace tavik
