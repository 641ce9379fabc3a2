#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // Reads every line from the start, then leaves the file at its end, ready
  // for appending.
  bool read(File& history);
  bool contains(std::string_view identifier) const;
  // Starts fetching what contains(identifier) will look at, so that work
  // done meanwhile hides the wait for memory.
  void prefetch(std::string_view identifier) const;
  std::size_t size() const { return count_; }
  void add(std::string_view identifier);

 private:
  // An identifier's text at offset in text_, after its two length bytes.
  struct Slot {
    uint32_t tag = 0;  // the hash's high half
    uint32_t offset = kEmpty;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // The slot holding key, or the empty one where it would go.
  std::size_t find(std::string_view key, uint64_t hash) const;
  std::size_t home(uint64_t hash) const;
  void reserve(std::size_t identifiers, std::size_t textBytes);
  void grow();
  void addLine(std::string_view line);
  void insert(std::string_view key, uint64_t hash);

  std::string text_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace tavik
