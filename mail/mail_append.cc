// Adding a message to a mail file: saving, filing and the log copies.

#include "mail/mail_append.h"

#include <memory>
#include <string>

#include "common/checked_file.h"
#include "common/parse_line.h"
#include "common/trace_frame.h"
#include "newsbase/article_scanner.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mailbox_lock.h"
#include "platform/file.h"

namespace tavik {

bool appendMessage(const MailFile& folder, bool markRead, int64_t length, int64_t offset, File& sourceFile,
                   const EndTest& sourceEndTest, MailEvents& events) {
  TAVIK_TRACE("Mail::appendArticle", "tavmail");
  File* source = &sourceFile;
  // Delivery may be writing to the mailbox: add to it only under its lock.
  MailboxLock lock;
  if (folder.isMailbox() && !lock.acquire(folder.mailPath())) {
    events.alert("Mailbox locked\nTry again later");
    return false;
  }
  CheckedFile out;
  if (!out.open(folder.mailPath(), "a+b", "folder")) return false;

  // The source's separator line and a batch line before the message are
  // not part of it.
  std::string line;
  int64_t start = offset;
  const int64_t end = offset + length;
  if (!source->seek(start)) return false;
  if (source->readLine(line, ArticleScanner::kLineLimit) && !line.empty() && line[0] == '\x01') {
    start = source->tell();
    if (!source->readLine(line, ArticleScanner::kLineLimit)) line.clear();
  }
  if (startsWithNoCase(line, "!# rnews")) start = source->tell();
  if (!source->seek(start)) return false;

  static ArticleScanner scanner;
  const int64_t oldSize = out->size();
  bool written = out->seek(0, SEEK_END) && scanner.copyHeaderWithStatus(markRead ? 'R' : 'U', *source, *out);
  IndexEntry entry = scanner.entry;
  const int64_t bodyStart = source->tell();
  const std::string& startOfHeader = folder.boundary().startOfHeader();
  if (written && bodyStart <= end) {
    written = copyMailText(*source, bodyStart, end, *out, sourceEndTest, startOfHeader, false, nullptr) >= 0;
  } else if (written) {
    written = out->write(MailBoundary::kSeparatorLine);
  }
  written = written && out->flush();
  if (!written) {
    // No half message is left to be taken for a whole one.
    out->truncate(oldSize);
    events.alert("Out of disk space writing mail");
    return false;
  }
  entry.length = static_cast<uint32_t>(out->tell() - entry.offset) & IndexEntry::kMaxLength;
  entry.status = markRead ? 1 : 0;
  out.close();

  std::unique_ptr<File> index = File::open(folder.indexPath(), "ab");
  bool indexed = index != nullptr && entry.write(*index, scanner.subjectHash);
  indexed = index != nullptr && index->close() && indexed;
  if (!indexed) {
    // The message stays in the mail file; the next load indexes it.
    events.alert("Disk error updating folder index");
    return false;
  }
  return true;
}

}  // namespace tavik
