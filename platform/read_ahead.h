#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/read_block.h"

namespace tavik {

class RawFile;

// Reads asked for ahead of time, done by one background thread while the
// program works on what it read before (see File::readAheadOnThread).
class ReadAhead {
 public:
  // One read: size bytes at offset into block, from at on.
  struct Request {
    RawFile* raw = nullptr;
    int64_t offset = 0;
    std::size_t size = 0;
    std::shared_ptr<ReadBlock> block;
    std::size_t at = 0;
    // Set by the thread: the bytes read or -1, and the errno then.
    long result = 0;
    int error = 0;
    bool done = false;
  };

  // The process's one reader; started on first use and never stopped.
  static ReadAhead& shared();
  // False when the system would not start the thread.
  bool started() const { return started_; }

  // Queues the reads, to be done in this order; each request must stay
  // until wait() for it returned.
  void start(const std::vector<Request*>& requests);
  // Returns once the read is done.
  void wait(Request& request);

 private:
  ReadAhead();
  struct State;
  State* state_;
  bool started_ = false;
};

}  // namespace tavik
