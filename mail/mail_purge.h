#pragma once

#include <cstdint>
#include <vector>

namespace tavik {

class MailEvents;
class MailFile;

// Saving a mail file's marks and purging it. flags holds the flag byte of
// each listed message in file order (the records leftForPurge skipped);
// indexedEnd is the end of the last record at load.

// Writes each listed message's flag byte into its index record, in place.
// "Disk error updating mail index" when that fails.
void updateMailIndexInPlace(const MailFile& file, const std::vector<uint8_t>& flags, MailEvents& events);

// The purge: rewrites the mail file without the messages whose flag byte
// marks them deleted or killed, keeping what arrived after indexedEnd as it
// came. The new file and index are written completely and synced before
// they replace the old ones: through a new file renamed over it, or with
// inPlace (a mailbox whose directory is not ours to create files in)
// written beside the index and copied back under a mark that lets the next
// start finish it. The mailbox is rewritten under its lock ("Mailbox
// locked\nTry again later"). True when the new file is in place; a failure
// ("Out of disk space writing mail") keeps the old files.
bool purgeMailFile(const MailFile& file, const std::vector<uint8_t>& flags, int64_t indexedEnd,
                   bool inPlace, MailEvents& events);

// An in-place purge that was cut off while it copied the new text back is
// finished (start-up, before load). False when one was found and could not
// be finished: then the mailbox must not be read this time.
bool finishInterruptedPurge(const MailFile& file);

}  // namespace tavik
