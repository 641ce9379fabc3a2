// Saving a mail file's marks: the flags into the index in place, or the
// purge that rewrites the mail file without the messages marked
// deleted or killed. A purge never loses a message: the new file and index
// are written completely and synced before they replace the old ones, and
// the mailbox is rewritten under the lock its delivery honours, keeping
// what arrived after the indexed end.

#include "mail/mail_purge.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/checked_file.h"
#include "common/trace_frame.h"
#include "mail/mail_copy.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mailbox_lock.h"
#include "newsbase/article_flags.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr const char* kPurgeFailed = "Out of disk space writing mail";
constexpr std::size_t kCopyChunk = 65536;
// The mark of an in-place rewrite under way: "<old size> <new size>".
constexpr std::string_view kCopyBackMark = ".put";
// How long the start-up waits for a delivery's lock before it leaves the
// mailbox out of this run.
constexpr int kStartLockWait = 2000;

void removeFile(const std::string& path) {
  int error = 0;
  FileSystem::current().remove(path, &error);
}

bool renameFile(const std::string& from, const std::string& to) {
  int error = 0;
  return FileSystem::current().rename(from, to, &error);
}

// Copies length bytes of in from its position to out's position.
bool copyBytes(File& in, File& out, int64_t length) {
  std::vector<char> buffer(kCopyChunk);
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(length, kCopyChunk));
    const std::size_t got = in.read(buffer.data(), want);
    if (got != want || !out.write(buffer.data(), got)) return false;
    length -= static_cast<int64_t>(got);
  }
  return !out.error();
}

// The old bytes just after the new length, as hex: whether the mailbox
// still holds them tells whether it was cut already.
constexpr std::size_t kProbeBytes = 32;
std::string probeText(File& mail, int64_t newSize, int64_t oldSize) {
  std::string hex = "-";
  if (newSize >= oldSize || !mail.seek(newSize)) return hex;
  char bytes[kProbeBytes];
  const std::size_t got = mail.read(bytes, static_cast<std::size_t>(std::min<int64_t>(kProbeBytes, oldSize - newSize)));
  for (std::size_t i = 0; i < got; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    hex += pair;
  }
  return hex;
}

bool syncAndClose(File& file) {
  bool ok = file.sync() && !file.error();
  return file.close() && ok;
}

// The flag byte of listed message n (from 1); 0 past the list.
uint8_t flagOf(const std::vector<uint8_t>& flags, std::size_t n) { return n <= flags.size() ? flags[n - 1] : 0; }

// Copies into out every message whose record and flags keep it, and what
// arrived after indexedEnd; writes newIndex. False on any read or write
// failure.
bool writeKept(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd, File& mail,
               File& index, File& out, File& newIndex) {
  const MailBoundary& boundary = file.boundary();
  const EndTest endTest = [&boundary](std::string_view text) { return boundary.endSeparator(text); };
  std::size_t n = 0;
  IndexEntry entry;
  HashString hash;
  while (entry.read(index, &hash)) {
    if (leftForPurge(entry)) continue;
    const uint8_t flagByte = flagOf(flags, ++n);
    if (flagByte & (kKilledFlag | kDeletedFlag)) continue;
    IndexEntry kept = entry;
    kept.offset = static_cast<int32_t>(out.tell());
    kept.status = flagByte;
    const int64_t from = entry.offset;
    const int64_t written =
        copyMailText(mail, from, from + entry.length, out, endTest, boundary.startOfHeader(), true, &kept);
    if (written < 0) return false;
    kept.length = static_cast<uint32_t>(written) & IndexEntry::kMaxLength;
    if (!kept.write(newIndex, hash)) return false;
  }
  if (n < flags.size() || index.error()) return false;
  // Mail that came after the indexed end (for the mailbox, delivered while
  // the reader ran) is kept as it came; the next load indexes it.
  const int64_t size = mail.size();
  if (size > indexedEnd && (!mail.seek(indexedEnd) || !copyBytes(mail, out, size - indexedEnd))) return false;
  return !mail.error() && !out.error() && !newIndex.error();
}

