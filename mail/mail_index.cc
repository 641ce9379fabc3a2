// Loading a mail file's index: its records checked against the mail file,
// then the messages that arrived since indexed.

#include "mail/mail_index.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/parse_line.h"
#include "common/trace_frame.h"
#include "mail/append_settling.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mailbox_lock.h"
#include "mail/message_extent.h"
#include "newsbase/article_flags.h"
#include "newsbase/article_scanner.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

// Existing records are checked against the file at most this many at a
// time spread over the index (all of them in a small one): a mailbox
// rewritten by another program moves nearly every message.
constexpr std::size_t kRecordsChecked = 64;
// A partial message at the end of the mailbox waits this long for the
// delivery's lock before it is left for the next start.
constexpr int kIndexLockWait = 2000;

// The message separator while a mail file is indexed: in an mbox only a
// "From " line, in a file of the old form also a Ctrl-A or StartOfHeader
// line.
class MatchEndOfMail : public ParseLine {
 public:
  MatchEndOfMail(const MailBoundary& boundary, bool mbox) : ParseLine(""), boundary_(boundary), mbox_(mbox) {}
  bool compare(std::string_view line) const override {
    return mbox_ ? isFromLine(line) : boundary_.isOldBoundary(line);
  }

 private:
  const MailBoundary& boundary_;
  bool mbox_;
};

struct Record {
  IndexEntry entry;
  HashString hash;
};

// A message starts at the beginning of the file, at a "From " line, or (in
// a folder, which only this program fills) at a StartOfHeader line or
// after the separator line older versions wrote.
bool startsMessage(File& mail, int64_t offset, const std::string& startOfHeader, bool mailbox) {
  if (offset == 0) return true;
  const std::size_t before = offset >= 6 ? 6 : static_cast<std::size_t>(offset);
  std::string bytes(before + std::max(startOfHeader.size(), MailBoundary::kFromLine.size()), '\0');
  if (!mail.seek(offset - static_cast<int64_t>(before))) return false;
  bytes.resize(mail.read(bytes.data(), bytes.size()));
  if (bytes.size() < before || bytes[before - 1] != '\n') return false;
  std::string_view text(bytes);
  std::string_view at = text.substr(before);
  if (isFromLine(at)) return true;
  if (mailbox) return false;
  if (!startOfHeader.empty() && at.starts_with(startOfHeader)) return true;
  std::string_view head = text.substr(0, before);
  return head.ends_with("\x01\x01\x01\x01\r\n") || head.ends_with("\x01\x01\x01\x01\n");
}

// An mbox begins with a "From " line; any other file is of the old form.
bool beginsWithFromLine(File& mail) {
  char bytes[5] = {};
  return mail.seek(0) && mail.read(bytes, sizeof bytes) == sizeof bytes &&
         isFromLine(std::string_view(bytes, sizeof bytes));
}

bool endsInLineEnd(File& mail, int64_t end) {
  if (end <= 0 || !mail.seek(end - 1)) return false;
  return mail.getChar() == '\n';
}

}  // namespace

bool leftForPurge(const IndexEntry& entry) { return (entry.status & (kKilledFlag | kDeletedFlag)) != 0; }

void forgetMailIndex(const MailFile& file) {
  int error = 0;
  FileSystem::current().remove(file.indexPath(), &error);
}

