// Reading the history file into a HistorySet. A plain file is split into
// regions at line starts, several for each thread, taken in turn; a thread
// reads a region at an offset in blocks, and its keys go into the text block
// at the same offsets as its lines (a key is never longer than its line), so
// threads share only the table of slots.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "newsbase/history_file.h"
#include "newsbase/key_hash.h"
#include "platform/file.h"
#include "platform/parallel_work.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavik {
namespace {

// About one line per 60 bytes: the table is sized once from the file.
constexpr int64_t kBytesPerLine = 60;
constexpr unsigned kMostThreads = 16;
constexpr unsigned kRegionsPerThread = 4;

// Room in the text block beyond the file, for the identifiers added later
// (the unbatcher adds every one it files): a block outgrown is copied whole.
// Reserved but unused, it costs no memory.
std::size_t textSlack(int64_t size) {
  return static_cast<std::size_t>(size / 2) + (std::size_t{1} << 20);
}

// The first line end in [from, end), or nullptr. Inline, sixteen bytes at a
// time: for lines this short a call per line costs more than the search.
const char* findLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
    if (found != 0) return from + std::countr_zero(found);
    from += 16;
  }
#endif
  for (; from < end; ++from) {
    if (*from == '\n') return from;
  }
  return nullptr;
}

}  // namespace

HistorySet::Loading HistorySet::defaultLoading() {
  const unsigned cores = std::thread::hardware_concurrency();
  return {std::clamp(cores, 1u, kMostThreads), std::size_t{256} << 10, std::size_t{1} << 20};
}

// Each on cache lines of its own: a thread's writes to its region must not
// slow the others' reads of theirs.
struct alignas(64) HistorySet::Region {
  int64_t next = 0;      // where to go on reading
  int64_t end = 0;       // the lines that start before it belong here
  bool aligned = false;  // next is at a line start, and textAt is set
  bool done = false;
  bool failed = false;
  std::size_t base = 0;  // the text block's offset for the file's first byte
  std::size_t textAt = 0;
};

// Reads the region's lines, adding at most budget new keys: it stops at the
// line that would add one more, to go on once the table has grown. The
// number of keys added.
template <bool kShared>
std::size_t HistorySet::loadRegion(File& history, Region& region, std::size_t budget,
                                   char* buffer) {
  // Room for a line's key and then some.
  const std::size_t blockBytes = std::max(loading_.blockBytes, 4 * (kLineLimit + 1));
  std::size_t pos = 0;
  std::size_t fill = 0;
  int64_t fileAt = region.next;  // the file offset of buffer[fill]
  bool atEnd = false;
  // A region after the first starts at its first line start: just after
  // the first line end from the byte before its first on.
  bool aligning = !region.aligned && region.next > 0;
  if (aligning) {
    --fileAt;
  } else if (!region.aligned) {
    region.aligned = true;
    region.textAt = region.base;
  }
  bool skipping = aligning;  // to just after the next line end

  // Keys are taken a few at a time: their slots are fetched from memory
  // together instead of one wait per line.
  struct Pending {
    std::string_view key;
    uint64_t hash;
  };
  constexpr std::size_t kBatch = 16;
  Pending pending[kBatch];
  std::size_t waiting = 0;
  std::size_t added = 0;
  // The text block ahead of this region's keys is made ready a piece at a
  // time, in one call instead of a page fault per page.
  constexpr std::size_t kPopulateBytes = std::size_t{64} << 10;
  std::size_t populated = region.textAt;
  auto insertWaiting = [&] {
    std::size_t need = region.textAt;
    for (std::size_t i = 0; i < waiting; ++i) need += pending[i].key.size();
    if (need > populated) {
      const std::size_t to = std::min(std::max(need, populated + kPopulateBytes), text_.size());
      populateForWriting(text() + populated, to - populated);
      populated = to;
    }
    for (std::size_t i = 0; i < waiting; ++i) {
      if (kShared ? insertShared(pending[i].key, pending[i].hash, region.textAt)
                  : insertAt(pending[i].key, pending[i].hash, region.textAt)) {
        ++added;
      }
    }
    waiting = 0;
  };
  // More of the file after what is unread; false at its end or on error.
  auto readMore = [&] {
    insertWaiting();  // their keys lie in the buffer, which moves
    if (atEnd) return false;
    std::memmove(buffer, buffer + pos, fill - pos);
    fill -= pos;
    pos = 0;
    // Past the region's end only as much as finishes a line's key.
    const int64_t wanted = std::max<int64_t>(region.end - fileAt, kLineLimit + 1);
    const std::size_t room = std::min(blockBytes - fill, static_cast<std::size_t>(wanted));
    const long got = history.readAt(buffer + fill, room, fileAt);
    if (got <= 0) {
      region.failed = got < 0;
      atEnd = true;
      return false;
    }
    fill += static_cast<std::size_t>(got);
    fileAt += got;
    return true;
  };

  for (;;) {
    if (skipping) {
      const char* newline = findLineEnd(buffer + pos, buffer + fill);
      if (newline == nullptr) {
        pos = fill;
        if (!readMore()) break;
        continue;
      }
      pos = static_cast<std::size_t>(newline - buffer) + 1;
      skipping = false;
      if (aligning) {
        aligning = false;
        region.aligned = true;
        region.textAt = region.base + static_cast<std::size_t>(fileAt - (fill - pos));
        populated = region.textAt;
      }
      continue;
    }
    const int64_t lineAt = fileAt - static_cast<int64_t>(fill - pos);
    if (lineAt >= region.end) break;
    if (pos == fill) {
      if (!readMore()) break;
      continue;
    }
    const char* start = buffer + pos;
    const std::size_t unread = fill - pos;
    // A key never holds a line end: the search for it starts after the key.
    // Lines count up to the line limit, as readLine keeps them.
    const std::string_view key =
        *start == '<' ? messageIdKey(std::string_view(start, std::min(unread, kLineLimit)))
                      : std::string_view(start, 0);
    const char* newline = findLineEnd(start + key.size(), buffer + fill);
    if (newline == nullptr && unread < kLineLimit && !atEnd) {
      readMore();  // at the end, the last line has no line end
      continue;
    }
    const std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : unread;
    if (!key.empty()) {
      if (added + waiting >= budget) {
        insertWaiting();
        if (added >= budget) {
          region.next = lineAt;
          return added;
        }
      }
      const uint64_t hash = keyHash(key);
      // For writing: a slot read first would be fetched twice.
      __builtin_prefetch(&slots()[hash & (slotCount_ - 1)], 1);
      pending[waiting++] = {key, hash};
      if (waiting == kBatch) insertWaiting();
    }
    if (newline != nullptr) {
      pos += length;
    } else {
      // The last line without a line end, or one longer than the limit,
      // whose rest is no line of its own.
      pos = fill;
      skipping = !atEnd;
    }
  }
  insertWaiting();
  region.done = true;
  return added;
}