bool purgeThroughNewFile(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                         MailEvents& events);
bool purgeInPlace(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                  MailEvents& events);

}  // namespace

void updateMailIndexInPlace(const MailFile& file, const std::vector<uint8_t>& flags, MailEvents& events) {
  TAVIK_TRACE("UsersMail::updateIndexInPlace", "tavmail");
  CheckedFile index;
  if (!index.open(file.indexPath(), "rb+", "mail index")) return;
  bool ok = true;
  std::size_t n = 0;
  IndexEntry entry;
  HashString hash;
  for (int64_t at = 0; entry.read(*index, &hash); at += IndexEntry::kBytes) {
    if (leftForPurge(entry)) continue;
    const uint8_t flagByte = flagOf(flags, ++n);
    if (entry.status == flagByte) continue;
    entry.status = flagByte;
    ok = index->seek(at) && entry.write(*index, hash) && index->seek(at + IndexEntry::kBytes) && ok;
  }
  ok = index->sync() && ok;
  ok = index->close() && ok;
  if (!ok) events.alert("Disk error updating mail index");
}

namespace {

bool purgeThroughNewFile(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                         MailEvents& events) {
  TAVIK_TRACE("UsersMail::purge", "tavmail");
  const std::string mailPath = file.mailPath();
  const std::string temporary = file.sidePath(".tmp");
  const std::string temporaryIndex = file.sidePath(".tdx");
  CheckedFile out;
  CheckedFile index;
  CheckedFile newIndex;
  CheckedFile mail;
  if (!out.open(temporary, "wb", "mail file") || !index.open(file.indexPath(), "rb", "mail index") ||
      !newIndex.open(temporaryIndex, "wb", "temp mail index") || !mail.open(mailPath, "rb", "mail file")) {
    out.close();
    newIndex.close();
    removeFile(temporary);
    removeFile(temporaryIndex);
    return false;
  }
  bool ok = writeKept(file, flags, indexedEnd, *mail, *index, *out, *newIndex);
  ok = syncAndClose(*out) && ok;
  copyOwnership(mailPath, temporary);
  ok = syncAndClose(*newIndex) && ok;
  mail.close();
  index.close();
  // The mail file first: a stop between the renames leaves the new mail
  // with the old index, which the next load finds corrupt and rebuilds.
  if (!ok || !renameFile(temporary, mailPath)) {
    removeFile(temporary);
    removeFile(temporaryIndex);
    events.alert(kPurgeFailed);
    return false;
  }
  if (!renameFile(temporaryIndex, file.indexPath())) {
    // The old index describes the old file: without it the next load
    // indexes the new one.
    removeFile(file.indexPath());
    removeFile(temporaryIndex);
    events.alert(kPurgeFailed);
  }
  return true;
}

// The mailbox's directory is not ours to create files in: the new text is
// written and synced beside the index, then copied back into the mailbox,
// which is cut to its new length. A mark names the old and new sizes while
// the copy-back runs, so that the next start can finish it.
bool purgeInPlace(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                  MailEvents& events) {
  TAVIK_TRACE("MyMail::purgeInPlace", "tavmail");
  const std::string mailPath = file.mailPath();
  const std::string temporary = file.sidePath(".tmp");
  const std::string temporaryIndex = file.sidePath(".tdx");
  const std::string mark = file.sidePath(kCopyBackMark);
  CheckedFile out;
  CheckedFile index;
  CheckedFile newIndex;
  CheckedFile mail;
  bool ok = out.open(temporary, "wb+", "mail file") && index.open(file.indexPath(), "rb", "mail index") &&
            newIndex.open(temporaryIndex, "wb", "temp mail index") && mail.open(mailPath, "rb+", "mail file");
  ok = ok && writeKept(file, flags, indexedEnd, *mail, *index, *out, *newIndex);
  ok = ok && out->sync() && syncAndClose(*newIndex);
  index.close();
  const int64_t oldSize = ok ? mail->size() : 0;
  const int64_t newSize = ok ? out->size() : 0;
  if (ok) {
    CheckedFile marker;
    ok = marker.open(mark, "wb", "mail file") && marker->printf("%" PRId64 " %" PRId64 " %s\n", oldSize, newSize,
                                                                 probeText(*mail, newSize, oldSize).c_str()) &&
         syncAndClose(*marker);
  }
  if (!ok) {
    out.close();
    newIndex.close();
    removeFile(temporary);
    removeFile(temporaryIndex);
    removeFile(mark);
    events.alert(kPurgeFailed);
    return false;
  }
  // From here on the mark stands until the mailbox holds the new text. The
  // file never ends before both sizes until the last step, so what a
  // delivery adds after a stop lies past them.
  ok = (newSize <= oldSize || (mail->truncate(newSize) && mail->sync())) && out->seek(0) && mail->seek(0) &&
       copyBytes(*out, *mail, newSize) && mail->flush() && mail->truncate(newSize);
  if (!ok) {
    events.alert(kPurgeFailed);
    return false;
  }
  // Cut to its new length, the mailbox is done as far as any reader of it
  // can see; the mark would now mislead the next start.
  ok = syncAndClose(*mail);
  removeFile(mark);
  out.close();
  if (!renameFile(temporaryIndex, file.indexPath())) removeFile(file.indexPath());
  removeFile(temporary);
  if (!ok) events.alert(kPurgeFailed);
  return true;
}

}  // namespace

