#pragma once

#include <cstdint>

#include "mail/mail_copy.h"

namespace tavik {

class File;
class MailEvents;
class MailFile;

// Appends the message of length bytes at offset of source to folder's mail
// file (a first Ctrl-A line and then a "!# rnews" line of the source are
// left out; the boundary that sourceEndTest finds at its end is not
// copied), with the header's "Status:" line replaced by "Status: R"
// (markRead) or "Status: U", then the separator line; appends its record to
// the folder's index. True on success; false with the reason told ("Error
// opening ..." for the folder, "Disk error updating folder index", "Out of
// disk space writing mail"). A failed index write leaves the message in the
// mail file, where the next load finds it. source stays open (its position
// is moved); appending to the mailbox takes its lock ("Mailbox
// locked\nTry again later" and false when it cannot).
bool appendMessage(const MailFile& folder, bool markRead, int64_t length, int64_t offset, File& source,
                   const EndTest& sourceEndTest, MailEvents& events);

}  // namespace tavik
