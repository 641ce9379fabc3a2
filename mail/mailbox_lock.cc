#include "mail/mailbox_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <lockfile.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tavik {
namespace {

constexpr int kPollMilliseconds = 20;

bool lockDescriptor(int descriptor, bool write) {
  struct flock lock = {};
  lock.l_type = write ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  if (fcntl(descriptor, F_OFD_SETLK, &lock) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  return fcntl(descriptor, F_SETLK, &lock) == 0;
}

}  // namespace

MailboxLock::~MailboxLock() { release(); }

bool MailboxLock::acquire(const std::string& mailboxPath, int waitMilliseconds, int* error) {
  release();
  lockPath_ = mailboxPath + ".lock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  auto waitMore = [&] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    return true;
  };
  // One attempt at a time: the library's own retries sleep for seconds.
  for (;;) {
    int result = lockfile_create(lockPath_.c_str(), 0, L_PID);
    if (result == L_SUCCESS) break;
    if (result != L_MAXTRYS || !waitMore()) {
      if (error != nullptr) *error = errno != 0 ? errno : EAGAIN;
      return false;
    }
  }
  // A mailbox the user may only read is locked for reading: enough to
  // keep a delivery from writing while it is indexed.
  bool write = true;
  descriptor_ = ::open(mailboxPath.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor_ < 0 && (errno == EACCES || errno == EROFS)) {
    write = false;
    descriptor_ = ::open(mailboxPath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (descriptor_ < 0 && errno != ENOENT) {
    if (error != nullptr) *error = errno;
    lockfile_remove(lockPath_.c_str());
    return false;
  }
  while (descriptor_ >= 0 && !lockDescriptor(descriptor_, write)) {
    int failure = errno;
    if ((failure != EAGAIN && failure != EACCES) || !waitMore()) {
      if (error != nullptr) *error = failure;
      ::close(descriptor_);
      descriptor_ = -1;
      lockfile_remove(lockPath_.c_str());
      return false;
    }
  }
  held_ = true;
  return true;
}

void MailboxLock::release() {
  if (!held_) return;
  if (descriptor_ >= 0) ::close(descriptor_);  // drops the fcntl lock
  descriptor_ = -1;
  lockfile_remove(lockPath_.c_str());
  held_ = false;
}

bool directoryWritable(const std::string& directory) {
  return ::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

bool copyOwnership(const std::string& from, const std::string& to) {
  struct stat status = {};
  if (::stat(from.c_str(), &status) != 0) return false;
  // Only root may give a file away; the group may fail too. The mode is
  // what keeps mail private.
  if (::chown(to.c_str(), status.st_uid, status.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::chown(to.c_str(), static_cast<uid_t>(-1), status.st_gid);
  }
  return ::chmod(to.c_str(), status.st_mode & 07777) == 0;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace tavik
