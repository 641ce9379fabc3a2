#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tavik {

// A write lock on a whole file (an fcntl record lock), held until the
// object goes. Another process taking the same lock is told it is busy; the
// lock ends with the process that holds it, so a crash leaves none behind.
class FileLock {
 public:
  enum class Status { kLocked, kBusy, kFailed };

  // Opens path for reading and writing and locks it without waiting. With
  // create a missing file is made, the user's alone (0600).
  static std::unique_ptr<FileLock> tryLock(const std::string& path, Status* status,
                                           int* error, bool create = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;

  // The file's first limit bytes, read through the locked descriptor:
  // opening and closing the file once more would drop the lock, since a
  // process's record locks end with any descriptor it closes on the file.
  bool read(std::string* contents, std::size_t limit, int* error);
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// The permission bits of path (as stat gives them); false with *error set
// when it cannot be examined.
bool filePermissions(const std::string& path, unsigned* mode, int* error);

}  // namespace tavik
