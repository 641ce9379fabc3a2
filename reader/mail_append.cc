// Adding a message to a folder: saving, filing and the log copies.

#include <memory>
#include <string>

#include "common/checked_file.h"
#include "common/parse_line.h"
#include "common/trace_frame.h"
#include "newsbase/article_scanner.h"
#include "platform/file.h"
#include "platform/mailbox_lock.h"
#include "reader/mail_copy.h"
#include "reader/news_file.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/thread.h"
#include "reader/users_mail.h"

namespace tavik {

namespace Mail {

int appendArticle(UsersMail* folder, bool markRead, long length, long offset, File* source) {
  TAVIK_TRACE("Mail::appendArticle", "tavmail");
  if (folder == nullptr) return 0;
  // Delivery may be writing to the mailbox: add to it only under its lock.
  MailboxLock lock;
  if (folder->isMailbox() && !lock.acquire(folder->filePath(""))) {
    alert("Mailbox locked\nTry again later");
    return 0;
  }
  CheckedFile out;
  if (!out.open(folder->filePath(""), "a+b", "folder") || source == nullptr) return 0;

  // The source's separator line and a batch line before the message are
  // not part of it.
  std::string line;
  int64_t start = offset;
  const int64_t end = static_cast<int64_t>(offset) + length;
  if (!source->seek(start)) return 0;
  if (source->readLine(line, ArticleScanner::kLineLimit) && !line.empty() && line[0] == '\x01') {
    start = source->tell();
    if (!source->readLine(line, ArticleScanner::kLineLimit)) line.clear();
  }
  if (startsWithNoCase(line, "!# rnews")) start = source->tell();
  if (!source->seek(start)) return 0;

  static ArticleScanner scanner;
  const int64_t oldSize = out->size();
  bool written = out->seek(0, SEEK_END) && scanner.copyHeaderWithStatus(markRead ? 'R' : 'U', *source, *out);
  IndexEntry entry = scanner.entry;
  const int64_t bodyStart = source->tell();
  const std::string& startOfHeader = folder->startOfHeader();
  if (written && bodyStart <= end) {
    written = copyMailText(*source, bodyStart, end, *out, folder->sourceEndTest(), startOfHeader, false, nullptr) >= 0;
  } else if (written) {
    written = out->write(UsersMail::kSeparatorLine);
  }
  written = written && out->flush();
  if (!written) {
    // No half message is left to be taken for a whole one.
    out->truncate(oldSize);
    alert("Out of disk space writing mail");
    return 0;
  }
  entry.length = static_cast<uint32_t>(out->tell() - entry.offset) & IndexEntry::kMaxLength;
  entry.status = markRead ? 1 : 0;
  out.close();

  std::unique_ptr<File> index = File::open(folder->filePath(".cdx"), "ab");
  bool indexed = index != nullptr && entry.write(*index, scanner.subjectHash);
  indexed = index != nullptr && index->close() && indexed;
  if (!indexed) {
    // The message stays in the mail file; the next load indexes it.
    alert("Disk error updating folder index");
    return 0;
  }
  folder->messageAdded(markRead);
  return 1;
}

}  // namespace Mail

int copyToFolder(UsersMail* folder, const ArticleRef& article) {
  TAVIK_TRACE("copyToFolder", "tavmail");
  ReaderApp* reader = readerApp();
  if (reader == nullptr || folder == nullptr) return 0;
  ReaderState& state = reader->state();
  NewsGroup* current = state.currentGroup();
  if (current == nullptr) return 0;
  if (folder == current) {
    alert("Cannot copy article\nto the same folder");
    return 0;
  }
  File& source = state.newsFile().openFor(*current);
  const bool markRead = current->flags(article.number) != 0;
  return Mail::appendArticle(folder, markRead, static_cast<long>(article.entry.length & IndexEntry::kMaxLength),
                             static_cast<long>(article.entry.offset), &source);
}

}  // namespace tavik
