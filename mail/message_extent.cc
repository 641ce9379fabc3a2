#include "mail/message_extent.h"

#include <string>

#include "mail/mail_boundary.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kLineLimit = 4096;

// The offset of the first line at or after from (from itself only when it
// starts a line) that begins a message; the file's size when none does.
int64_t nextMessageStart(File& mail, int64_t from) {
  const int64_t size = mail.size();
  if (from >= size || !mail.seek(from - 1)) return size;
  bool lineStart = mail.getChar() == '\n';
  int64_t at = from;
  std::string line;
  while (at < size && mail.seek(at) && mail.readLine(line, kLineLimit)) {
    if (lineStart && (isFromLine(line) || isOldSeparator(line))) return at;
    // readLine consumes the rest of a long line: the next one starts a line.
    lineStart = true;
    at = mail.tell();
  }
  mail.clearError();
  return size;
}

}  // namespace

int64_t messageEnd(File& mail, const IndexEntry& entry, int64_t nextStart) {
  const int64_t start = entry.offset;
  if (entry.length < IndexEntry::kMaxLength) return start + entry.length;
  if (nextStart >= 0) return nextStart;
  return nextMessageStart(mail, start + IndexEntry::kMaxLength);
}

int64_t messageLength(File& mail, const IndexEntry& entry) { return messageEnd(mail, entry) - entry.offset; }

}  // namespace tavik
