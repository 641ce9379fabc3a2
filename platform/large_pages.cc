/*
 * Rounds address ranges to page boundaries for two madvise hints, and maps zeroed anonymous
 * memory. When large pages are wanted, ZeroedBlock::allocate maps extra room, moves the start up
 * to a 2 MiB boundary and hands that range to adviseLargePages. A block therefore keeps the
 * mapping's own address and length beside the usable ones, because munmap needs the former.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace tavik {
namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
constexpr uintptr_t kPage = uintptr_t{4} << 10;

}  // namespace

void adviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // The start rounds up and the end rounds down: 6 MiB at address 3 MiB gives 4 to 8 MiB. A range
  // without a whole large page makes no call.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void populateForWriting(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // madvise wants a page boundary; the page holding data is wanted anyway.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(kPage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(data) + size;
  if (size > 0) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

ZeroedBlock ZeroedBlock::allocate(std::size_t size, bool largePages) {
  ZeroedBlock block;
  if (size == 0) return block;
  // Room to move the start to a large page.
  const std::size_t mappingSize = size + (largePages ? kLargePage : 0);
  void* mapping =
      ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return block;
  block.mapping_ = mapping;
  block.mappingSize_ = mappingSize;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
  // A mapping at 5 MiB starts its data at 6 MiB; the extra 2 MiB leave room for the full size.
  if (largePages) start = (start + kLargePage - 1) & ~(kLargePage - 1);
  block.data_ = reinterpret_cast<void*>(start);
  block.size_ = size;
  if (largePages) adviseLargePages(block.data_, size);
  return block;
}

ZeroedBlock::~ZeroedBlock() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
}

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  // Without this test, moving a block onto itself would unmap its memory and keep pointing at it.
  if (this != &other) {
    if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingSize_ = std::exchange(other.mappingSize_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace tavik
