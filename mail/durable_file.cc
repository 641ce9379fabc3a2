/*
 * Writes a temporary beside the target, syncs it, renames it over the target and syncs the
 * directory, in that order, so that the name does not come to point at unsynced text.
 */
#include "mail/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mail/mbox_delivery.h"

namespace tavik {

bool replaceFileDurably(const std::string& path, const std::string& text, std::string* error) {
  std::string temporary = path + ".tmp";
  int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    *error = "Cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(descriptor) == 0;
  // Saved before close, which can overwrite errno.
  int failure = errno;
  ok = ::close(descriptor) == 0 && ok;
  if (!ok) {
    *error = "Cannot write " + temporary + ": " + std::strerror(failure);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "Cannot replace " + path + ": " + std::strerror(errno);
    return false;
  }
  // On a failure here path already holds the new text; false says that the rename may not outlast
  // a crash.
  if (!syncDirectoryOf(path)) {
    *error = "Cannot sync the directory of " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tavik
