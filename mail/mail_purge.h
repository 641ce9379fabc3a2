#pragma once

#include <cstdint>
#include <vector>

namespace tavik {

class MailEvents;
class MailFile;

// Saving a mail file's marks, purging it and bringing it into the new form.
// flags holds the flag byte of each listed message in file order (the
// records leftForPurge skipped).
//
// Every rewrite keeps the messages that need no change byte for byte and
// begins at the first one that does (a message dropped, a read mark that
// its Status line does not tell, one in the old form, mbox_message.h); what
// arrived after the last record is kept as it came. The new text and index
// are written completely and synced before they replace the old ones:
// through a new file renamed over the mail file (a purge, unless the file
// rewrites in place), or written beside the index from the first change on
// and copied back into the file under a mark (".put") that lets the next
// start finish it. The mailbox is rewritten under its lock ("Mailbox
// locked\nTry again later"). A failure ("Out of disk space writing mail")
// keeps the old files.

// Writes each listed message's flag byte into its index record, in place.
// "Disk error updating mail index" when that fails.
void updateMailIndexInPlace(const MailFile& file, const std::vector<uint8_t>& flags, MailEvents& events);

// "Exit program": drops the messages marked deleted or killed and gives
// every message whose Status line does not tell its read mark a new one;
// only the index is written when no message changes (seen without the
// mailbox's lock). True when file and index hold the marks.
bool saveMailFile(const MailFile& file, const std::vector<uint8_t>& flags, MailEvents& events);

// Whether the file holds a message in the old form (or a Status line that
// its index record's read mark does not match): it must be rewritten before
// anything is appended. False for a file that cannot be read.
bool mailFileInOldForm(const MailFile& file);

// Rewrites the file in the new form, keeping every message and its record's
// marks. The caller holds the mailbox lock when file is the mailbox.
bool rewriteInNewForm(const MailFile& file, MailEvents& events);

// An in-place rewrite that was cut off while it copied the new text back is
// finished (start-up, before load). False when one was found and could not
// be finished: then the file must not be read this time.
bool finishInterruptedPurge(const MailFile& file);

}  // namespace tavik
