#pragma once

#include <string>

#include "queue/queue_writer.h"
#include "queue/queued_text.h"
#include "queue/recipient_order.h"

namespace tavik {

class File;
class Settings;

// The reader's side of the outgoing queue: the posting file the user edits,
// and the queue's operations with their failures shown.

// What is shown when the editor left nothing in the posting file to send
// (post_file.h: where that file is).
extern const char kNothingInPostFile[];

// queueMessage, a failure shown.
bool queuePosting(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile = nullptr);

// readQueuedText, with writeBody its body written into the posting file
// (currentPostFile); a failure
// shown, and then -1.
int readQueued(const Settings& settings, const std::string& baseName, bool writeBody);

// The body's line count: its line feeds, read from the start.
int countBodyLines(File& body);

}  // namespace tavik
