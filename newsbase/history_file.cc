#include "newsbase/history_file.h"

#include <functional>

#include "platform/file.h"

namespace tavik {

std::string_view messageIdKey(std::string_view identifier) {
  std::size_t end = identifier.find_first_of(" \t\r\n");
  return end == std::string_view::npos ? identifier : identifier.substr(0, end);
}

bool HistorySet::read(File& history) {
  history.seek(0);
  history.clearError();
  // About one line per 60 bytes; sizing the table once avoids rehashing.
  int64_t size = history.size();
  if (size > 0) {
    std::size_t expected = static_cast<std::size_t>(size / 60);
    std::size_t capacity = 64;
    while (capacity < 2 * expected) capacity *= 2;
    if (capacity > slots_.size()) slots_.assign(capacity, Slot());
    text_.reserve(static_cast<std::size_t>(size / 2));
  }
  std::string line;
  while (history.readLine(line, kLineLimit)) {
    if (!line.empty() && line[0] == '<') add(line);
  }
  bool ok = !history.error();
  history.clearError();
  history.seek(0, SEEK_END);
  return ok;
}

std::size_t HistorySet::find(std::string_view key, uint64_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length == 0) return at;
    if (slot.hash == hash && std::string_view(text_).substr(slot.offset, slot.length) == key) {
      return at;
    }
  }
}

void HistorySet::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.length == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].length != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void HistorySet::add(std::string_view identifier) {
  std::string_view key = messageIdKey(identifier);
  if (key.empty() || key.size() > UINT32_MAX || text_.size() > UINT32_MAX - key.size()) return;
  if (2 * (count_ + 1) > slots_.size()) grow();
  uint64_t hash = std::hash<std::string_view>()(key);
  Slot& slot = slots_[find(key, hash)];
  if (slot.length != 0) return;
  slot.hash = hash;
  slot.offset = static_cast<uint32_t>(text_.size());
  slot.length = static_cast<uint32_t>(key.size());
  text_.append(key);
  ++count_;
}

bool HistorySet::contains(std::string_view identifier) const {
  std::string_view key = messageIdKey(identifier);
  if (count_ == 0 || key.empty()) return false;
  return slots_[find(key, std::hash<std::string_view>()(key))].length != 0;
}

}  // namespace tavik