bool HistorySet::readRegions(File& history, int64_t size) {
  const unsigned threads =
      static_cast<std::size_t>(size) < loading_.parallelBytes ? 1 : std::max(loading_.threads, 1u);
  const std::size_t oldSlots = slotCount_;
  reserveSlots(count_ + static_cast<std::size_t>(size / kBytesPerLine), threads == 1);
  const bool slotsFresh = slotCount_ != oldSlots;
  reserveText(textEnd_ + static_cast<std::size_t>(size) + textSlack(size));
  // Several regions a thread: one that starts late or is slowed by others
  // on the machine takes fewer of them.
  const unsigned count = threads == 1 ? 1 : threads * kRegionsPerThread;
  std::vector<Region> regions(count);
  for (unsigned i = 0; i < count; ++i) {
    regions[i].next = size * i / count;
    regions[i].end = size * (i + 1) / count;
    regions[i].base = textEnd_;
  }
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& buffer : buffers) {
    buffer.reset(new char[std::max(loading_.blockBytes, 4 * (kLineLimit + 1))]);
  }

  if (threads > 1) {
    // Each region may fill its share of the table's room; the rest waits
    // for the table to grow.
    const std::size_t room = limit() - count_;
    std::atomic<unsigned> nextRegion{0};
    std::atomic<std::size_t> added{0};
    auto load = [&](unsigned thread) {
      if (slotsFresh) {
        // Each thread makes its share of the table ready.
        const std::size_t from = slotCount_ * thread / threads;
        const std::size_t to = slotCount_ * (thread + 1) / threads;
        populateForWriting(slots() + from, (to - from) * sizeof(uint64_t));
      }
      std::size_t mine = 0;
      for (unsigned i; (i = nextRegion.fetch_add(1, std::memory_order_relaxed)) < count;) {
        const auto share = static_cast<unsigned __int128>(room) *
                           static_cast<uint64_t>(regions[i].end - regions[i].next) /
                           static_cast<uint64_t>(size);
        mine += loadRegion<true>(history, regions[i], static_cast<std::size_t>(share),
                                 buffers[thread].get());
      }
      added.fetch_add(mine, std::memory_order_relaxed);
    };
    // Fewer threads, where the system gives fewer, share the regions.
    runOnThreads(threads, [&](std::size_t thread) { load(static_cast<unsigned>(thread)); });
    count_ += added.load();
  }
  bool ok = true;
  for (Region& region : regions) {
    while (!region.done) {
      if (count_ >= limit()) reserveSlots(count_ + 1);
      count_ += loadRegion<false>(history, region, limit() - count_, buffers[0].get());
    }
    ok = ok && !region.failed;
    textEnd_ = std::max(textEnd_, region.textAt);
  }
  return ok;
}

bool HistorySet::readSerially(File& history) {
  int64_t size = history.size();
  if (size > 0) {
    reserveSlots(count_ + static_cast<std::size_t>(size / kBytesPerLine));
    reserveText(textEnd_ + static_cast<std::size_t>(size) + textSlack(size));
  }
  std::string spare;
  for (;;) {
    // Every whole line among the bytes read ahead, in place.
    std::string_view ahead = history.peek(kLineLimit + 1);
    if (ahead.empty()) break;
    std::size_t used = 0;
    for (;;) {
      const char* start = ahead.data() + used;
      const void* newline = std::memchr(start, '\n', ahead.size() - used);
      if (newline == nullptr) break;
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
      used += length;
      if (*start != '<') continue;
      std::string_view key = messageIdKey(std::string_view(start, std::min(length, kLineLimit)));
      insert(key, keyHash(key));
    }
    if (used > 0) {
      history.skip(used);
      continue;
    }
    // A line longer than the buffer, or the last one without a line end.
    if (!history.readLine(spare, kLineLimit)) break;
    if (!spare.empty() && spare[0] == '<') add(spare);
  }
  return !history.error();
}

bool HistorySet::read(File& history) {
  history.seek(0);
  history.clearError();
  const int64_t size = history.size();
  bool ok;
  if (size > 0 && history.canReadAt() &&
      textEnd_ + static_cast<uint64_t>(size) + textSlack(size) <= kMaxText) {
    ok = readRegions(history, size);
  } else {
    ok = readSerially(history);
  }
  ok = ok && !history.error();
  history.clearError();
  history.seek(0, SEEK_END);
  return ok;
}

}  // namespace tavik
