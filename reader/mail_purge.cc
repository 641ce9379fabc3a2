// Saving a mail group's state at exit: the flags into the index in place,
// or the purge that rewrites the mail file without the messages marked
// deleted or killed. A purge never loses a message: the new file and index
// are written completely and synced before they replace the old ones, and
// the mailbox is rewritten under the lock its delivery honours, keeping
// what arrived after the indexed end.

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/mailbox_lock.h"
#include "reader/mail_copy.h"
#include "reader/news_file.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/users_mail.h"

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

}  // namespace

void UsersMail::saveState(bool purgeMail) {
  TAVIK_TRACE("UsersMail::saveState", "tavmail");
  state().newsFile().closeIf(*this);
  if (purgeMail && !needsRewrite()) {
    for (int32_t n = 1; n <= count(); ++n) {
      if (flags(n) & (kKilledFlag | kDeletedFlag)) {
        setNeedsRewrite();
        break;
      }
    }
  }
  if (purgeMail && needsRewrite()) {
    // A purge that failed keeps the old files: the marks go into the old
    // index, so that the deletions are not forgotten but done next time.
    if (!purge()) updateIndexInPlace();
    needsRewrite_ = 0;
  } else if (modified()) {
    updateIndexInPlace();
  }
  setModified(false);
}

void UsersMail::updateIndexInPlace() {
  TAVIK_TRACE("UsersMail::updateIndexInPlace", "tavmail");
  CheckedFile index;
  if (!index.open(filePath(".cdx"), "rb+", "mail index")) return;
  bool ok = true;
  int32_t n = 0;
  IndexEntry entry;
  HashString hash;
  for (int64_t at = 0; entry.read(*index, &hash); at += IndexEntry::kBytes) {
    if (skipsRecord(entry)) continue;
    const uint8_t flagByte = flags(++n);
    if (entry.status == flagByte) continue;
    entry.status = flagByte;
    ok = index->seek(at) && entry.write(*index, hash) && index->seek(at + IndexEntry::kBytes) && ok;
  }
  ok = index->sync() && ok;
  ok = index->close() && ok;
  if (!ok) alert("Disk error updating mail index");
}

bool UsersMail::writeKept(File& mail, File& index, File& out, File& newIndex) {
  const std::string& start = startOfHeader();
  int32_t n = 0;
  IndexEntry entry;
  HashString hash;
  while (entry.read(index, &hash)) {
    if (skipsRecord(entry)) continue;
    const uint8_t flagByte = flags(++n);
    if (flagByte & (kKilledFlag | kDeletedFlag)) continue;
    IndexEntry kept = entry;
    kept.offset = static_cast<int32_t>(out.tell());
    kept.status = flagByte;
    const int64_t from = entry.offset;
    const int64_t written = copyMailText(mail, from, from + entry.length, out, *this, start, true, &kept);
    if (written < 0) return false;
    kept.length = static_cast<uint32_t>(written) & IndexEntry::kMaxLength;
    if (!kept.write(newIndex, hash)) return false;
  }
  if (n < count() || index.error()) return false;
  // Mail that came after the indexed end (for the mailbox, delivered while
  // the reader ran) is kept as it came; the next load indexes it.
  const int64_t size = mail.size();
  if (size > indexedEnd_ && (!mail.seek(indexedEnd_) || !copyBytes(mail, out, size - indexedEnd_))) return false;
  return !mail.error() && !out.error() && !newIndex.error();
}

bool UsersMail::purge() {
  TAVIK_TRACE("UsersMail::purge", "tavmail");
  const std::string mailPath = filePath("");
  const std::string temporary = filePath(".tmp");
  const std::string temporaryIndex = filePath(".tdx");
  CheckedFile out;
  CheckedFile index;
  CheckedFile newIndex;
  CheckedFile mail;
  if (!out.open(temporary, "wb", "mail file") || !index.open(filePath(".cdx"), "rb", "mail index") ||
      !newIndex.open(temporaryIndex, "wb", "temp mail index") || !mail.open(mailPath, "rb", "mail file")) {
    out.close();
    newIndex.close();
    removeFile(temporary);
    removeFile(temporaryIndex);
    return false;
  }
  bool ok = writeKept(*mail, *index, *out, *newIndex);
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
    alert(kPurgeFailed);
    return false;
  }
  if (!renameFile(temporaryIndex, filePath(".cdx"))) {
    // The old index describes the old file: without it the next load
    // indexes the new one.
    removeFile(filePath(".cdx"));
    removeFile(temporaryIndex);
    alert(kPurgeFailed);
  }
  return true;
}

bool MyMail::purge() {
  TAVIK_TRACE("MyMail::purge", "tavmail");
  MailboxLock lock;
  if (!lock.acquire(filePath(""))) {
    alert("Mailbox locked\nTry again later");
    return false;
  }
  return rewritesInPlace() ? purgeInPlace() : UsersMail::purge();
}

// The mailbox's directory is not ours to create files in: the new text is
// written and synced beside the index, then copied back into the mailbox,
// which is cut to its new length. A mark names the old and new sizes while
// the copy-back runs, so that the next start can finish it.
bool MyMail::purgeInPlace() {
  TAVIK_TRACE("MyMail::purgeInPlace", "tavmail");
  const std::string mailPath = filePath("");
  const std::string temporary = filePath(".tmp");
  const std::string temporaryIndex = filePath(".tdx");
  const std::string mark = filePath(kCopyBackMark);
  CheckedFile out;
  CheckedFile index;
  CheckedFile newIndex;
  CheckedFile mail;
  bool ok = out.open(temporary, "wb+", "mail file") && index.open(filePath(".cdx"), "rb", "mail index") &&
            newIndex.open(temporaryIndex, "wb", "temp mail index") && mail.open(mailPath, "rb+", "mail file");
  ok = ok && writeKept(*mail, *index, *out, *newIndex);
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
    alert(kPurgeFailed);
    return false;
  }
  // From here on the mark stands until the mailbox holds the new text. The
  // file never ends before both sizes until the last step, so what a
  // delivery adds after a stop lies past them.
  ok = (newSize <= oldSize || (mail->truncate(newSize) && mail->sync())) && out->seek(0) && mail->seek(0) &&
       copyBytes(*out, *mail, newSize) && mail->flush() && mail->truncate(newSize);
  if (!ok) {
    alert(kPurgeFailed);
    return false;
  }
  // Cut to its new length, the mailbox is done as far as any reader of it
  // can see; the mark would now mislead the next start.
  ok = syncAndClose(*mail);
  removeFile(mark);
  out.close();
  if (!renameFile(temporaryIndex, filePath(".cdx"))) removeFile(filePath(".cdx"));
  removeFile(temporary);
  if (!ok) alert(kPurgeFailed);
  return true;
}

bool MyMail::finishInterruptedPurge() {
  const std::string mark = filePath(kCopyBackMark);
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
  const std::string temporary = filePath(".tmp");
  std::unique_ptr<File> text = File::open(temporary, "rb");
  if (std::sscanf(line.c_str(), "%lld %lld %65s", &oldSize, &newSize, probe) < 2 || text == nullptr ||
      text->size() != newSize) {
    // The mark was not complete: the copy-back had not begun.
    removeFile(mark);
    return true;
  }
  MailboxLock lock;
  if (!lock.acquire(filePath(""), kStartLockWait)) return false;
  std::unique_ptr<File> mail = File::open(filePath(""), "rb+");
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
  renameFile(filePath(".tdx"), filePath(".cdx"));
  removeFile(temporary);
  return true;
}

}  // namespace tavik
