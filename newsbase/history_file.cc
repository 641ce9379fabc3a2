#include "newsbase/history_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "platform/file.h"
#include "platform/large_pages.h"

namespace tavik {
namespace {

uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// The table stays at most this full (in eighths): linear probing slows
// sharply beyond it.
constexpr std::size_t kMaxLoadEighths = 6;
constexpr std::size_t kLengthBytes = 2;

}  // namespace

std::string_view messageIdKey(std::string_view identifier) {
  // Eight bytes at a time look for a byte below "!": every byte that ends
  // a key is one (a million history lines are read at a start).
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  std::size_t at = 0;
  for (;;) {
    while (at + 8 <= identifier.size()) {
      uint64_t word;
      std::memcpy(&word, identifier.data() + at, sizeof word);
      // The lowest flagged byte is exact: borrows only run upwards.
      uint64_t low = (word - kOnes * '!') & ~word & kHighs;
      if (low != 0) {
        if constexpr (std::endian::native == std::endian::little) {
          at += static_cast<std::size_t>(std::countr_zero(low)) / 8;
        }
        break;
      }
      at += 8;
    }
    // At a byte below "!", or near the end: byte by byte from here.
    for (; at < identifier.size(); ++at) {
      char c = identifier[at];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return identifier.substr(0, at);
      if (static_cast<unsigned char>(c) < '!') break;
    }
    if (at >= identifier.size()) return identifier;
    ++at;  // some other control character: part of the key
  }
}

void HistorySet::reserve(std::size_t identifiers, std::size_t textBytes) {
  std::size_t capacity = 64;
  while (capacity * kMaxLoadEighths < identifiers * 8) capacity *= 2;
  if (capacity > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.reserve(capacity);
    adviseLargePages(slots_.data(), capacity * sizeof(Slot));
    slots_.assign(capacity, Slot());
    for (const Slot& slot : old) {
      if (slot.offset == kEmpty) continue;
      std::size_t at = slot.tag & (slots_.size() - 1);
      while (slots_[at].offset != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }
  if (textBytes > text_.capacity()) {
    text_.reserve(textBytes);
    adviseLargePages(text_.data(), text_.capacity());
  }
}

void HistorySet::grow() { reserve(slots_.size() * kMaxLoadEighths / 4, 0); }

std::size_t HistorySet::home(uint64_t hash) const {
  // The tag's low bits pick the slot, so growing needs no key.
  return tagOf(hash) & (slots_.size() - 1);
}

void HistorySet::addLine(std::string_view line) {
  // Lines count up to the line limit, as readLine keeps them.
  if (!line.empty() && line[0] == '<') add(line.substr(0, std::min(line.size(), kLineLimit)));
}

bool HistorySet::read(File& history) {
  history.seek(0);
  history.clearError();
  // About one line per 60 bytes: sized once, the table is not rebuilt while
  // reading. The identifiers never need more room than the file; what is
  // reserved but not used is never touched, so it costs no memory.
  int64_t size = history.size();
  if (size > 0) {
    reserve(static_cast<std::size_t>(size / 60), static_cast<std::size_t>(size) + kLengthBytes);
  }
  // Keys are taken a few at a time: their slots are fetched from memory
  // together instead of one wait per line.
  struct Pending {
    std::string_view key;
    uint64_t hash;
  };
  constexpr std::size_t kBatch = 16;
  Pending pending[kBatch];
  std::size_t waiting = 0;
  auto insertWaiting = [&] {
    for (std::size_t i = 0; i < waiting; ++i) insert(pending[i].key, pending[i].hash);
    waiting = 0;
  };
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
      const uint64_t hash = hashOf(key);
      if (!slots_.empty()) __builtin_prefetch(&slots_[home(hash)]);
      pending[waiting++] = {key, hash};
      if (waiting == kBatch) insertWaiting();
    }
    insertWaiting();  // before the buffer moves on
    if (used > 0) {
      history.skip(used);
      continue;
    }
    // A line longer than the buffer, or the last one without a line end.
    if (!history.readLine(spare, kLineLimit)) break;
    addLine(spare);
  }
  bool ok = !history.error();
  history.clearError();
  history.seek(0, SEEK_END);
  return ok;
}

std::size_t HistorySet::find(std::string_view key, uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const uint32_t tag = tagOf(hash);
  for (std::size_t at = home(hash);; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.offset == kEmpty) return at;
    if (slot.tag != tag) continue;
    const unsigned char* stored =
        reinterpret_cast<const unsigned char*>(text_.data()) + slot.offset;
    std::size_t length = stored[0] | static_cast<std::size_t>(stored[1]) << 8;
    if (length == key.size() && std::memcmp(stored + kLengthBytes, key.data(), length) == 0) {
      return at;
    }
  }
}

void HistorySet::add(std::string_view identifier) {
  std::string_view key = messageIdKey(identifier);
  insert(key, hashOf(key));
}

void HistorySet::insert(std::string_view key, uint64_t hash) {
  // Keys longer than the two length bytes hold are kept to the line limit
  // by the reader anyway; an offset must stay below kEmpty.
  if (key.empty() || key.size() > 0xFFFF ||
      text_.size() + kLengthBytes + key.size() >= kEmpty) {
    return;
  }
  if (slots_.empty() || (count_ + 1) * 8 > slots_.size() * kMaxLoadEighths) grow();
  Slot& slot = slots_[find(key, hash)];
  if (slot.offset != kEmpty) return;
  slot.tag = tagOf(hash);
  slot.offset = static_cast<uint32_t>(text_.size());
  text_.push_back(static_cast<char>(key.size() & 0xFF));
  text_.push_back(static_cast<char>(key.size() >> 8));
  text_.append(key);
  ++count_;
}

bool HistorySet::contains(std::string_view identifier) const {
  std::string_view key = messageIdKey(identifier);
  if (count_ == 0 || key.empty()) return false;
  const uint64_t hash = hashOf(key);
  return slots_[find(key, hash)].offset != kEmpty;
}

void HistorySet::prefetch(std::string_view identifier) const {
  if (count_ == 0) return;
  const Slot& slot = slots_[home(hashOf(messageIdKey(identifier)))];
  __builtin_prefetch(&slot);
}

}  // namespace tavik
