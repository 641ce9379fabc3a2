#include "platform/file_lock.h"

#include <errno.h>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace tavik {

FileLock::Outcome FileLock::acquire(const std::string& path, int* error) {
  release();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return kCannotOpen;
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however the file grows
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    int reason = errno;
    ::close(fd);
    if (error != nullptr) *error = reason;
    return (reason == EACCES || reason == EAGAIN) ? kHeldElsewhere : kCannotOpen;
  }
  fd_ = fd;
  return kLocked;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

std::string FileLock::read(std::size_t limit) const {
  std::string text;
  if (fd_ < 0) return text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - text.size());
    ssize_t got = ::pread(fd_, buffer, want, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

}  // namespace tavik
