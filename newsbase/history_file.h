#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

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
// identifier (case matters), through a hash table.
class HistorySet {
 public:
  static constexpr std::size_t kLineLimit = 1023;

  // Reads every line from the start, then leaves the file at its end, ready
  // for appending.
  bool read(File& history);
  bool contains(std::string_view identifier) const;
  std::size_t size() const { return ids_.size(); }
  void add(std::string_view identifier) { ids_.emplace(messageIdKey(identifier)); }

 private:
  std::unordered_set<std::string> ids_;
};

}  // namespace tavik
