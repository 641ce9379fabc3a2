#pragma once

#include <cstdint>
#include <string>

namespace tavik {

// The lock that mbox writers on this system honour, held while the reader
// rewrites or appends to a mailbox: "<mailbox>.lock" created atomically
// (through liblockfile, whose setgid helper can make it in a spool directory
// the user may not write), then an fcntl write lock on the mailbox itself
// (an open-file-description lock where the system has them, so that closing
// another descriptor of the same file does not drop it; a read lock on a
// mailbox the user may only read).
//
// The lock is released by release() or the destructor.
class MailboxLock {
 public:
  MailboxLock() = default;
  ~MailboxLock();
  MailboxLock(const MailboxLock&) = delete;
  MailboxLock& operator=(const MailboxLock&) = delete;

  // Waits up to waitMilliseconds for both locks. False, with nothing held,
  // when either could not be had; *error (if given) gets an errno value.
  bool acquire(const std::string& mailboxPath, int waitMilliseconds = 10000, int* error = nullptr);
  void release();
  bool held() const { return held_; }

 private:
  std::string lockPath_;
  int descriptor_ = -1;
  bool held_ = false;
};

// True when files can be created in directory (the spool directory of a
// system mailbox often allows this only to the mail group).
bool directoryWritable(const std::string& directory);

// Gives to the owner, group and mode of from (as far as the user may):
// a mailbox rewritten through a new file must stay as private as it was.
bool copyOwnership(const std::string& from, const std::string& to);

// The directory part of path, with its trailing "/" ("" for a bare name).
std::string directoryOf(const std::string& path);

}  // namespace tavik
