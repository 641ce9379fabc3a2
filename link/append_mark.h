#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik {

// BaseDir + "tavlink.append": what tavlink is about to append to a mailbox
// (the mailbox, the offset and length of the bytes, their hash) and which
// messages those bytes are, so that whoever next holds the mailbox's lock
// can settle it. See tavlink_files.md.
struct AppendMark {
  std::string mailbox;
  int64_t offset = 0;
  int64_t length = 0;
  uint64_t hash = 0;
  std::string server;
  std::string folder;
  uint32_t uidValidity = 0;
  // Key (UID or UIDL) and Message-ID of each message appended.
  std::vector<std::pair<std::string, std::string>> messages;
};

// Synced, through a temporary; the directory synced after.
bool writeAppendMark(const std::string& path, const AppendMark& mark, std::string* error);
// *exists is false when there is no mark; a mark that does not parse is
// an error.
bool readAppendMark(const std::string& path, AppendMark* mark, bool* exists, std::string* error);
bool removeAppendMark(const std::string& path, std::string* error);

// The hash the mark holds: 64-bit FNV-1a, fed piece by piece.
class AppendHash {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      value_ ^= c;
      value_ *= 1099511628211ULL;
    }
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 14695981039346656037ULL;
};

}  // namespace tavik
