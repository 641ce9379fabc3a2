#include "newsbase/history_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "newsbase/key_hash.h"

namespace tavik {
namespace {

// The table stays at most this full (in eighths): linear probing slows
// sharply beyond it.
constexpr std::size_t kMaxLoadEighths = 6;
constexpr std::size_t kLengthBits = 16;
constexpr std::size_t kMaxKey = (std::size_t{1} << kLengthBits) - 1;

std::size_t offsetOf(uint64_t slot) { return static_cast<std::size_t>(slot >> 32); }
std::size_t lengthOf(uint64_t slot) { return static_cast<std::size_t>(slot >> 16) & kMaxKey; }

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

uint64_t HistorySet::slotOf(std::size_t offset, std::size_t length, uint64_t hash) {
  return static_cast<uint64_t>(offset) << 32 | static_cast<uint64_t>(length) << 16 | hash >> 48;
}

bool HistorySet::holds(uint64_t slot, std::string_view key, uint64_t hash) const {
  return (slot & 0xFFFF) == hash >> 48 && lengthOf(slot) == key.size() &&
         std::memcmp(text() + offsetOf(slot), key.data(), key.size()) == 0;
}

std::size_t HistorySet::limit() const { return slotCount_ / 8 * kMaxLoadEighths; }

void HistorySet::reserveSlots(std::size_t identifiers, bool populate) {
  std::size_t capacity = 64;
  while (capacity / 8 * kMaxLoadEighths < identifiers) capacity *= 2;
  if (capacity <= slotCount_) return;
  // Fresh from the system, every slot is empty already. Large pages: the
  // table is read at random, and with more than a slot in two of every
  // small page taken, every page is needed anyway.
  ZeroedBlock block = ZeroedBlock::allocate(capacity * sizeof(uint64_t), true);
  if (block.empty()) throw std::bad_alloc();
  if (populate) populateForWriting(block.data(), block.size());
  uint64_t* const slots = static_cast<uint64_t*>(block.data());
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < slotCount_; ++i) {
    const uint64_t slot = this->slots()[i];
    if (slot == 0) continue;
    const uint64_t hash = keyHash(std::string_view(text() + offsetOf(slot), lengthOf(slot)));
    std::size_t at = hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_ = std::move(block);
  slotCount_ = capacity;
}

void HistorySet::reserveText(std::size_t bytes) {
  bytes = std::min(bytes, kMaxText);
  if (bytes <= text_.size()) return;
  // What is reserved but never written costs no memory.
  ZeroedBlock block = ZeroedBlock::allocate(bytes, false);
  if (block.empty()) throw std::bad_alloc();
  if (textEnd_ > 0) std::memcpy(block.data(), text(), textEnd_);
  text_ = std::move(block);
}

std::size_t HistorySet::find(std::string_view key, uint64_t hash) const {
  const std::size_t mask = slotCount_ - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots()[at];
    if (slot == 0 || holds(slot, key, hash)) return at;
  }
}

bool HistorySet::insertAt(std::string_view key, uint64_t hash, std::size_t& textAt) {
  uint64_t& slot = slots()[find(key, hash)];
  if (slot != 0) return false;
  std::memcpy(text() + textAt, key.data(), key.size());
  slot = slotOf(textAt, key.size(), hash);
  textAt += key.size();
  return true;
}

bool HistorySet::insertShared(std::string_view key, uint64_t hash, std::size_t& textAt) {
  const std::size_t mask = slotCount_ - 1;
  bool written = false;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::atomic_ref<uint64_t> slot(slots()[at]);
    // Acquire: a key seen in a slot has its text there too.
    uint64_t seen = slot.load(std::memory_order_acquire);
    if (seen == 0) {
      if (!written) {
        // This thread's own part of the text block: no other thread writes
        // there, and no slot points there until the exchange below.
        std::memcpy(text() + textAt, key.data(), key.size());
        written = true;
      }
      if (slot.compare_exchange_strong(seen, slotOf(textAt, key.size(), hash),
                                       std::memory_order_release, std::memory_order_acquire)) {
        textAt += key.size();
        return true;
      }
      // Another thread filled it first: perhaps with this very key.
    }
    if (holds(seen, key, hash)) return false;
  }
}

void HistorySet::insert(std::string_view key, uint64_t hash) {
  // Keys longer than the length field holds are kept to the line limit by
  // the reader anyway; offsets stay within 32 bits.
  if (key.empty() || key.size() > kMaxKey || textEnd_ + key.size() > kMaxText) return;
  if (count_ + 1 > limit()) reserveSlots(count_ + 1);
  if (textEnd_ + key.size() > text_.size()) {
    reserveText(std::max(text_.size() * 2, textEnd_ + key.size() + (std::size_t{64} << 10)));
  }
  if (insertAt(key, hash, textEnd_)) ++count_;
}

void HistorySet::add(std::string_view identifier) {
  std::string_view key = messageIdKey(identifier);
  insert(key, keyHash(key));
}

bool HistorySet::contains(std::string_view identifier) const {
  std::string_view key = messageIdKey(identifier);
  if (count_ == 0 || key.empty()) return false;
  return slots()[find(key, keyHash(key))] != 0;
}

void HistorySet::prefetch(std::string_view identifier) const {
  if (count_ == 0) return;
  __builtin_prefetch(&slots()[keyHash(messageIdKey(identifier)) & (slotCount_ - 1)]);
}

}  // namespace tavik
