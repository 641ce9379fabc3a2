/*
 * Holds a set of fingerprints twice: a vector that fixes the order written to disk, and a hash set
 * of 64-bit keys that answers lookups. Adding and removing change both together, so they describe
 * the same entries. Loading feeds each pair read from the file through the ordinary add path.
 */
#include "reader/kill_list.h"

#include <algorithm>
#include <memory>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"

namespace tavik {
namespace {

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// One "%lu" from the file: white space, then digits. False when no digit
// follows.
bool readNumber(File& file, uint32_t* value) {
  int c = file.getChar();
  while (c >= 0 && isWhite(c)) c = file.getChar();
  // End of file also lands here, because a negative character is below '0'.
  if (c < '0' || c > '9') return false;
  uint64_t number = 0;
  while (c >= '0' && c <= '9') {
    // Wider numbers keep their low 32 bits, as a 32-bit scan would.
    number = number * 10 + static_cast<uint64_t>(c - '0');
    // Masking after each digit keeps the product far below 64 bits however long the number is:
    // 4294967297 ends as 1.
    number &= 0xffffffffu;
    c = file.getChar();
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

KillList::KillList(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) load(path_);
}

KillList::~KillList() {
  if (!path_.empty()) save(path_);
}

std::string KillList::killFilePath(const Settings& settings) {
  return settings.baseDir.path(settings.userId.value(), ".kil");
}

bool KillList::load(const std::string& path) {
  TAVIK_TRACE("KillList::load", "tavgroup");
  std::unique_ptr<File> file = File::open(path, "rb");
  if (file == nullptr) return false;
  uint32_t first = 0;
  // A first number without a second is dropped, and a pair already in the list is skipped by add.
  uint32_t second = 0;
  while (readNumber(*file, &first) && readNumber(*file, &second)) add(HashString(first, second));
  return true;
}

bool KillList::save(const std::string& path) const {
  TAVIK_TRACE("KillList::save", "tavgroup");
  std::unique_ptr<File> file = File::open(path, "w");
  if (file == nullptr) return false;
  for (const HashString& fingerprint : fingerprints_) {
    file->printf("%lu %lu\n", static_cast<unsigned long>(fingerprint.first()),
                 static_cast<unsigned long>(fingerprint.second()));
  }
  // Buffered output may fail only now, so the result of close decides.
  return file->close();
}

bool KillList::contains(const HashString& fingerprint) const {
  return keys_.count(fingerprint.key()) != 0;
}

bool KillList::add(const HashString& fingerprint) {
  if (!keys_.insert(fingerprint.key()).second) return false;
  fingerprints_.push_back(fingerprint);
  return true;
}

bool KillList::remove(const HashString& fingerprint) {
  if (keys_.erase(fingerprint.key()) == 0) return false;
  // Linear search, which relies on equality agreeing with key(); the remaining entries keep their
  // order.
  fingerprints_.erase(std::find(fingerprints_.begin(), fingerprints_.end(), fingerprint));
  return true;
}

}  // namespace tavik
