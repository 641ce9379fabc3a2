// Saving a mail file's marks: the flags into the index in place, or a
// rewrite of the mail file from its first message that changes. A rewrite
// never loses a message: the new text and index are written completely and
// synced before they replace the old ones, and the mailbox is rewritten
// under the lock its delivery honours, keeping what arrived after the last
// record.

#include "mail/mail_purge.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/checked_file.h"
#include "common/trace_frame.h"
#include "mail/append_settling.h"
#include "mail/mail_copy.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mailbox_lock.h"
#include "mail/message_extent.h"
#include "mail/mbox_message.h"
#include "newsbase/article_flags.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr const char* kPurgeFailed = "Out of disk space writing mail";
// The mark of an in-place rewrite under way:
// "<start> <old size> <new size> <probe>".
constexpr std::string_view kCopyBackMark = ".put";
// How long the start-up waits for a delivery's lock before it leaves the
// mailbox out of this run.
constexpr int kStartLockWait = 2000;
// How much of a message's start and end tells whether it keeps its bytes.
constexpr std::size_t kHeadBytes = 65536;
constexpr std::size_t kTailBytes = 1024;
constexpr std::size_t kNoChange = static_cast<std::size_t>(-1);
constexpr std::size_t kLineLimit = 1023;

void removeFile(const std::string& path) {
  int error = 0;
  FileSystem::current().remove(path, &error);
}

bool renameFile(const std::string& from, const std::string& to) {
  int error = 0;
  return FileSystem::current().rename(from, to, &error);
}

