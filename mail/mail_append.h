#pragma once

#include <cstdint>

#include "mail/mail_copy.h"

namespace tavik {

class File;
class MailEvents;
class MailFile;

// Appends the message of length bytes at offset of source to folder's mail
// file in the form of mbox_message.h: a first Ctrl-A line and then a
// "!# rnews" line of the source are left out, and so is the boundary that
// sourceEndTest finds at its end. fromMailFile says the source is an mbox
// file, whose messages with their own "From " line are copied byte for
// byte; anything else enters with a new "From " line. The message gets the
// Status line of markRead where its own does not tell it. Appends its
// record to the folder's index.
//
// A folder still in the old form is first rewritten in the new form
// (rewriteInNewForm) unless *formChecked says that was seen to already;
// *formChecked is set once the file is known to be in the new form.
//
// True on success; false with the reason told ("Error opening ..." for the
// folder, "Disk error updating folder index", "Out of disk space writing
// mail"). A failed index write leaves the message in the mail file, where
// the next load finds it. source stays open (its position is moved);
// appending to the mailbox takes its lock ("Mailbox locked\nTry again
// later" and false when it cannot).
bool appendMessage(const MailFile& folder, bool markRead, int64_t length, int64_t offset, File& source,
                   const EndTest& sourceEndTest, bool fromMailFile, bool* formChecked, MailEvents& events);

}  // namespace tavik
