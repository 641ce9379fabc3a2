/*
 * Turns one posting into queue entries, one for each run of recipients with the same host.
 * queueMessage takes a number from the sequence file for each entry, then has writeQueueFile write
 * the ".txt" and after it the ".wrk". The callback for the ".wrk" does more than write: it walks
 * the recipient list and leaves the outer loop the first address of the next host. This relies on
 * the list being sorted, since equal hosts must lie together to share an entry.
 */
#include "queue/queue_writer.h"

#include <cstdlib>
#include <ctime>
#include <strings.h>

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "message/header_fields.h"
#include "message/message_writer.h"

namespace tavik {

namespace {

constexpr char kSequenceFile[] = "sequence.seq";
constexpr char kTemporarySuffix[] = ".tmp";

void removeQuietly(const std::string& path) {
  int error = 0;
  FileSystem::current().remove(path, &error);
}

// Opens the sequence file, creating it holding 1 when missing.
std::unique_ptr<File> openSequence(const std::string& path, std::string* failure) {
  std::unique_ptr<File> sequence = File::open(path, "r+");
  if (sequence != nullptr) return sequence;
  std::unique_ptr<File> fresh = File::open(path, "w+p");
  if (fresh == nullptr) {
    *failure = openFailureText("mail sequence file", path, "w+");
    return nullptr;
  }
  // The file holds the last number given out, so a new queue starts with entry 2.
  fresh->printf("1\n");
  // Still 0 below when the file's own sync failed, since the directory is then not synced; the
  // message uses this to pick which error to print.
  int error = 0;
  // Its name too is on the disk before a number from it is used: a file
  // lost to a power loss would give the numbers out again.
  if (!fresh->sync() || !FileSystem::current().syncDirectoryOf(path, &error)) {
    *failure = "Error writing mail sequence file\n" + path + "\n" +
               errorText(error != 0 ? error : fresh->lastError());
    return nullptr;
  }
  return fresh;
}

}  // namespace

std::string queuePath(const Settings& settings, const std::string& name) {
  return settings.mailQueue.path(name);
}

long nextSequence(File& sequence) {
  TAVIK_TRACE("nextSequence", "tavpost");
  std::string line;
  long last = 0;
  if (sequence.seek(0) && sequence.readLine(line, 32)) {
    char* end = nullptr;
    last = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || last < 0) last = 0;
  }
  sequence.clearError();
  long next = last + 1;
  // Without the truncation a shorter number would leave old characters behind it: unreadable text
  // such as "garbage" counts as 0 and is replaced by "1". The sync comes before the return, so a
  // number is used only once it is on the disk.
  if (!sequence.seek(0) || !sequence.truncate(0) || !sequence.printf("%ld\n", next) ||
      !sequence.sync()) {
    return -1;
  }
  return next;
}

std::string hostOf(const std::string& address, const Settings& settings) {
  std::size_t at = address.find('@');
  if (at != std::string::npos) return address.substr(at + 1);
  return settings.nodeName.value() + "." + settings.domain.value();
}

bool writeQueueFile(const std::string& path, const char* description,
                    const std::function<bool(File&)>& fill, std::string* failure) {
  const std::string temporary = path + kTemporarySuffix;
  std::unique_ptr<File> file = File::open(temporary, "wp");
  if (file == nullptr) {
    *failure = openFailureText(description, temporary, "w");
    return false;
  }
  bool written = fill(*file) && !file->error() && file->sync();
  int error = file->lastError();
  // close() stands first so that it runs even when writing failed.
  written = file->close() && written;
  if (written && !FileSystem::current().rename(temporary, path, &error)) written = false;
  // The name is on the disk before the next step relies on it: the ".txt"
  // before its ".wrk" can be, the ".wrk" before the entry counts as queued.
  if (written && !FileSystem::current().syncDirectoryOf(path, &error)) written = false;
  if (!written) {
    removeQuietly(temporary);
    *failure = std::string("Error writing ") + description + "\n" + path + "\n" + errorText(error);
  }
  return written;
}

bool queueMessage(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile, std::string* failure) {
  TAVIK_TRACE("queueMessage", "tavpost");
  const std::string sequencePath = queuePath(settings, kSequenceFile);
  std::unique_ptr<File> sequence = openSequence(sequencePath, failure);
  if (sequence == nullptr) return false;
  const int64_t postingTime = static_cast<int64_t>(std::time(nullptr));
  // Must come before --next below, which would wrap around on a size of 0. An empty list counts as
  // success, though the sequence file may have been created by now.
  if (recipients.empty()) return true;
  std::string messageId;

  // From the end: first the local addresses, then the others host by host.
  std::size_t next = recipients.size();
  const std::string* current = &recipients[--next];
  std::string host = hostOf(*current, settings);
  if (headerField(kToGroups).empty()) setHeaderField(kToGroups, *current);
  while (current != nullptr) {
    long number = nextSequence(*sequence);
    if (number < 0) {
      *failure = "Error writing mail sequence file\n" + sequencePath + "\n" +
                 errorText(sequence->lastError());
      return false;
    }
    // The first entry's number names the posting in all its entries.
    if (messageId.empty()) messageId = postingMessageId(settings, postingTime, number);
    const std::string textPath = queuePath(settings, std::to_string(number) + ".txt");
    const std::string workPath = queuePath(settings, std::to_string(number) + ".wrk");
    if (lastTextFile != nullptr) *lastTextFile = textPath;
    bool text = writeQueueFile(textPath, "mail text file", [&](File& out) {
      return writeMessage(body, out, postingTime, messageId, lineCount, mode, settings);
    }, failure);
    if (!text) return false;
    const std::string* ending = nullptr;
    std::string endingHost;
    // With d@y, b@x, a@x in the list, the first pass starts from a@x, adds b@x and stops at d@y,
    // which becomes ending with next at 1. The second pass writes d@y alone, finds nothing left
    // and leaves ending null, which ends the loop.
    bool work = writeQueueFile(workPath, "mail work file", [&](File& out) {
      out.printf("%s\n", host.c_str());
      out.printf("%s@%s.%s\n", settings.userId.value().c_str(), settings.nodeName.value().c_str(),
                 settings.domain.value().c_str());
      out.printf("%s\n", current->c_str());
      std::size_t at = next;
      while (at > 0) {
        const std::string& candidate = recipients[at - 1];
        std::string candidateHost = hostOf(candidate, settings);
        if (::strcasecmp(candidateHost.c_str(), host.c_str()) != 0) {
          ending = &candidate;
          endingHost = candidateHost;
          break;
        }
        out.printf("%s\n", candidate.c_str());
        --at;
      }
      next = at;
      return !out.error();
    }, failure);
    if (!work) {
      // A ".txt" without its ".wrk" would never be listed as an entry, so it goes too; its number
      // stays used up.
      removeQuietly(textPath);
      return false;
    }
    // The address in ending has been looked at but not taken, so next moves past it as it becomes
    // current.
    if (ending != nullptr) --next;
    current = ending;
    host = endingHost;
  }
  return true;
}

}  // namespace tavik
