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
// identifier (case matters), through an open-addressing hash table over one
// block of identifier text: a history of 100,000 lines is read at every run,
// and a node per identifier costs more than the rest of the reading.
class HistorySet {
 public:
  static constexpr std::size_t kLineLimit = 1023;

  // Reads every line from the start, then leaves the file at its end, ready
  // for appending.
  bool read(File& history);
  bool contains(std::string_view identifier) const;
  std::size_t size() const { return count_; }
  void add(std::string_view identifier);

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t offset = 0;
    uint32_t length = 0;  // 0: empty (identifiers begin with "<")
  };

  std::size_t find(std::string_view key, uint64_t hash) const;
  void grow();

  std::string text_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace tavik
