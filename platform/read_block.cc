#include "platform/read_block.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavik {
namespace {

// Released blocks kept for reuse: their pages are already there, where a
// fresh block would fault each one in again.
constexpr std::size_t kMaxPooled = ReadBlock::kMaxLent + 8;

struct Pool {
  std::mutex mutex;
  std::condition_variable released;
  std::vector<ReadBlock*> spare;
  std::size_t lent = 0;
  int waiters = 0;
};

Pool& pool() {
  // Never destroyed: blocks may be released by a thread still running at exit.
  static Pool* shared = new Pool;
  return *shared;
}

}  // namespace

struct ReadBlock::Release {
  void operator()(ReadBlock* block) const {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (block->lent_) {
      block->lent_ = false;
      --p.lent;
      if (p.waiters > 0) p.released.notify_all();
    }
    if (p.spare.size() < kMaxPooled) {
      p.spare.push_back(block);
      return;
    }
    lock.unlock();
    delete block;
  }
};

std::shared_ptr<ReadBlock> ReadBlock::take() {
  Pool& p = pool();
  ReadBlock* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.spare.empty()) {
      block = p.spare.back();
      p.spare.pop_back();
    }
  }
  if (block == nullptr) block = new ReadBlock;
  return std::shared_ptr<ReadBlock>(block, Release());
}

void ReadBlock::markLent() {
  if (lent_) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  lent_ = true;
  ++p.lent;
}

std::size_t ReadBlock::lentCount() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  return p.lent;
}

void ReadBlock::waitForFewerLent() {
  Pool& p = pool();
  std::unique_lock<std::mutex> lock(p.mutex);
  ++p.waiters;
  p.released.wait(lock, [&] { return p.lent < kMaxLent; });
  --p.waiters;
}

}  // namespace tavik
