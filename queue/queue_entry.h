#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_lock.h"

namespace tavik {

// One entry of the outgoing queue: "<n>.txt" (the message) and "<n>.wrk"
// (destination host, sender, one recipient a line). The composer writes each
// under a temporary name and renames it, the ".txt" first, so an entry whose
// ".wrk" is there is complete. While tavlink sends an entry it holds a write
// lock on its ".wrk"; an entry locked by someone else waits for the next run.
//
// "<n>.snt" records the recipients an entry was already delivered to when
// the rest failed, so a later run neither posts nor mails twice. Its first
// line is the message's Message-ID, which ties it to this very message.
struct WorkFile {
  std::string host;
  std::string sender;
  std::vector<std::string> recipients;
};

// Parses a work file's text; false when it lacks the host or sender line or
// holds a recipient with control characters.
bool parseWorkFile(const std::string& text, WorkFile* work);

// The Message-ID value in a message's header, or empty.
std::string messageIdOf(const std::string& message);

// Numbers of the entries of queueDir whose ".wrk" exists, in ascending order.
std::vector<std::string> queueEntries(const std::string& queueDir);

// The write lock on entry number's ".wrk", taken without waiting: whoever
// holds it sends or edits the entry. nullptr with *status kBusy when someone
// else holds it, else with *error set.
std::unique_ptr<FileLock> lockQueueEntry(const std::string& queueDir, const std::string& number,
                                         FileLock::Status* status, int* error);

// Removes entry number's files, the ".wrk" first so no listing of the queue
// shows a half-removed entry, and its delivery record with it. False (and
// *why) only when the ".wrk" stays.
bool removeQueueEntry(const std::string& queueDir, const std::string& number, std::string* why);

class QueueEntry {
 public:
  QueueEntry(std::string queueDir, std::string number);

  enum class Open { kReady, kBusy, kIncomplete, kFailed };
  // Locks the ".wrk" and reads both files; *why tells a failure.
  Open open(std::string* why);

  const WorkFile& work() const { return work_; }
  const std::string& message() const { return message_; }
  const std::string& number() const { return number_; }
  bool delivered(const std::string& recipient) const { return sent_.count(recipient) != 0; }
  // Records recipients as delivered, durably, before anything else is tried.
  bool markDelivered(const std::vector<std::string>& recipients, std::string* why);

  // The entry is done: its files go, the ".wrk" first so no listing of the
  // queue shows a half-removed entry.
  bool remove(std::string* why);
  // Refused for good: moved into the queue's "failed" directory.
  bool moveAside(std::string* why);

 private:
  std::string path(const char* extension) const { return queueDir_ + number_ + extension; }

  std::string queueDir_;
  std::string number_;
  std::unique_ptr<FileLock> lock_;
  WorkFile work_;
  std::string message_;
  std::set<std::string> sent_;
};

}  // namespace tavik
