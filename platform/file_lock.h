#pragma once

#include <cstddef>
#include <string>

namespace tavik {

// An advisory write lock (fcntl F_WRLCK over the whole file) held on one file
// while the object lives. Programs that share a directory with another one
// (the reader and the mail transport share the queue) take it on the file
// they are about to change, and leave a file another program holds.
//
// POSIX drops every fcntl lock a process holds on a file when the process
// closes any descriptor of that file: while a lock is held, read the file
// through `read` here, never by opening it again.
class FileLock {
 public:
  enum Outcome { kLocked, kHeldElsewhere, kCannotOpen };

  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens path for reading and writing and takes the lock without waiting.
  // kHeldElsewhere when another process holds a lock on it; kCannotOpen
  // (errno in *error when given) when it cannot be opened.
  Outcome acquire(const std::string& path, int* error = nullptr);
  // Drops the lock (closing the descriptor).
  void release();
  bool held() const { return fd_ >= 0; }

  // The file's first `limit` bytes, read through the locked descriptor.
  std::string read(std::size_t limit) const;

 private:
  int fd_ = -1;
};

}  // namespace tavik
