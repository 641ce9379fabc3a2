#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

class File;

// Settling tavlink's append mark (BaseDir + "tavlink.append", mail_format.md)
// for a mailbox whose lock the caller holds, before anything else touches
// the mailbox: the bytes at the mark's offset whole (by their hash): the
// messages are delivered, recorded in tavlink.mailmarks; the file ending
// inside them: cut back to the offset; anything else after them: nothing
// is cut and the messages will be fetched again. Then the mark goes.
struct AppendSettling {
  enum class Result { kNone, kSettled, kFailed };
  Result result = Result::kNone;
  // Log lines: a torn copy left in place, a cut, a failure.
  std::vector<std::string> notes;
  // Where the mailbox's settled part ends, for a mark that could not be
  // settled (kFailed): nothing past it may be taken.
  int64_t offset = -1;
};

// mailbox is open for reading and writing; markPath and marksPath are
// BaseDir + "tavlink.append" and "tavlink.mailmarks". A mark for another
// mailbox is left alone (kNone).
AppendSettling settleAppendMark(File& mailbox, const std::string& mailboxPath, const std::string& markPath,
                                const std::string& marksPath);

// The offset of the mark for mailboxPath that is still there, or -1: the
// reader takes nothing past it while it cannot settle it.
int64_t unsettledAppendOffset(const std::string& mailboxPath, const std::string& markPath);

class MailEvents;
class MailFile;

// settleAppendMark for the engine's mail file (the caller holds its lock):
// true when nothing is left unsettled; a mark that cannot be settled is
// told ("Mail that tavlink was adding to %s is not settled\nTry again
// later") and the mailbox must not be changed.
bool settleTavlinkAppend(const MailFile& file, MailEvents& events);

}  // namespace tavik
