#pragma once

#include <cstddef>

namespace tavik {

// Asks the system to back the whole large pages inside [data, data + size)
// with large pages where it can: a big table read at random then needs far
// fewer page faults and address translations. Only advice; nothing changes
// when the system declines.
void adviseLargePages(void* data, std::size_t size);

// Has the system back [data, data + size) with writable memory now, in one
// call instead of a page fault per page (threads filling memory of their
// own then wait less on each other). Only advice.
void populateForWriting(void* data, std::size_t size);

// Memory straight from the system, zero until written: a large table that
// starts empty needs no filling, and the pages never written cost nothing.
class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  // Empty when the system has no memory to give. With largePages, the
  // block starts at a large page and is advised to use them.
  static ZeroedBlock allocate(std::size_t size, bool largePages);
  ~ZeroedBlock();
  ZeroedBlock(ZeroedBlock&& other) noexcept;
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tavik
