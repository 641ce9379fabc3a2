#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavik {

// The reader's memory reserve: a block held back so that the out-of-memory
// handler has something to give when an allocation fails. The first failure
// releases it and sets the low-memory flag; a second failure while the flag
// is set is fatal "Out of Memory".
constexpr std::size_t kMemoryReserveBytes = 4096;

void allocateMemoryReserve();
// Called after a large block was freed: takes the reserve again if it is
// gone, and clears the low-memory flag when that works.
void restoreMemoryReserve();
bool lowMemory();
// Installs the handler as the new-handler of operator new.
void installOutOfMemoryHandler();
// The handler itself (for tests): frees the reserve, or ends the program.
void outOfMemory();

// Frees an article buffer and re-establishes the reserve.
struct TextBlockDeleter {
  void operator()(char* block) const;
};
// An article text: one NUL-terminated block from allocateBuffer.
using TextBlock = std::unique_ptr<char, TextBlockDeleter>;

// Allocates size + 1 bytes: an article is held whole, whatever its length.
// With keepReserve a tenth of the request must stay free beside it. Only
// when memory runs out is the size halved and tried again while it is above
// 4096. On success *size is the size obtained and the byte at that index is
// 0; on failure the result is null and *alert receives "Not enough memory to
// hold article text".
TextBlock allocateBuffer(std::size_t* size, bool keepReserve, std::string* alert);

// Test hook: the allocator behind allocateBuffer (std::malloc when null).
using BlockAllocator = void* (*)(std::size_t bytes);
BlockAllocator setBlockAllocator(BlockAllocator allocator);

}  // namespace tavik
