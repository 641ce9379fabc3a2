// Adding a message to a mail file: saving, filing and the log copies.

#include "mail/mail_append.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "common/checked_file.h"
#include "common/parse_line.h"
#include "common/trace_frame.h"
#include "mail/append_settling.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mail_purge.h"
#include "mail/mailbox_lock.h"
#include "mail/mbox_message.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr const char* kWriteFailed = "Out of disk space writing mail";

// The source's separator line and a batch line before the message are
// not part of it.
std::string_view withoutLeadingLines(std::string_view text) {
  auto dropLine = [&text] {
    const std::size_t end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  };
  if (!text.empty() && text[0] == '\x01') dropLine();
  if (startsWithNoCase(text, "!# rnews")) dropLine();
  return text;
}

// What must come before a new message so that the last one ends with an
// empty line.
std::string_view paddingAfter(File& out) {
  const int64_t size = out.size();
  if (size == 0) return {};
  char last[3] = {};
  const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(size, 3));
  if (!out.seek(size - static_cast<int64_t>(want)) || out.read(last, want) != want) return "\n";
  const std::string_view end(last, want);
  if (end.ends_with("\n\n") || end.ends_with("\n\r\n")) return {};
  return end.ends_with('\n') ? "\n" : "\n\n";
}

}  // namespace

bool appendMessage(const MailFile& folder, bool markRead, int64_t length, int64_t offset, File& source,
                   const EndTest& sourceEndTest, bool fromMailFile, bool* formChecked, MailEvents& events) {
  TAVIK_TRACE("Mail::appendArticle", "tavmail");
  // Delivery may be writing to the mailbox: add to it only under its lock.
  MailboxLock lock;
  if (folder.isMailbox() && !lock.acquire(folder.mailPath())) {
    events.alert("Mailbox locked\nTry again later");
    return false;
  }
  if (folder.isMailbox() && !settleTavlinkAppend(folder, events)) return false;
  std::string text;
  if (length < 0 || !readMessageText(source, offset, offset + length, sourceEndTest, &text)) {
    events.alert(kWriteFailed);
    return false;
  }
  // A Ctrl-A line inside the new message must never split the file's old
  // messages, nor theirs it: the file is in the new form first.
  if (formChecked == nullptr || !*formChecked) {
    if (mailFileInOldForm(folder) && !rewriteInNewForm(folder, events)) return false;
    if (formChecked != nullptr) *formChecked = true;
  }
  const std::string message = mboxMessage(withoutLeadingLines(text), fromMailFile, markRead, std::time(nullptr));

  CheckedFile out;
  if (!out.open(folder.mailPath(), "a+bp", "folder")) return false;
  const int64_t oldSize = out->size();
  const std::string_view padding = paddingAfter(*out);
  if (oldSize + static_cast<int64_t>(padding.size() + message.size()) > kMaxMailFile) {
    events.alert("Mail file " + folder.mailPath() + " is full (2 GB)\nNothing was added");
    return false;
  }
  HashString subjectHash;
  IndexEntry entry = describeMessage(message, oldSize + static_cast<int64_t>(padding.size()), &subjectHash);
  entry.status = markRead ? 1 : 0;
  bool written = out->seek(0, SEEK_END) && out->write(padding) && out->write(message) && out->flush();
  if (!written) {
    // No half message is left to be taken for a whole one.
    out->truncate(oldSize);
    events.alert(kWriteFailed);
    return false;
  }
  out.close();

  std::unique_ptr<File> index = File::open(folder.indexPath(), "abp");
  bool indexed = index != nullptr && entry.write(*index, subjectHash);
  indexed = index != nullptr && index->close() && indexed;
  if (!indexed) {
    // The message stays in the mail file; the next load indexes it.
    events.alert("Disk error updating folder index");
    return false;
  }
  return true;
}

}  // namespace tavik
