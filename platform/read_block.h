#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavik {

// A File's read buffer. Bytes read into one may be lent to the writer
// thread instead of copied (File::writeFrom): they stay valid while anyone
// holds the block, and the File reads on into a fresh one meanwhile.
class ReadBlock {
 public:
  static constexpr std::size_t kSize = 64 * 1024;

  // A block from the pool of released ones, or a new one.
  static std::shared_ptr<ReadBlock> take();

  char* bytes() { return bytes_.get(); }
  // A holder on another thread calls this just before it lets go, and the
  // owner that then finds itself the only holder calls sawReturned() before
  // writing the bytes again: so the other thread's reads come first, in a
  // way thread checkers see too.
  void markReturned() { returned_.fetch_add(1, std::memory_order_release); }
  void sawReturned() const { returned_.load(std::memory_order_acquire); }
  // Counts the block among the lent ones, until it is released.
  void markLent();

  // Lent blocks still held somewhere. Each pins kSize bytes: a program that
  // lends waits (see waitForFewerLent) once too many are out.
  static std::size_t lentCount();
  static constexpr std::size_t kMaxLent = 96;
  // Returns once fewer than kMaxLent lent blocks are held; only worth
  // calling once every holder has handed its bytes to the writer threads.
  static void waitForFewerLent();

 private:
  struct Release;
  ReadBlock() : bytes_(new char[kSize]) {}
  std::unique_ptr<char[]> bytes_;
  bool lent_ = false;
  std::atomic<uint32_t> returned_{0};
};

}  // namespace tavik
