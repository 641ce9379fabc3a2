/*
 * Takes a write lock on a whole file without waiting and reads the file through the same
 * descriptor, which the lock object owns until its destructor closes it and so ends the lock; a
 * separate helper looks up permission bits by path.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavik {

std::unique_ptr<FileLock> FileLock::tryLock(const std::string& path, Status* status,
                                            int* error, bool create) {
  *status = Status::kFailed;
  *error = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  // A conflicting lock may be reported as either EACCES or EAGAIN, so both count as busy.
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    *error = errno;
    *status = (errno == EACCES || errno == EAGAIN) ? Status::kBusy : Status::kFailed;
    ::close(fd);
    return nullptr;
  }
  *status = Status::kLocked;
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { ::close(fd_); }

bool FileLock::read(std::string* contents, std::size_t limit, int* error) {
  contents->clear();
  char block[4096];
  off_t offset = 0;
  while (contents->size() < limit) {
    // Never asks beyond the limit: with 5000, full reads take 4096 and then 904 bytes.
    std::size_t want = std::min(sizeof block, limit - contents->size());
    ssize_t n = ::pread(fd_, block, want, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) break;
    contents->append(block, static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

bool filePermissions(const std::string& path, unsigned* mode, int* error) {
  struct stat st;
  // stat follows a symbolic link, so the bits are its target's.
  if (::stat(path.c_str(), &st) != 0) {
    *error = errno;
    return false;
  }
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  return true;
}

}  // namespace tavik
