/*
 * Puts the reader's alerts around the queue's operations: the failure text is shown here, and the
 * caller has only the result to test. A queued body comes back through the file currentPostFile
 * names, so a Composition must exist before readQueued if that is to be its file.
 */
#include "reader/posting_queue.h"

#include <algorithm>

#include "common/checked_file.h"
#include "platform/file.h"
#include "reader/post_file.h"
#include "reader/reader_app.h"
#include "reader/user_text_file.h"

namespace tavik {

const char kNothingInPostFile[] = "Nothing in post.tmp";

bool queuePosting(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile) {
  std::string failure;
  if (queueMessage(settings, mode, lineCount, recipients, body, lastTextFile, &failure)) return true;
  alert(failure);
  return false;
}

int readQueued(const Settings& settings, const std::string& baseName, bool writeBody) {
  std::string body;
  std::string failure;
  const int mode = readQueuedText(settings, baseName, writeBody ? &body : nullptr, &failure);
  if (mode < 0) {
    alert(failure);
    return -1;
  }
  // The mode is checked before this point because opening with "w" empties the posting file; a
  // failed read leaves its text alone.
  if (writeBody) {
    CheckedFile post;
    const std::string postFile = currentPostFile();
    if (!openUserText(post, postFile, "w", "Posting file", kWorkFile)) return -1;
    post->write(body);
    if (!post->close()) {
      alert("Error writing Posting file\n" + postFile);
      return -1;
    }
  }
  return mode;
}

// A last line without a line feed is not counted: "a\nb" gives 1. The body is left at its end, so
// a caller that reads it next must seek first.
int countBodyLines(File& body) {
  body.seek(0);
  int lines = 0;
  char buffer[8192];
  for (;;) {
    std::size_t got = body.read(buffer, sizeof buffer);
    if (got == 0) break;
    lines += static_cast<int>(std::count(buffer, buffer + got, '\n'));
  }
  body.clearError();
  return lines;
}

}  // namespace tavik
