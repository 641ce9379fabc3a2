#pragma once

#include <cstddef>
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
  // Counts the block among the lent ones, until it is released.
  void markLent();

  // Lent blocks still held somewhere. Each pins kSize bytes: a program that
  // lends waits (see waitForFewerLent) once too many are out.
  static std::size_t lentCount();
  static constexpr std::size_t kMaxLent = 96;
  // Returns once fewer than kMaxLent lent blocks are held; only worth
  // calling once every holder has handed its bytes to the writer thread.
  static void waitForFewerLent();

 private:
  struct Release;
  ReadBlock() : bytes_(new char[kSize]) {}
  std::unique_ptr<char[]> bytes_;
  bool lent_ = false;
};

}  // namespace tavik
