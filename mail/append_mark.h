#pragma once

#include <cstdint>
#include <cstring>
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

// The hash the mark holds, fed piece by piece (any split gives the same
// value): 64 bits mixed from the bytes eight at a time, read little-endian,
// then the remaining bytes and the length.
class AppendHash {
 public:
  void add(std::string_view bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    if (pendingLength_ > 0) {
      while (pendingLength_ < 8 && i < bytes.size()) pending_[pendingLength_++] = bytes[i++];
      if (pendingLength_ < 8) return;
      mix(load(pending_));
      pendingLength_ = 0;
    }
    for (; i + 8 <= bytes.size(); i += 8) mix(load(bytes.data() + i));
    pendingLength_ = bytes.size() - i;
    std::memcpy(pending_, bytes.data() + i, pendingLength_);
  }
  uint64_t value() const {
    uint64_t tail = 0;
    for (std::size_t k = 0; k < pendingLength_; ++k) tail |= static_cast<uint64_t>(static_cast<uint8_t>(pending_[k])) << (8 * k);
    uint64_t h = mixed(mixed(value_, tail), length_);
    return h ^ (h >> 31);
  }

 private:
  static uint64_t load(const char* bytes) {
    uint64_t word = 0;
    for (int k = 7; k >= 0; --k) word = (word << 8) | static_cast<uint8_t>(bytes[k]);
    return word;
  }
  static uint64_t mixed(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
  }
  void mix(uint64_t word) { value_ = mixed(value_, word); }

  uint64_t value_ = 14695981039346656037ULL;
  uint64_t length_ = 0;
  char pending_[8] = {};
  std::size_t pendingLength_ = 0;
};

}  // namespace tavik
