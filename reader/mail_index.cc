// Loading a mail group: its index read and checked against the mail file,
// then the messages that arrived since indexed.

#include <memory>
#include <vector>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/parse_line.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "newsbase/article_scanner.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/mailbox_lock.h"
#include "reader/news_file.h"
#include "reader/progress_window.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/users_mail.h"

namespace tavik {
namespace {

// Existing records are checked against the file at most this many at a
// time spread over the index (all of them in a small one): a mailbox
// rewritten by another program moves nearly every message.
constexpr std::size_t kRecordsChecked = 64;
// A partial message at the end of the mailbox waits this long for the
// delivery's lock before it is left for the next start.
constexpr int kIndexLockWait = 2000;

// The message separator while a mail file is indexed.
class MatchEndOfMail : public ParseLine {
 public:
  explicit MatchEndOfMail(const UsersMail& group) : ParseLine(""), group_(group) {}
  bool compare(std::string_view line) const override { return group_.isBoundary(line); }

 private:
  const UsersMail& group_;
};

struct Record {
  IndexEntry entry;
  HashString hash;
};

// A message starts at the beginning of the file, at a StartOfHeader line or
// after the separator line this program writes.
bool startsMessage(File& mail, int64_t offset, const std::string& startOfHeader) {
  if (offset == 0) return true;
  const std::size_t before = offset >= 6 ? 6 : static_cast<std::size_t>(offset);
  std::string bytes(before + startOfHeader.size(), '\0');
  if (!mail.seek(offset - static_cast<int64_t>(before))) return false;
  bytes.resize(mail.read(bytes.data(), bytes.size()));
  if (bytes.size() < before || bytes[before - 1] != '\n') return false;
  std::string_view text(bytes);
  std::string_view at = text.substr(before);
  if (!startOfHeader.empty() && at.substr(0, startOfHeader.size()) == startOfHeader) return true;
  std::string_view head = text.substr(0, before);
  return head.ends_with("\x01\x01\x01\x01\r\n") || head.ends_with("\x01\x01\x01\x01\n");
}

bool endsInLineEnd(File& mail, int64_t end) {
  if (end <= 0 || !mail.seek(end - 1)) return false;
  return mail.getChar() == '\n';
}

}  // namespace

void UsersMail::load(int64_t sizeBytes) {
  TAVIK_TRACE("UsersMail::load", "tavmail");
  NewsFile& newsFile = state().newsFile();
  newsFile.closeIf(*this);
  const std::string indexPath = filePath(".cdx");
  std::vector<uint8_t> flags;
  indexedEnd_ = 0;
  int error = 0;
  if (sizeBytes <= 0) {
    FileSystem::current().remove(indexPath, &error);
    replaceFlags(flags);
    setModified(false);
    return;
  }
  File& mail = newsFile.openFor(*this);
  const int64_t size = mail.size();
  const std::string& startOfHeader = state().settings().startOfHeader.value();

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
        corrupt = !startsMessage(mail, start, startOfHeader);
      }
    }
    if (corrupt) {
      alert("Mail index file corrupt");
      index.reset();
      records.clear();
    }
  }
  for (const Record& record : records) {
    indexedEnd_ = record.entry.offset + record.entry.length;
    if (skipsRecord(record.entry)) {
      setNeedsRewrite();
      continue;
    }
    if (flags.size() >= static_cast<std::size_t>(kMaxArticles)) break;
    flags.push_back(record.entry.status != 0 ? kReadFlag : 0);
  }

  int newMessages = 0;
  if (size > indexedEnd_) {
    ProgressWindow progress;
    progress.start(name(), static_cast<int32_t>(std::min<int64_t>(size - indexedEnd_, 0x7fffffff)));
    if (index == nullptr) {
      CheckedFile created;
      if (created.open(indexPath, "wb", "mail index")) index = created.release();
    } else {
      index->seek(0, SEEK_END);
    }
    static ArticleScanner scanner;
    MatchEndOfMail separator(*this);
    StringParseLine statusLine("Status:", 1);
    const ParseLineList extra{&statusLine};
    MailboxLock lock;
    const int64_t first = indexedEnd_;
    int64_t at = indexedEnd_;
    std::string line;
    while (index != nullptr && mail.seek(at) && mail.readLine(line, ArticleScanner::kLineLimit)) {
      if (!line.empty() && line[0] == '\x01') {
        at = mail.tell();
        continue;
      }
      if (startsWithNoCase(line, "!# rnews")) {
        setNeedsRewrite();
        at = mail.tell();
        continue;
      }
      if (!mail.seek(at) || !scanner.scanArticle(mail, 0, separator, &extra)) break;
      const int64_t end = at + scanner.entry.length;
      if (end >= mail.size()) {
        // The last message is complete when the file ends in a line end and
        // no delivery is writing to it: for the mailbox, under the lock.
        if (isMailbox() && !lock.held() && !lock.acquire(filePath(""), kIndexLockWait)) break;
        if (mail.size() != end || !endsInLineEnd(mail, end)) break;
      }
      if (flags.size() >= static_cast<std::size_t>(kMaxArticles)) break;
      IndexEntry entry = scanner.entry;
      entry.status = statusLine.found() && !statusLine.value().empty() && statusLine.value()[0] == 'R' ? 1 : 0;
      flags.push_back(entry.status != 0 ? kReadFlag : 0);
      // Buffered: a failed write stays in the error flag checked at close.
      if (!entry.write(*index, scanner.subjectHash)) fatal("Out of disk space writing mail index");
      ++newMessages;
      at = end;
      indexedEnd_ = end;
      progress.advance(static_cast<int32_t>(std::min<int64_t>(at - first, 0x7fffffff)));
    }
    progress.finish();
  }
  if (index != nullptr && !index->close()) fatal("Out of disk space writing mail index");
  replaceFlags(flags);
  setModified(newMessages > 0);
}

}  // namespace tavik