// The name a rename or creation gave is on the disk: a later step relies on
// it.
bool syncNameOf(const std::string& path) {
  int error = 0;
  return FileSystem::current().syncDirectoryOf(path, &error);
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

struct Record {
  IndexEntry entry;
  HashString hash;
};

// What a rewrite does with the records.
struct Rewrite {
  const std::vector<uint8_t>* flags = nullptr;  // nullptr: each record's own status byte
  bool purge = false;                           // drop the messages marked deleted or killed
};

struct Plan {
  std::vector<Record> records;
  std::vector<int64_t> ends;    // where each record's message ends
  std::vector<uint8_t> status;  // the new status byte of each record
  std::vector<bool> dropped;
  std::size_t firstChange = kNoChange;
  int64_t keptEnd = 0;  // the bytes before the first change stay as they are
  int64_t lastEnd = 0;  // the end of the last record
  bool drops = false;
};

// Whether the message of entry is already in the form a rewrite writes.
bool keepsBytes(File& mail, const IndexEntry& entry, int64_t end, bool read) {
  const std::size_t length = static_cast<std::size_t>(end - entry.offset);
  // Most headers fit the first few kilobytes; a longer one is read on.
  std::string head;
  for (std::size_t want = 4096;; want *= 2) {
    head.assign(std::min({length, kHeadBytes, want}), '\0');
    if (!mail.seek(entry.offset) || mail.read(head.data(), head.size()) != head.size()) return false;
    if (head.size() == length || head.size() == kHeadBytes || head.find("\n\n") != std::string::npos ||
        head.find("\n\r\n") != std::string::npos) {
      break;
    }
  }
  std::string tail(std::min(length, kTailBytes), '\0');
  if (!mail.seek(entry.offset + static_cast<int64_t>(length - tail.size())) ||
      mail.read(tail.data(), tail.size()) != tail.size()) {
    return false;
  }
  return keepsStoredForm(head, head.size() == length, tail, read);
}

bool planRewrite(File& mail, File& index, const Rewrite& rewrite, Plan* plan) {
  Record record;
  while (record.entry.read(index, &record.hash)) plan->records.push_back(record);
  if (index.error()) return false;
  std::size_t n = 0;
  int64_t expected = 0;
  for (std::size_t i = 0; i < plan->records.size(); ++i) {
    const IndexEntry& entry = plan->records[i].entry;
    const int64_t end =
        messageEnd(mail, entry, i + 1 < plan->records.size() ? plan->records[i + 1].entry.offset : -1);
    plan->ends.push_back(end);
    const bool listed = !leftForPurge(entry);
    uint8_t flag = entry.status;
    if (listed && rewrite.flags != nullptr) flag = flagOf(*rewrite.flags, ++n);
    const bool drop = rewrite.purge && (!listed || (flag & (kKilledFlag | kDeletedFlag)) != 0);
    plan->status.push_back(flag);
    plan->dropped.push_back(drop);
    plan->drops = plan->drops || drop;
    if (plan->firstChange == kNoChange &&
        (drop || entry.offset != expected || !keepsBytes(mail, entry, end, (flag & kReadFlag) != 0))) {
      plan->firstChange = i;
      plan->keptEnd = expected;
    }
    expected = end;
  }
  plan->lastEnd = expected;
  return !(rewrite.flags != nullptr && n < rewrite.flags->size());
}

// Writes into out what follows the kept bytes (all of the file with
// copyPrefix), and the whole new index. base is the mail file offset of
// out's first byte.
bool writeRewrite(const MailFile& file, const Plan& plan, File& mail, File& out, File& newIndex, int64_t base,
                  bool copyPrefix) {
  const MailBoundary& boundary = file.boundary();
  const EndTest endTest = [&boundary](std::string_view text) { return boundary.endSeparator(text); };
  const std::time_t now = std::time(nullptr);
  if (copyPrefix && (!mail.seek(0) || !copyBytes(mail, out, plan.keptEnd))) return false;
  std::string text;
  for (std::size_t i = 0; i < plan.records.size(); ++i) {
    if (plan.dropped[i]) continue;
    IndexEntry entry = plan.records[i].entry;
    HashString hash = plan.records[i].hash;
    if (i >= plan.firstChange) {
      if (!readMessageText(mail, entry.offset, plan.ends[i], endTest, &text)) {
        return false;
      }
      const std::string written = mboxMessage(text, true, (plan.status[i] & kReadFlag) != 0, now);
      entry = describeMessage(written, base + out.tell(), &hash);
      if (!out.write(written)) return false;
    }
    entry.status = plan.status[i];
    if (!entry.write(newIndex, hash)) return false;
  }
  // Mail that came after the last record (for the mailbox, delivered while
  // the reader ran) is kept as it came; the next load indexes it.
  // The old separator and empty lines just after the last record belong to
  // no message.
  const int64_t size = mail.size();
  int64_t tail = plan.lastEnd;
  std::string line;
  while (tail < size && mail.seek(tail) && mail.readLine(line, kLineLimit) &&
         line.ends_with('\n') && (isEmptyLine(line) || line[0] == '\x01')) {
    tail = mail.tell();
  }
  if (size > tail && (!mail.seek(tail) || !copyBytes(mail, out, size - tail))) return false;
  return !mail.error() && !out.error() && !newIndex.error();
}

bool rewriteThroughNewFile(const MailFile& file, const Plan& plan, File& mail, MailEvents& events) {
  TAVIK_TRACE("UsersMail::purge", "tavmail");
  const std::string mailPath = file.mailPath();
  const std::string temporary = file.sidePath(".tmp");
  const std::string temporaryIndex = file.sidePath(".tdx");
  CheckedFile out;
  CheckedFile newIndex;
  if (!out.open(temporary, "wbp", "mail file") || !newIndex.open(temporaryIndex, "wbp", "temp mail index")) {
    out.close();
    newIndex.close();
    removeFile(temporary);
    removeFile(temporaryIndex);
    return false;
  }
  bool ok = writeRewrite(file, plan, mail, *out, *newIndex, 0, true);
  ok = syncAndClose(*out) && ok;
  copyOwnership(mailPath, temporary);
  ok = syncAndClose(*newIndex) && ok;
  // The mail file first: a stop between the renames leaves the new mail
  // with the old index, which the next load finds corrupt and rebuilds.
  if (!ok || !renameFile(temporary, mailPath)) {
    removeFile(temporary);
    removeFile(temporaryIndex);
    events.alert(kPurgeFailed);
    return false;
  }
  // The new mail file's name is on the disk before the index that
  // describes it can be: a power loss between them leaves new mail with the
  // old index, which the next load rebuilds, never the reverse.
  syncNameOf(mailPath);
  if (!renameFile(temporaryIndex, file.indexPath()) || !syncNameOf(file.indexPath())) {
    // The old index describes the old file: without it the next load
    // indexes the new one.
    removeFile(file.indexPath());
    removeFile(temporaryIndex);
    events.alert(kPurgeFailed);
  }
  return true;
}

// The new text from the first change on is written and synced beside the
// index, then copied back into the mail file, which is cut to its new
// length. A mark names the start and the old and new sizes while the
// copy-back runs, so that the next start can finish it.
bool rewriteInPlace(const MailFile& file, const Plan& plan, MailEvents& events) {
  TAVIK_TRACE("MyMail::purgeInPlace", "tavmail");
  CheckedFile mailFile;
  if (!mailFile.open(file.mailPath(), "rb+", "mail file")) return false;
  File& mail = *mailFile;
  const std::string temporary = file.sidePath(".tmp");
  const std::string temporaryIndex = file.sidePath(".tdx");
  const std::string mark = file.sidePath(kCopyBackMark);
  const int64_t start = plan.keptEnd;
  CheckedFile out;
  CheckedFile newIndex;
  bool ok = out.open(temporary, "wb+p", "mail file") && newIndex.open(temporaryIndex, "wbp", "temp mail index");
  ok = ok && writeRewrite(file, plan, mail, *out, *newIndex, start, false);
  ok = ok && out->sync() && syncAndClose(*newIndex);
  const int64_t oldSize = ok ? mail.size() : 0;
  const int64_t newSize = ok ? start + out->size() : 0;
  if (ok) {
    CheckedFile marker;
    ok = marker.open(mark, "wbp", "mail file") &&
         marker->printf("%" PRId64 " %" PRId64 " %" PRId64 " %s\n", start, oldSize, newSize,
                        probeText(mail, newSize, oldSize).c_str()) &&
         syncAndClose(*marker);
    // The mark's name is on the disk before the mail file is touched: the
    // next start finds it whatever a power loss keeps.
    ok = ok && syncNameOf(mark);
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
  // From here on the mark stands until the file holds the new text. The
  // file never ends before both sizes until the last step, so what a
  // delivery adds after a stop lies past them.
  ok = (newSize <= oldSize || (mail.truncate(newSize) && mail.sync())) && out->seek(0) && mail.seek(start) &&
       copyBytes(*out, mail, newSize - start) && mail.flush() && mail.truncate(newSize);
  if (!ok) {
    events.alert(kPurgeFailed);
    return false;
  }
  // Cut to its new length, the file is done as far as any reader of it can
  // see; the mark would now mislead the next start.
  ok = syncAndClose(mail);
  removeFile(mark);
  out.close();
  if (!renameFile(temporaryIndex, file.indexPath())) removeFile(file.indexPath());
  removeFile(temporary);
  syncNameOf(mark);
  if (!ok) events.alert(kPurgeFailed);
  return true;
}

// Plans and runs a rewrite; the caller holds the mailbox's lock. *changed
// (if given) tells whether the mail file was rewritten.
bool runRewrite(const MailFile& file, const Rewrite& rewrite, MailEvents& events, bool* changed) {
  if (changed != nullptr) *changed = false;
  CheckedFile index;
  CheckedFile mail;
  if (!index.open(file.indexPath(), "rb", "mail index") || !mail.open(file.mailPath(), "rb", "mail file")) {
    return false;
  }
  Plan plan;
  if (!planRewrite(*mail, *index, rewrite, &plan)) {
    events.alert(kPurgeFailed);
    return false;
  }
  index.close();
  if (plan.firstChange == kNoChange) return true;
  if (changed != nullptr) *changed = true;
  // A tail is copied back in place; a purge or a whole new form goes
  // through a new file where the directory allows one.
  const bool wholeFile = plan.drops || plan.keptEnd == 0;
  if (!file.rewritesInPlace() && wholeFile) return rewriteThroughNewFile(file, plan, *mail, events);
  mail.close();
  return rewriteInPlace(file, plan, events);
}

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

bool saveMailFile(const MailFile& file, const std::vector<uint8_t>& flags, MailEvents& events) {
  Rewrite rewrite;
  rewrite.flags = &flags;
  rewrite.purge = true;
  {
    // Most exits change nothing in the file: that is seen without the
    // mailbox's lock, since delivery only appends.
    std::unique_ptr<File> index = File::open(file.indexPath(), "rb");
    std::unique_ptr<File> mail = File::open(file.mailPath(), "rb");
    Plan plan;
    if (index != nullptr && mail != nullptr && planRewrite(*mail, *index, rewrite, &plan) &&
        plan.firstChange == kNoChange) {
      index.reset();
      updateMailIndexInPlace(file, flags, events);
      return true;
    }
  }
  MailboxLock lock;
  if (file.isMailbox()) {
    TAVIK_TRACE("MyMail::purge", "tavmail");
    if (!lock.acquire(file.mailPath())) {
      events.alert("Mailbox locked\nTry again later");
      return false;
    }
    // tavlink's append is settled before the file changes under it.
    if (!settleTavlinkAppend(file, events)) return false;
  }
  bool changed = false;
  if (!runRewrite(file, rewrite, events, &changed)) return false;
  if (!changed) updateMailIndexInPlace(file, flags, events);
  return true;
}

bool mailFileInOldForm(const MailFile& file) {
  std::unique_ptr<File> mail = File::open(file.mailPath(), "rb");
  if (mail == nullptr || mail->size() == 0) return false;
  // Without records there is nothing to rewrite by.
  std::unique_ptr<File> index = File::open(file.indexPath(), "rb");
  if (index == nullptr) return false;
  Plan plan;
  if (!planRewrite(*mail, *index, Rewrite(), &plan)) return true;
  return plan.firstChange != kNoChange;
}

bool rewriteInNewForm(const MailFile& file, MailEvents& events) { return runRewrite(file, Rewrite(), events, nullptr); }

bool finishInterruptedPurge(const MailFile& file) {
  const std::string mark = file.sidePath(kCopyBackMark);
  std::unique_ptr<File> marker = File::open(mark, "rb");
  if (marker == nullptr) return true;
  TAVIK_TRACE("MyMail::finishInterruptedPurge", "tavmail");
  std::string line;
  long long numbers[3] = {-1, -1, -1};
  // "-" and two hex digits a byte (the "%65s" below), and the NUL.
  char probe[2 * kProbeBytes + 2] = "";
  static_assert(2 * kProbeBytes + 1 == 65);
  marker->readLine(line, 256);
  marker.reset();
  // The mark of older versions has no start: "<old size> <new size> <probe>".
  char third[2 * kProbeBytes + 2] = "";
  const int fields = std::sscanf(line.c_str(), "%lld %lld %65s %65s", &numbers[0], &numbers[1], third, probe);
  long long start = 0;
  long long oldSize = numbers[0];
  long long newSize = numbers[1];
  if (fields >= 3 && third[0] != '-') {
    start = numbers[0];
    oldSize = numbers[1];
    newSize = std::strtoll(third, nullptr, 10);
  } else {
    std::snprintf(probe, sizeof probe, "%s", third);
  }
  const std::string temporary = file.sidePath(".tmp");
  std::unique_ptr<File> text = File::open(temporary, "rb");
  // A mark without its line end lost part of its text to a power loss
  // before it was synced: the copy-back had not begun then.
  const bool whole = !line.empty() && line.back() == '\n';
  if (!whole || fields < 2 || start < 0 || newSize < start || text == nullptr || text->size() != newSize - start) {
    // The mark was not complete: the copy-back had not begun.
    removeFile(mark);
    return true;
  }
  MailboxLock lock;
  if (file.isMailbox() && !lock.acquire(file.mailPath(), kStartLockWait)) return false;
  SilentMailEvents quiet;
  if (file.isMailbox() && !settleTavlinkAppend(file, quiet)) return false;
  std::unique_ptr<File> mail = File::open(file.mailPath(), "rb+");
  if (mail == nullptr) return false;
  // What was delivered after the stop lies past both sizes, unless the
  // file was already cut to its new length: then the old bytes that
  // followed the new text are gone.
  int64_t delivered = std::max<int64_t>(oldSize, newSize);
  const int64_t size = mail->size();
  if (newSize < oldSize && (size < oldSize || probeText(*mail, newSize, oldSize) != probe)) delivered = newSize;
  std::string tail;
  if (size > delivered) {
    tail.resize(static_cast<std::size_t>(size - delivered));
    if (!mail->seek(delivered) || mail->read(tail.data(), tail.size()) != tail.size()) return false;
  }
  bool ok = mail->seek(start) && copyBytes(*text, *mail, newSize - start) && mail->write(tail) &&
            mail->truncate(newSize + static_cast<int64_t>(tail.size())) && mail->sync();
  ok = mail->close() && ok;
  if (!ok) return false;
  removeFile(mark);
  renameFile(file.sidePath(".tdx"), file.indexPath());
  removeFile(temporary);
  syncNameOf(mark);
  return true;
}

}  // namespace tavik
