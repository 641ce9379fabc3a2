/*
 * Lists, locks, reads and retires the entries of an outgoing mail queue kept as files in one
 * directory. queueEntries gives the numbers, and a QueueEntry made for one of them loads its work
 * file, message and delivery record in open(), which also takes the lock the object then holds.
 * markDelivered builds its record from the loaded message and set, so it needs an open() that
 * returned kReady. remove() and moveAside() end the entry and let go of the lock last.
 */
#include "queue/queue_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/ini_item.h"
#include "common/text_lines.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxWorkFile = 1024 * 1024;
constexpr std::size_t kMaxMessage = 64 * 1024 * 1024;

// The cast matters where char is signed: bytes from 0x80 up would be negative there, compare below
// 0x20 and make UTF-8 text count as control characters.
bool hasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool readWhole(const std::string& path, std::string* text, int* error) {
  std::unique_ptr<File> file = File::open(path, "rb", error);
  if (!file) return false;
  int64_t size = file->size();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxMessage) {
    *error = EFBIG;
    return false;
  }
  text->resize(static_cast<std::size_t>(size));
  text->resize(file->read(text->data(), text->size()));
  if (file->error()) {
    *error = file->lastError();
    return false;
  }
  return true;
}

}  // namespace

bool parseWorkFile(const std::string& text, WorkFile* work) {
  std::vector<std::string> lines = splitLines(text);
  if (lines.size() < 2 || lines[0].empty() || lines[1].empty()) return false;
  work->host = lines[0];
  work->sender = lines[1];
  work->recipients.clear();
  if (hasControl(work->sender)) return false;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (hasControl(lines[i])) return false;
    work->recipients.push_back(lines[i]);
  }
  return true;
}

std::string messageIdOf(const std::string& message) {
  for (const std::string& line : splitLines(message)) {
    if (line.empty()) break;
    // Eleven is the length of "Message-ID:". A line with nothing after the colon is passed over,
    // while one with only blanks after it ends the search with an empty result.
    if (line.size() > 11 && equalsNoCase(std::string_view(line).substr(0, 11), "Message-ID:")) {
      std::size_t start = line.find_first_not_of(" \t", 11);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return "";
}

std::vector<std::string> queueEntries(const std::string& queueDir) {
  std::vector<DirectoryEntry> entries;
  FileSystem::current().listDirectory(queueDir, "*.wrk", &entries);
  std::vector<std::string> numbers;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isRegular || entry.name.size() <= 4) continue;
    std::string number = entry.name.substr(0, entry.name.size() - 4);
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    numbers.push_back(number);
  }
  // Shorter strings go first, so "9" comes before "10" without converting to a number that a long
  // name could overflow. A name with leading zeros still sorts by its length: "007" comes after
  // "10".
  std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return numbers;
}

std::unique_ptr<FileLock> lockQueueEntry(const std::string& queueDir, const std::string& number,
                                         FileLock::Status* status, int* error) {
  return FileLock::tryLock(queueDir + number + ".wrk", status, error);
}

bool removeQueueEntry(const std::string& queueDir, const std::string& number, std::string* why) {
  const std::string base = queueDir + number;
  int error = 0;
  if (!FileSystem::current().remove(base + ".wrk", &error)) {
    *why = "cannot delete " + base + ".wrk: " + errorText(error);
    return false;
  }
  // Failures here are ignored: without its ".wrk" the entry is no longer listed, and open()
  // disregards a leftover ".snt" whose first line differs from the message's Message-ID.
  FileSystem::current().remove(base + ".txt", &error);
  FileSystem::current().remove(base + ".snt", &error);
  return true;
}

QueueEntry::QueueEntry(std::string queueDir, std::string number)
    : queueDir_(std::move(queueDir)), number_(std::move(number)) {}

QueueEntry::Open QueueEntry::open(std::string* why) {
  FileLock::Status status;
  int error = 0;
  lock_ = lockQueueEntry(queueDir_, number_, &status, &error);
  if (!lock_) {
    if (status == FileLock::Status::kBusy) return Open::kBusy;
    // The ".wrk" can vanish between the listing and this lock, for instance when another run
    // finished the entry, so its absence is not reported as a failure.
    if (error == ENOENT) return Open::kIncomplete;
    *why = "cannot lock " + path(".wrk") + ": " + errorText(error);
    return Open::kFailed;
  }
  std::string text;
  if (!lock_->read(&text, kMaxWorkFile, &error)) {
    *why = "cannot read " + path(".wrk") + ": " + errorText(error);
    return Open::kFailed;
  }
  if (!parseWorkFile(text, &work_)) {
    *why = path(".wrk") + " is not a work file";
    return Open::kFailed;
  }
  if (!readWhole(path(".txt"), &message_, &error)) {
    if (error == ENOENT) return Open::kIncomplete;
    *why = "cannot read " + path(".txt") + ": " + errorText(error);
    return Open::kFailed;
  }
  sent_.clear();
  std::string sent;
  if (readWhole(path(".snt"), &sent, &error)) {
    std::vector<std::string> lines = splitLines(sent);
    // A record left by another message of the same number means nothing.
    if (!lines.empty() && lines[0] == messageIdOf(message_)) {
      sent_.insert(lines.begin() + 1, lines.end());
    }
  }
  return Open::kReady;
}

bool QueueEntry::markDelivered(const std::vector<std::string>& recipients, std::string* why) {
  // The set grows before the write, so delivered() answers true for these recipients even if
  // recording them fails. The file is rewritten whole: with a recorded earlier and b new, it gets
  // the Message-ID, a and b.
  sent_.insert(recipients.begin(), recipients.end());
  std::string text = messageIdOf(message_) + "\n";
  for (const std::string& recipient : sent_) text += recipient + "\n";
  std::string temporary = path(".snt.tmp");
  int error = 0;
  std::unique_ptr<File> file = File::open(temporary, "wbp", &error);
  // The order counts: the contents are synced and closed before the rename below, so the ".snt"
  // name is not given to a half-written file.
  bool ok = file && file->write(text) && file->sync() && file->close();
  if (file && !ok) error = file->lastError();
  file.reset();
  if (ok) ok = FileSystem::current().rename(temporary, path(".snt"), &error);
  // The record is on the disk before the next delivery relies on it.
  if (ok) ok = FileSystem::current().syncDirectory(queueDir_, &error);
  if (!ok) *why = "cannot record the delivery in " + path(".snt") + ": " + errorText(error);
  return ok;
}

bool QueueEntry::remove(std::string* why) {
  if (!removeQueueEntry(queueDir_, number_, why)) return false;
  lock_.reset();
  return true;
}

bool QueueEntry::moveAside(std::string* why) {
  std::string failed = queueDir_ + "failed/";
  int error = 0;
  if (!FileSystem::current().isDirectory(failed) &&
      !FileSystem::current().makePrivateDirectory(failed, &error)) {
    *why = "cannot create " + failed + ": " + errorText(error);
    return false;
  }
  // The ".wrk" goes first, because queueEntries looks for that name: once it is moved, the entry
  // is out of the queue.
  for (const char* extension : {".wrk", ".txt"}) {
    if (!FileSystem::current().rename(path(extension), failed + number_ + extension, &error)) {
      *why = "cannot move " + path(extension) + " to " + failed + ": " + errorText(error);
      return false;
    }
  }
  FileSystem::current().remove(path(".snt"), &error);
  FileSystem::current().syncDirectory(failed, &error);
  FileSystem::current().syncDirectory(queueDir_, &error);
  lock_.reset();
  return true;
}

}  // namespace tavik
