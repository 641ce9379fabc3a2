#include "platform/write_behind.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

// Per writer thread: enough to keep it busy while the program scans ahead,
// little enough to matter nowhere.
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
  std::shared_ptr<WriteBehind::Commit> commit;  // for Job::kCommit
  uint64_t ticket = 0;  // the place in the order of submission
  // Waits for every block submitted before it, on all writer threads.
  bool afterEverything() const {
    return job == Job::kCommit || stream->order == WriteBehind::Order::kSubmission;
  }
};

constexpr uint64_t kNoTicket = UINT64_MAX;

// Writer threads beside the program's own and its reading ahead; copying
// into the system's cache scales with them up to about this many.
std::size_t writersForThisMachine() {
  const std::size_t processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors > 2 ? processors - 2 : 1, 1, 4);
}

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
  std::condition_variable written;  // submitters and waiters wait for the threads
  // One writer thread's queue. Its tickets rise: a block later in it was
  // submitted later.
  struct Lane {
    std::condition_variable queued;  // the thread waits for work
    std::deque<Block> blocks;
    bool idle = false;  // the thread waits for work
    // The ticket of the first block it has not written, queued or taken
    // (kNoTicket: none); set under the mutex, read by waiting lanes.
    std::atomic<uint64_t> unwritten{kNoTicket};
  };
  std::vector<std::unique_ptr<Lane>> lanes;
  std::size_t nextLane = 0;
  uint64_t nextTicket = 0;
  // Lanes waiting for the others to write what came before their block.
  std::condition_variable caughtUp;
  std::atomic<int> catchingUp{0};
  // Writebacks to start, passed on by the writers once the bytes before them
  // are written: starting one can wait for the disk, which must not hold up
  // the writes behind it.
  std::condition_variable flushQueued;
  struct Flush {
    Stream* stream;
    bool commit;  // else a writeback to start
    std::shared_ptr<WriteBehind::Commit> made;
  };
  std::vector<Flush> flushes;
  std::vector<std::unique_ptr<RawFile>> closes;
  bool flusherIdle = false;
  std::vector<std::string> spare;
  std::vector<std::vector<WriteBehind::Piece>> sparePieces;
  std::vector<std::vector<std::shared_ptr<ReadBlock>>> spareHolds;
  std::size_t bytesInFlight = 0;
  std::size_t maxBytesInFlight = 0;
  int waiters = 0;  // callers waiting for the threads

  // Whether every lane but self has written all blocks before ticket.
  bool othersWroteBefore(const Lane& self, uint64_t ticket) const {
    for (const std::unique_ptr<Lane>& lane : lanes) {
      if (lane.get() != &self && lane->unwritten.load(std::memory_order_acquire) < ticket) {
        return false;
      }
    }
    return true;
  }

  // With the mutex held: lane's first block not written is now ticket's.
  void publish(Lane& lane, uint64_t ticket) {
    lane.unwritten.store(ticket, std::memory_order_release);
    if (catchingUp > 0) caughtUp.notify_all();
  }

  void run(Lane& lane) {
    yieldOnWakeup();
    std::deque<Block> work;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      lane.idle = true;
      lane.queued.wait(lock, [&] { return !lane.blocks.empty(); });
      lane.idle = false;
      // Everything queued at once: one lock for many blocks, not two each.
      work.swap(lane.blocks);
      lock.unlock();
      std::size_t written = 0;
      for (std::size_t i = 0; i < work.size(); ++i) {
        Block& block = work[i];
        Stream& stream = *block.stream;
        if (block.afterEverything() && lanes.size() > 1 &&
            !othersWroteBefore(lane, block.ticket)) {
          lock.lock();
          // Where this lane really is: a lane waiting for one behind it
          // must not take it for further behind than that.
          publish(lane, block.ticket);
          ++catchingUp;
          caughtUp.wait(lock, [&] { return othersWroteBefore(lane, block.ticket); });
          --catchingUp;
          lock.unlock();
        }
        if (block.job != Block::Job::kBytes) {
          // Passed on below.
        } else if (stream.error.load(std::memory_order_acquire) == 0) {
          int error = 0;
          if (!writeBlock(block, &error)) stream.error.store(error, std::memory_order_release);
        }
        written += blockSize(block);
        block.bytes.clear();
        block.pieces.clear();
        for (const std::shared_ptr<ReadBlock>& hold : block.holds) hold->markReturned();
        block.holds.clear();  // the lent bytes are free again
        if (i + 1 < work.size() && catchingUp > 0) {
          lock.lock();
          publish(lane, work[i + 1].ticket);
          lock.unlock();
        }
      }
      lock.lock();
      bool flushing = false;
      for (Block& block : work) {
        if (block.job != Block::Job::kBytes) {
          // Still outstanding until done.
          flushes.push_back({block.stream, block.job == Block::Job::kCommit, std::move(block.commit)});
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
      publish(lane, lane.blocks.empty() ? kNoTicket : lane.blocks.front().ticket);
      if (flushing && flusherIdle) flushQueued.notify_one();
      if (waiters > 0) this->written.notify_all();
    }
  }

  // Queues a block (its ticket still to give) on its stream's lane; an
  // empty buffer to fill next, and spare lists into *pieces and *holds when
  // given.
  std::string enqueue(Block&& block, std::vector<WriteBehind::Piece>* pieces = nullptr,
                      std::vector<std::shared_ptr<ReadBlock>>* holds = nullptr) {
    const std::size_t size = blockSize(block);
    Lane& lane = *lanes[block.stream->lane];
    std::unique_lock<std::mutex> lock(mutex);
    if (size > 0 && bytesInFlight >= maxBytesInFlight) {
      ++waiters;
      this->written.wait(lock, [&] { return bytesInFlight < maxBytesInFlight; });
      --waiters;
    }
    bytesInFlight += size;
    block.stream->outstanding.fetch_add(1, std::memory_order_relaxed);
    block.ticket = nextTicket++;
    if (lane.unwritten.load(std::memory_order_relaxed) == kNoTicket) {
      lane.unwritten.store(block.ticket, std::memory_order_release);
    }
    lane.blocks.push_back(std::move(block));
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
    const bool wake = lane.idle;
    lock.unlock();
    if (wake) lane.queued.notify_one();
    return next;
  }

  // Queues a job other than bytes, in order with them; it is passed on to
  // the flusher once the bytes before it are written.
  void enqueueJob(Stream& stream, Block::Job job,
                  std::shared_ptr<WriteBehind::Commit> commit = nullptr) {
    Block block{&stream, std::string(), job, {}, {}, std::move(commit)};
    enqueue(std::move(block));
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
          std::size_t seen = i;
          for (std::size_t j = 0; j < i && seen == i; ++j) {
            if (work[j].commit == commits &&
                (commits ? work[j].stream->raw.fileSystemId() == raw.fileSystemId()
                         : work[j].stream == work[i].stream)) {
              seen = j;
            }
          }
          int failure = 0;
          if (seen != i) {
            // Made by the commit before it in this round, which came after
            // everything this one waited for.
            if (commits && work[seen].made) failure = work[seen].made->error.load();
          } else if (!commits) {
            raw.startWriteback();
          } else if (!(raw.canSyncFileSystem() ? raw.syncFileSystem() : raw.sync())) {
            failure = raw.lastError();
            int expected = 0;
            work[i].stream->error.compare_exchange_strong(expected, failure,
                                                          std::memory_order_release);
          }
          if (commits && work[i].made) {
            work[i].made->error.store(failure != 0 ? failure : 0, std::memory_order_relaxed);
            work[i].made->done.store(true, std::memory_order_release);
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
  // Without its flusher the writers would leave writebacks undone and
  // their files waiting: the flusher and one writer or nothing (started
  // threads just idle). No stream is given a lane before all are started.
  if (!startDetachedThread([state = state_] { state->runFlusher(); })) return;
  for (std::size_t i = 0; i < writersForThisMachine(); ++i) {
    state_->lanes.push_back(std::make_unique<State::Lane>());
    State::Lane* lane = state_->lanes.back().get();
    if (!startDetachedThread([state = state_, lane] { state->run(*lane); })) {
      state_->lanes.pop_back();
      break;
    }
  }
  state_->maxBytesInFlight = kMaxBytesInFlight * state_->lanes.size();
  started_ = !state_->lanes.empty();
}

std::size_t WriteBehind::writerThreads() const { return state_->lanes.size(); }

std::unique_ptr<WriteBehind::Stream> WriteBehind::newStream(RawFile& file, Order order) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const std::size_t lane = state_->nextLane++ % state_->lanes.size();
  return std::make_unique<Stream>(file, order, lane);
}

std::string WriteBehind::submit(Stream& stream, std::string&& bytes) {
  return state_->enqueue(Block{&stream, std::move(bytes), Block::Job::kBytes, {}, {}, nullptr});
}

std::string WriteBehind::submitPieces(Stream& stream, std::string&& own,
                                      std::vector<Piece>& pieces,
                                      std::vector<std::shared_ptr<ReadBlock>>& holds) {
  Block block{&stream, std::move(own), Block::Job::kBytes, {}, {}, nullptr};
  block.pieces.swap(pieces);
  block.holds.swap(holds);
  return state_->enqueue(std::move(block), &pieces, &holds);
}

void WriteBehind::startWriteback(Stream& stream) {
  state_->enqueueJob(stream, Block::Job::kWriteback);
}

std::shared_ptr<WriteBehind::Commit> WriteBehind::commitLater(Stream& stream) {
  auto commit = std::make_shared<Commit>();
  state_->enqueueJob(stream, Block::Job::kCommit, commit);
  return commit;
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
