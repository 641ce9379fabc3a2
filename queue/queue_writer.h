#pragma once

#include <functional>
#include <string>

#include "queue/recipient_order.h"

namespace tavik {

class File;
class Settings;

// Writing the outgoing mail queue in MailQueue, shared with the mail
// transport: each entry n is "n.txt" (the message) and "n.wrk" (destination
// host, sender, recipients); "sequence.seq" holds the last number given
// out. See queue_format.md.
//
// Every file is written under a temporary name ("n.txt.tmp"), synced and
// renamed, the ".txt" before the ".wrk", so the transport never sees a
// half-written entry. The sequence file is advanced and synced before an
// entry is written, so no number is given out twice, also across a crash.
//
// Nothing here shows anything: a failure answers false and leaves in
// *failure the text to show the user.

std::string queuePath(const Settings& settings, const std::string& name);

// Rewinds, reads the number (none readable counts as 0), writes the next one
// back and syncs it. -1 when writing failed.
long nextSequence(File& sequence);

// The text after the first "@", or the local host NodeName.Domain.
std::string hostOf(const std::string& address, const Settings& settings);

// Writes path through its temporary: fill writes the contents; then sync
// and rename. A failure ("Error writing <description>\n<path>\n<reason>", or
// the open failure's text) leaves no file under either name.
bool writeQueueFile(const std::string& path, const char* description,
                    const std::function<bool(File&)>& fill, std::string* failure);

// Queues one message for the recipients (sorted, sortRecipients): one entry
// per destination host, all with the same posting time and Message-ID. When
// To/Groups is empty it takes the first recipient queued. lastTextFile (if
// given) receives the path of the last ".txt" written. False on any
// failure; entries written before it stay.
bool queueMessage(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile, std::string* failure);

}  // namespace tavik
