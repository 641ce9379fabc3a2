#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reader/recipient_list.h"

namespace tavik {

class File;
class Settings;

// The outgoing mail queue in MailQueue, shared with the mail transport: each
// entry n is "n.txt" (the message) and "n.wrk" (destination host, sender,
// recipients); "sequence.seq" holds the last number given out. See
// queue_format.md.
//
// Every file is written under a temporary name ("n.txt.tmp"), synced and
// renamed, the ".txt" before the ".wrk", so the transport never sees a
// half-written entry. The sequence file is advanced and synced before an
// entry is written, so no number is given out twice, also across a crash.

std::string queuePath(const Settings& settings, const std::string& name);

// Rewinds, reads the number (none readable counts as 0), writes the next one
// back and syncs it. -1 when writing failed.
long nextSequence(File& sequence);

// The text after the first "@", or the local host NodeName.Domain.
std::string hostOf(const std::string& address, const Settings& settings);

// Writes path through its temporary: fill writes the contents; then sync
// and rename. A failure is shown (with description) and answers false,
// leaving no file under either name.
bool writeQueueFile(const std::string& path, const char* description,
                    const std::function<bool(File&)>& fill);

// Queues one message for the recipients (sorted, sortRecipients): one entry
// per destination host, all with the same posting time and Message-ID. When
// To/Groups is empty it takes the first recipient queued. lastTextFile (if
// given) receives the path of the last ".txt" written. False on any
// failure, after showing it; entries written before it stay.
bool queueMessage(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile = nullptr);

// Reads entry baseName's text back into the twelve header fields and, with
// writeBody, its body into post.tmp. 1 for mail (a non-empty "To:"), 0 for
// news, -1 when the text cannot be read (shown: "Can't open mail text
// file\n%s").
int readQueued(const Settings& settings, const std::string& baseName, bool writeBody);

// The list's line for an entry just read: "%.*s (%.*s)" of Subject and
// To/Groups (at most 50 of it, the subject the rest of 70).
std::string queuedDisplayText();

// The body's line count: its line feeds, read from the start.
int countBodyLines(File& body);

// The posting file in the current directory, and what is shown when the
// editor left nothing in it to send.
extern const char kPostFile[];
extern const char kNothingInPostFile[];

}  // namespace tavik
