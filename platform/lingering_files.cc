#include "platform/lingering_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/write_behind.h"

namespace tavik {
namespace {

constexpr std::size_t kMostLingering = 4;

std::mutex lingeringLock;
std::deque<std::unique_ptr<RawFile>>& lingering() {
  static auto* files = new std::deque<std::unique_ptr<RawFile>>;  // outlives exit
  return *files;
}

// Closes every handle but those kept, with only calls that are safe in the
// child of a program with threads.
void closeAllBut(const std::vector<int>& kept, int limit) {
  int from = 0;
  for (int fd : kept) {
    if (fd > from && ::syscall(SYS_close_range, from, fd - 1, 0) != 0) {
      for (int each = from; each < fd; ++each) ::close(each);
    }
    from = fd + 1;
  }
  if (::syscall(SYS_close_range, from, ~0U, 0) != 0) {
    for (int each = from; each < limit; ++each) ::close(each);
  }
}

}  // namespace

bool lingerOpen(std::unique_ptr<RawFile>& file) {
  if (!file || file->systemHandle() < 0) return false;
  std::unique_ptr<RawFile> oldest;
  {
    std::lock_guard<std::mutex> hold(lingeringLock);
    lingering().push_back(std::move(file));
    if (lingering().size() > kMostLingering) {
      oldest = std::move(lingering().front());
      lingering().pop_front();
    }
  }
  if (oldest) {
    if (oldest->usableFromAnyThread() && WriteBehind::shared().started()) {
      WriteBehind::shared().closeLater(std::move(oldest));
    } else {
      oldest.reset();
    }
  }
  return true;
}

void endLingering() {
  std::deque<std::unique_ptr<RawFile>> files;
  {
    std::lock_guard<std::mutex> hold(lingeringLock);
    files.swap(lingering());
  }
  if (files.empty()) return;
  std::vector<int> kept;
  for (const auto& file : files) kept.push_back(file->systemHandle());
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    kept.push_back(ends[0]);
    std::sort(kept.begin(), kept.end());
    struct rlimit limit = {};
    const int most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                         ? static_cast<int>(limit.rlim_cur)
                         : 65536;
    const pid_t child = ::fork();
    if (child == 0) {
      // Everything else goes at once (a terminal, a pipe someone reads to
      // its end); the files once this process's write end is gone.
      closeAllBut(kept, most);
      // Nor does it hold a directory someone may want to unmount.
      if (::chdir("/") != 0) {
      }
      char byte;
      for (;;) {
        const ssize_t got = ::read(ends[0], &byte, 1);
        if (got > 0 || (got < 0 && errno == EINTR)) continue;
        break;
      }
      _exit(0);
    }
    ::close(ends[0]);
    // The write end stays open until this process ends.
    if (child < 0) ::close(ends[1]);
  }
  // Here each close only lets go of this process's hold, where the child
  // took one.
  files.clear();
}

}  // namespace tavik
