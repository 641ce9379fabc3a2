#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/large_pages.h"

namespace tavik {

class File;

// "history.snw": one line per filed article,
//   <message-id> time group number(8 digits)"  " [group number"  " ...]
// in filing order; CR LF when appended by the unbatcher, LF when rewritten by
// the expirer.

// The part of a message identifier that identifies it: up to the first blank,
// tab or line end.
std::string_view messageIdKey(std::string_view identifier);

// The identifiers recorded in the history file, for rejecting duplicates.
// Only lines that begin with "<" take part. Lookups are by the whole
// identifier (case matters), through an open-addressing hash table of
// 8-byte slots over one block of identifier text: a history of a million
// lines must load in about the time it takes to read it, and fit beside the
// rest of the unbatcher in well under 64 MB.
class HistorySet {
 public:
  static constexpr std::size_t kLineLimit = 1023;

  // How read() shares out a file that can be read at an offset from several
  // threads: into one region per thread, each read in blocks of blockBytes.
  // Files under parallelBytes are read on the calling thread alone, where
  // starting threads would cost more than they save.
  struct Loading {
    unsigned threads;
    std::size_t blockBytes;
    std::size_t parallelBytes;
  };
  static Loading defaultLoading();

  HistorySet() = default;
  HistorySet(const HistorySet&) = delete;
  HistorySet& operator=(const HistorySet&) = delete;

  // Reads every line from the start, then leaves the file at its end, ready
  // for appending. contains() and add() are for one thread, after read().
  bool read(File& history);
  bool contains(std::string_view identifier) const;
  // Starts fetching what contains(identifier) will look at, so that work
  // done meanwhile hides the wait for memory.
  void prefetch(std::string_view identifier) const;
  std::size_t size() const { return count_; }
  void add(std::string_view identifier);

  void setLoading(const Loading& loading) { loading_ = loading; }

 private:
  // Offsets in the text block are 32 bits.
  static constexpr std::size_t kMaxText = std::size_t{1} << 32;
  // A part of the file read by one thread; see history_load.cc.
  struct Region;
  template <bool kShared>
  std::size_t loadRegion(File& history, Region& region, std::size_t budget, char* buffer);
  bool readRegions(File& history, int64_t size);
  bool readSerially(File& history);

  // A slot is 0 when empty, else the key's offset in text_ (high 32 bits),
  // its length (16 bits) and the hash's top 16 bits, so that empty slots
  // need no filling: fresh memory from the system is zero.
  static uint64_t slotOf(std::size_t offset, std::size_t length, uint64_t hash);
  bool holds(uint64_t slot, std::string_view key, uint64_t hash) const;
  // The slot holding key, or the empty one where it would go.
  std::size_t find(std::string_view key, uint64_t hash) const;
  std::size_t limit() const;
  // Without populate, the threads that fill the table fault its pages in.
  void reserveSlots(std::size_t identifiers, bool populate = true);
  void reserveText(std::size_t bytes);
  void insert(std::string_view key, uint64_t hash);
  // Stores key at text_ + textAt unless it is there already; true when it
  // was new. Only one thread at a time, with room in the table.
  bool insertAt(std::string_view key, uint64_t hash, std::size_t& textAt);
  // The same for several threads at once: a slot once filled never changes.
  bool insertShared(std::string_view key, uint64_t hash, std::size_t& textAt);

  char* text() const { return static_cast<char*>(text_.data()); }
  uint64_t* slots() const { return static_cast<uint64_t*>(slots_.data()); }

  ZeroedBlock text_;
  std::size_t textEnd_ = 0;  // where add() puts the next key
  ZeroedBlock slots_;
  std::size_t slotCount_ = 0;  // a power of two, or 0
  std::size_t count_ = 0;
  Loading loading_ = defaultLoading();
};

}  // namespace tavik