MailIndexLoad loadMailIndex(File& mail, const MailFile& file, const std::string& name,
                            std::size_t maxMessages, MailEvents& events) {
  TAVIK_TRACE("UsersMail::load", "tavmail");
  MailIndexLoad load;
  std::vector<uint8_t>& flags = load.flags;
  int64_t& indexedEnd = load.indexedEnd;
  const std::string indexPath = file.indexPath();
  int64_t size = mail.size();
  // Nothing past an append of tavlink's that is not settled yet: it may be
  // torn.
  if (file.isMailbox() && !file.appendMarkPath().empty() &&
      unsettledAppendOffset(file.mailPath(), file.appendMarkPath()) >= 0) {
    // Settled here when the lock is free, so that the mail shows at once.
    MailboxLock settling;
    SilentMailEvents quiet;
    if (settling.acquire(file.mailPath(), kIndexLockWait)) settleTavlinkAppend(file, quiet);
    settling.release();
    size = mail.size();
    const int64_t unsettled = unsettledAppendOffset(file.mailPath(), file.appendMarkPath());
    if (unsettled >= 0 && unsettled < size) size = unsettled;
  }
  const std::string& startOfHeader = file.boundary().startOfHeader();

  // The records the index holds, checked before they are trusted.
  std::unique_ptr<File> index = File::open(indexPath, "rb+");
  std::vector<Record> records;
  bool corrupt = false;
  if (index != nullptr) {
    Record record;
    while (record.entry.read(*index, &record.hash)) records.push_back(record);
    corrupt = index->tell() % static_cast<int64_t>(IndexEntry::kBytes) != 0;
    const std::size_t step = records.size() > kRecordsChecked ? records.size() / kRecordsChecked : 1;
    int64_t end = 0;
    for (std::size_t i = 0; i < records.size() && !corrupt; ++i) {
      const IndexEntry& entry = records[i].entry;
      const int64_t start = entry.offset;
      if (start < end || start >= size || start + entry.length > size) corrupt = true;
      end = start + entry.length;
      if (!corrupt && (i % step == 0 || i + 1 == records.size())) {
        corrupt = !startsMessage(mail, start, startOfHeader, file.isMailbox());
      }
    }
    if (corrupt) {
      events.alert("Mail index file corrupt");
      index.reset();
      records.clear();
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    indexedEnd = messageEnd(mail, record.entry, i + 1 < records.size() ? records[i + 1].entry.offset : -1);
    if (leftForPurge(record.entry)) {
      load.needsRewrite = true;
      continue;
    }
    if (flags.size() >= maxMessages) break;
    flags.push_back(record.entry.status != 0 ? kReadFlag : 0);
  }

  int& newMessages = load.newMessages;
  if (size > indexedEnd) {
    events.progressStart(name, size - indexedEnd);
    if (index == nullptr) {
      CheckedFile created;
      if (created.open(indexPath, "wbp", "mail index")) index = created.release();
    } else {
      index->seek(0, SEEK_END);
    }
    static ArticleScanner scanner;
    MatchEndOfMail separator(file.boundary(), beginsWithFromLine(mail));
    // Enough of the value to find an "R" in "RO" or "OR".
    StringParseLine statusLine("Status:", 8);
    const ParseLineList extra{&statusLine};
    MailboxLock lock;
    const int64_t first = indexedEnd;
    int64_t at = indexedEnd;
    std::string line;
    while (index != nullptr && at < size && mail.seek(at) && mail.readLine(line, ArticleScanner::kLineLimit)) {
      // Between messages: old separators and the empty lines around them
      // belong to no message.
      if (isEmptyLine(line) || line[0] == '\x01') {
        at = mail.tell();
        continue;
      }
      if (startsWithNoCase(line, "!# rnews")) {
        load.needsRewrite = true;
        at = mail.tell();
        continue;
      }
      if (!mail.seek(at) || !scanner.scanArticle(mail, 0, separator, &extra)) break;
      // The whole message: a record's 24 bits may not hold its length.
      const int64_t end = at + scanner.extent;
      if (end > size) break;  // runs into what is not settled yet
      if (end >= mail.size()) {
        // The last message is complete when the file ends in a line end and
        // no delivery is writing to it: for the mailbox, under the lock.
        if (file.isMailbox() && !lock.held() && !lock.acquire(file.mailPath(), kIndexLockWait)) break;
        if (mail.size() != end || !endsInLineEnd(mail, end)) break;
      }
      if (flags.size() >= maxMessages) break;
      if (end > kMaxMailFile) {
        // A record's offset has 31 bits: what lies past them cannot be listed.
        events.alert(name + " is larger than 2 GB\nLater messages are not listed");
        break;
      }
      IndexEntry entry = scanner.entry;
      // Read when the Status value holds "R" ("RO", "OR", the old "R").
      entry.status = statusLine.found() && statusLine.value().find('R') != std::string::npos ? 1 : 0;
      flags.push_back(entry.status != 0 ? kReadFlag : 0);
      // Buffered: a failed write stays in the error flag checked at close.
      if (!entry.write(*index, scanner.subjectHash)) fatal("Out of disk space writing mail index");
      ++newMessages;
      at = end;
      indexedEnd = end;
      events.progressAdvance(at - first);
    }
    events.progressFinish();
  }
  if (index != nullptr && !index->close()) fatal("Out of disk space writing mail index");
  return load;
}

}  // namespace tavik
