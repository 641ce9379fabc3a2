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
  // Not bytes: RawFile::startWriteback, or a commit of the file system.
  enum class Job : uint8_t { kBytes, kWriteback, kCommit } job = Job::kBytes;
  // When given, what to write; bytes are then only the own pieces' bytes.
  std::vector<WriteBehind::Piece> pieces;
  std::vector<std::shared_ptr<ReadBlock>> holds;
};

// The bytes of a block; false (with the errno in *error) if not all went.
bool writeBlock(Block& block, int* error) {
  RawFile& raw = block.stream->raw;
  std::size_t size = 0;
  long n;
  if (block.pieces.empty()) {
    size = block.bytes.size();
    n = raw.write(block.bytes.data(), size);
  } else {
    std::vector<iovec> pieces;
    pieces.reserve(block.pieces.size());
    for (const WriteBehind::Piece& piece : block.pieces) {
      const char* at = piece.lent != nullptr ? piece.lent : block.bytes.data() + piece.offset;
      pieces.push_back({const_cast<char*>(at), piece.size});
      size += piece.size;
    }
    n = raw.writeGather(pieces.data(), static_cast<int>(pieces.size()));
  }
  if (n >= 0 && static_cast<std::size_t>(n) == size) return true;
  *error = n < 0 ? raw.lastError() : EIO;
  return false;
}

std::size_t blockSize(const Block& block) {
  if (block.pieces.empty()) return block.bytes.size();
  std::size_t size = 0;
  for (const WriteBehind::Piece& piece : block.pieces) size += piece.size;
  return size;
}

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
  struct Flush {
    Stream* stream;
    bool commit;  // else a writeback to start
  };
  std::vector<Flush> flushes;
  std::vector<std::unique_ptr<RawFile>> closes;
  bool flusherIdle = false;
  std::vector<std::string> spare;
  std::vector<std::vector<WriteBehind::Piece>> sparePieces;
  std::vector<std::vector<std::shared_ptr<ReadBlock>>> spareHolds;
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
        if (block.job != Block::Job::kBytes) {
          // Passed on below.
        } else if (stream.error.load(std::memory_order_acquire) == 0) {
          int error = 0;
          if (!writeBlock(block, &error)) stream.error.store(error, std::memory_order_release);
        }
        written += blockSize(block);
        block.bytes.clear();
        block.pieces.clear();
        block.holds.clear();  // the lent bytes are free again
      }
      lock.lock();
      bool flushing = false;
      for (Block& block : work) {
        if (block.job != Block::Job::kBytes) {
          // Still outstanding until done.
          flushes.push_back({block.stream, block.job == Block::Job::kCommit});
          flushing = true;
          continue;
        }
        if (block.bytes.capacity() != 0 && block.bytes.capacity() <= kRecycledCapacity &&
            spare.size() < kMaxSpare) {
          spare.push_back(std::move(block.bytes));
        }
        if (block.pieces.capacity() != 0 && sparePieces.size() < kMaxSpare) {
          sparePieces.push_back(std::move(block.pieces));
        }
        if (block.holds.capacity() != 0 && spareHolds.size() < kMaxSpare) {
          spareHolds.push_back(std::move(block.holds));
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

  // Queues a block of bytes; an empty buffer to fill next, and spare lists
  // into *pieces and *holds when given.
  std::string enqueue(Block&& block, std::vector<WriteBehind::Piece>* pieces = nullptr,
                      std::vector<std::shared_ptr<ReadBlock>>* holds = nullptr) {
    const std::size_t size = blockSize(block);
    std::unique_lock<std::mutex> lock(mutex);
    if (bytesInFlight >= kMaxBytesInFlight) {
      ++waiters;
      this->written.wait(lock, [&] { return bytesInFlight < kMaxBytesInFlight; });
      --waiters;
    }
    bytesInFlight += size;
    block.stream->outstanding.fetch_add(1, std::memory_order_relaxed);
    blocks.push_back(std::move(block));
    std::string next;
    if (!spare.empty()) {
      next = std::move(spare.back());
      spare.pop_back();
    }
    if (pieces != nullptr && !sparePieces.empty()) {
      pieces->swap(sparePieces.back());
      sparePieces.pop_back();
    }
    if (holds != nullptr && !spareHolds.empty()) {
      holds->swap(spareHolds.back());
      spareHolds.pop_back();
    }
    const bool wake = idle;
    lock.unlock();
    if (wake) queued.notify_one();
    return next;
  }

  // Queues a job other than bytes, in order with them; it is passed on to
  // the flusher once the bytes before it are written.
  void enqueueJob(Stream& stream, Block::Job job) {
    std::unique_lock<std::mutex> lock(mutex);
    stream.outstanding.fetch_add(1, std::memory_order_relaxed);
    blocks.push_back({&stream, std::string(), job, {}, {}});
    const bool wake = idle;
    lock.unlock();
    if (wake) queued.notify_one();
  }

  void runFlusher() {
    yieldOnWakeup();
    std::vector<Flush> work;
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
      // The writebacks first, so that a commit finds them on their way. One
      // start covers every request of the same file in this round, one
      // commit every file of the same file system.
      for (bool commits : {false, true}) {
        for (std::size_t i = 0; i < work.size(); ++i) {
          if (work[i].commit != commits) continue;
          RawFile& raw = work[i].stream->raw;
          bool seen = false;
          for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = work[j].commit == commits &&
                   (commits ? work[j].stream->raw.fileSystemId() == raw.fileSystemId()
                            : work[j].stream == work[i].stream);
          }
          if (seen) continue;
          if (!commits) {
            raw.startWriteback();
          } else if (!(raw.canSyncFileSystem() ? raw.syncFileSystem() : raw.sync())) {
            int expected = 0;
            work[i].stream->error.compare_exchange_strong(expected, raw.lastError(),
                                                          std::memory_order_release);
          }
        }
      }
      lock.lock();
      for (const Flush& flush : work) {
        flush.stream->outstanding.fetch_sub(1, std::memory_order_release);
      }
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
  return state_->enqueue(Block{&stream, std::move(bytes), Block::Job::kBytes, {}, {}});
}

std::string WriteBehind::submitPieces(Stream& stream, std::string&& own,
                                      std::vector<Piece>& pieces,
                                      std::vector<std::shared_ptr<ReadBlock>>& holds) {
  Block block{&stream, std::move(own), Block::Job::kBytes, {}, {}};
  block.pieces.swap(pieces);
  block.holds.swap(holds);
  return state_->enqueue(std::move(block), &pieces, &holds);
}

void WriteBehind::startWriteback(Stream& stream) {
  state_->enqueueJob(stream, Block::Job::kWriteback);
}

void WriteBehind::commitLater(Stream& stream) { state_->enqueueJob(stream, Block::Job::kCommit); }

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
