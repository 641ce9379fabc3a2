#include "platform/write_behind.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

// Enough to keep the thread busy while the program scans ahead, little
// enough to matter nowhere.
constexpr std::size_t kMaxBytesInFlight = 2 * 1024 * 1024;
constexpr std::size_t kMaxSpare = 16;
// Buffers no larger are recycled (a File's buffer size).
constexpr std::size_t kRecycledCapacity = 64 * 1024;

// A thread woken with work must not push the program that handed it over
// off its processor; the system soon moves it to an idle one.
void yieldOnWakeup() {
#ifdef SCHED_BATCH
  sched_param param{};
  ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
#endif
}

struct Block {
  WriteBehind::Stream* stream;
  std::string bytes;
  bool writeback = false;  // not bytes: RawFile::startWriteback
};

}  // namespace

struct WriteBehind::State {
  std::mutex mutex;
  std::condition_variable queued;   // the thread waits for work
  std::condition_variable written;  // submitters and waiters wait for the thread
  std::deque<Block> blocks;
  // Writebacks to start, passed on by the writer once the bytes before them
  // are written: starting one can wait for the disk, which must not hold up
  // the writes behind it.
  std::condition_variable flushQueued;
  std::vector<Stream*> flushes;
  std::vector<std::unique_ptr<RawFile>> closes;
  bool flusherIdle = false;
  std::vector<std::string> spare;
  std::size_t bytesInFlight = 0;
  bool idle = false;  // the thread waits for work
  int waiters = 0;    // callers waiting for the thread

  void run() {
    yieldOnWakeup();
    std::deque<Block> work;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      idle = true;
      queued.wait(lock, [&] { return !blocks.empty(); });
      idle = false;
      // Everything queued at once: one lock for many blocks, not two each.
      work.swap(blocks);
      lock.unlock();
      std::size_t written = 0;
      for (Block& block : work) {
        Stream& stream = *block.stream;
        if (block.writeback) {
          // Passed on below.
        } else if (stream.error.load(std::memory_order_acquire) == 0) {
          long n = stream.raw.write(block.bytes.data(), block.bytes.size());
          if (n < 0 || static_cast<std::size_t>(n) != block.bytes.size()) {
            stream.error.store(n < 0 ? stream.raw.lastError() : EIO, std::memory_order_release);
          }
        }
        written += block.bytes.size();
        block.bytes.clear();
      }
      lock.lock();
      bool flushing = false;
      for (Block& block : work) {
        if (block.writeback) {
          flushes.push_back(block.stream);  // still outstanding until started
          flushing = true;
          continue;
        }
        if (block.bytes.capacity() != 0 && block.bytes.capacity() <= kRecycledCapacity &&
            spare.size() < kMaxSpare) {
          spare.push_back(std::move(block.bytes));
        }
        // The last touch of the stream: its File may go once it sees 0.
        block.stream->outstanding.fetch_sub(1, std::memory_order_release);
      }
      work.clear();
      bytesInFlight -= written;
      if (flushing && flusherIdle) flushQueued.notify_one();
      if (waiters > 0) this->written.notify_all();
    }
  }

  void runFlusher() {
    yieldOnWakeup();
    std::vector<Stream*> work;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      flusherIdle = true;
      flushQueued.wait(lock, [&] { return !flushes.empty() || !closes.empty(); });
      flusherIdle = false;
      work.swap(flushes);
      std::vector<std::unique_ptr<RawFile>> closing;
      closing.swap(closes);
      lock.unlock();
      closing.clear();
      for (std::size_t i = 0; i < work.size(); ++i) {
        // One start covers every request of the same file in this round.
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = work[j] == work[i];
        if (!seen) work[i]->raw.startWriteback();
      }
      lock.lock();
      for (Stream* stream : work) stream->outstanding.fetch_sub(1, std::memory_order_release);
      work.clear();
      if (waiters > 0) written.notify_all();
    }
  }
};

WriteBehind& WriteBehind::shared() {
  // Never destroyed, see above.
  static WriteBehind* writer = new WriteBehind();
  return *writer;
}

WriteBehind::WriteBehind() : state_(new State) {
  // Without its flusher the writer would leave writebacks undone and
  // their files waiting: both or neither (a started writer just idles).
  started_ = startDetachedThread([state = state_] { state->runFlusher(); }) &&
             startDetachedThread([state = state_] { state->run(); });
}

std::string WriteBehind::submit(Stream& stream, std::string&& bytes) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->bytesInFlight >= kMaxBytesInFlight) {
    ++state_->waiters;
    state_->written.wait(lock, [&] { return state_->bytesInFlight < kMaxBytesInFlight; });
    --state_->waiters;
  }
  state_->bytesInFlight += bytes.size();
  stream.outstanding.fetch_add(1, std::memory_order_relaxed);
  state_->blocks.push_back({&stream, std::move(bytes)});
  std::string next;
  if (!state_->spare.empty()) {
    next = std::move(state_->spare.back());
    state_->spare.pop_back();
  }
  const bool wake = state_->idle;
  lock.unlock();
  if (wake) state_->queued.notify_one();
  return next;
}

void WriteBehind::startWriteback(Stream& stream) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  stream.outstanding.fetch_add(1, std::memory_order_relaxed);
  state_->blocks.push_back({&stream, std::string(), true});
  const bool wake = state_->idle;
  lock.unlock();
  if (wake) state_->queued.notify_one();
}

void WriteBehind::closeLater(std::unique_ptr<RawFile> file) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->closes.push_back(std::move(file));
  const bool wake = state_->flusherIdle;
  lock.unlock();
  if (wake) state_->flushQueued.notify_one();
}

void WriteBehind::wait(Stream& stream) {
  if (stream.outstanding.load(std::memory_order_acquire) == 0) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  ++state_->waiters;
  state_->written.wait(lock,
                       [&] { return stream.outstanding.load(std::memory_order_acquire) == 0; });
  --state_->waiters;
}

}  // namespace tavik
