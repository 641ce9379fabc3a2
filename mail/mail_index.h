#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

class File;
class MailEvents;
class MailFile;
struct IndexEntry;

// What loading a mail file's index found.
struct MailIndexLoad {
  // One byte a listed message, in file order: kReadFlag for one marked read.
  std::vector<uint8_t> flags;
  // The end of the last record: what lies after it is not indexed yet.
  int64_t indexedEnd = 0;
  // Records left for the purge (deleted or killed), or a batch line, were
  // seen: the next purging exit must rewrite the file.
  bool needsRewrite = false;
  int newMessages = 0;
};

// A mail file holds nothing past this: an index record's offset is a
// signed 32-bit number.
constexpr int64_t kMaxMailFile = 2147483647;

// A record the purge will drop: marked deleted or killed in its status
// byte. It is no message of the folder any more.
bool leftForPurge(const IndexEntry& entry);

// Reads the index of file, checks its records against mail (open on the
// mail file, of size bytes) and indexes the messages that arrived after its
// end, at most maxMessages in all, split as mail_boundary.h says (an mbox
// at "From " lines only); a message is read when its Status value holds
// "R". An index whose records do not fit the file (each must start at
// offset 0, at a "From " line or, in a folder, at a StartOfHeader line or
// after a Ctrl-A line) is reported ("Mail index file corrupt") and built
// anew. Only complete
// messages are taken: one still being written is taken at the next load
// (for the mailbox: complete under the lock). Fatal "Out of disk space
// writing mail index" when the index cannot grow. name is shown with the
// progress.
MailIndexLoad loadMailIndex(File& mail, const MailFile& file, const std::string& name,
                            std::size_t maxMessages, MailEvents& events);

// An empty mail file has no index.
void forgetMailIndex(const MailFile& file);

}  // namespace tavik