bool purgeMailFile(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                   bool inPlace, MailEvents& events) {
  MailboxLock lock;
  if (file.isMailbox()) {
    TAVIK_TRACE("MyMail::purge", "tavmail");
    if (!lock.acquire(file.mailPath())) {
      events.alert("Mailbox locked\nTry again later");
      return false;
    }
  }
  return inPlace ? purgeInPlace(file, flags, indexedEnd, events)
                 : purgeThroughNewFile(file, flags, indexedEnd, events);
}

bool finishInterruptedPurge(const MailFile& file) {
  const std::string mark = file.sidePath(kCopyBackMark);
  std::unique_ptr<File> marker = File::open(mark, "rb");
  if (marker == nullptr) return true;
  TAVIK_TRACE("MyMail::finishInterruptedPurge", "tavmail");
  std::string line;
  long long oldSize = -1;
  long long newSize = -1;
  // "-" and two hex digits a byte (the "%65s" below), and the NUL.
  char probe[2 * kProbeBytes + 2] = "";
  static_assert(2 * kProbeBytes + 1 == 65);
  marker->readLine(line, 256);
  marker.reset();
  const std::string temporary = file.sidePath(".tmp");
  std::unique_ptr<File> text = File::open(temporary, "rb");
  if (std::sscanf(line.c_str(), "%lld %lld %65s", &oldSize, &newSize, probe) < 2 || text == nullptr ||
      text->size() != newSize) {
    // The mark was not complete: the copy-back had not begun.
    removeFile(mark);
    return true;
  }
  MailboxLock lock;
  if (!lock.acquire(file.mailPath(), kStartLockWait)) return false;
  std::unique_ptr<File> mail = File::open(file.mailPath(), "rb+");
  if (mail == nullptr) return false;
  // What was delivered after the stop lies past both sizes, unless the
  // mailbox was already cut to its new length: then the old bytes that
  // followed the new text are gone.
  int64_t delivered = std::max<int64_t>(oldSize, newSize);
  const int64_t size = mail->size();
  if (newSize < oldSize && (size < oldSize || probeText(*mail, newSize, oldSize) != probe)) delivered = newSize;
  std::string tail;
  if (size > delivered) {
    tail.resize(static_cast<std::size_t>(size - delivered));
    if (!mail->seek(delivered) || mail->read(tail.data(), tail.size()) != tail.size()) return false;
  }
  bool ok = mail->seek(0) && copyBytes(*text, *mail, newSize) && mail->write(tail) &&
            mail->truncate(newSize + static_cast<int64_t>(tail.size())) && mail->sync();
  ok = mail->close() && ok;
  if (!ok) return false;
  removeFile(mark);
  renameFile(file.sidePath(".tdx"), file.indexPath());
  removeFile(temporary);
  return true;
}

}  // namespace tavik
