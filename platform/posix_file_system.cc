/*
 * Implements the file system interface on POSIX calls and decides which implementation the program
 * uses. Callers get the one in force from FileSystem::current(), open a file through it and hold a
 * RawFile that owns the descriptor until it is destroyed. System calls that fail on an open file
 * leave their errno with that file, while calls on paths hand it out through an optional error
 * pointer. At the end stand the fallback for removing many files and the helpers for paths, masks
 * and error texts.
 */
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/crash_simulation.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

// Reads, writes and copies repeat a call that a signal interrupted, so callers never see EINTR
// from them.
class PosixRawFile : public RawFile {
 public:
  // device: the file system holding it, as the open's fstat found it.
  PosixRawFile(int fd, uint64_t device) : fd_(fd), device_(device) {}
  ~PosixRawFile() override { ::close(fd_); }

  // May return fewer bytes than asked for; 0 means the end of the file.
  long read(void* data, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return failed();
    }
  }

  // Works on a copy of the pieces, since a short write changes the entry it stopped in and the
  // caller's array is const.
  long writeGather(const iovec* pieces, int count) override {
    // The system takes at most IOV_MAX pieces a call and may stop short.
    std::vector<iovec> rest(pieces, pieces + count);
    std::size_t first = 0;
    long done = 0;
    while (first < rest.size()) {
      int batch = static_cast<int>(std::min<std::size_t>(rest.size() - first, IOV_MAX));
      ssize_t n = ::writev(fd_, rest.data() + first, batch);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed();
      }
      if (n == 0) break;
      done += n;
      // Skips the pieces written whole, then trims the one cut short. With pieces of 10, 20 and 30
      // bytes and n = 25, left drops to 15 and first moves to 1; that piece then starts 15 bytes
      // further on with 5 bytes to go. The >= also passes over empty pieces.
      auto left = static_cast<std::size_t>(n);
      while (first < rest.size() && left >= rest[first].iov_len) left -= rest[first++].iov_len;
      if (left > 0) {
        rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
        rest[first].iov_len -= left;
      }
    }
    return done;
  }

  // pread leaves the file's position alone, so threads sharing the descriptor don't disturb each
  // other's reads.
  long readAt(void* data, std::size_t size, int64_t offset) override {
    for (;;) {
      ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return failed();
    }
  }
  bool canReadAt() const override { return true; }
  bool usableFromAnyThread() const override { return true; }

  // Goes on after a short write until all is written. A failure part way returns -1, not the count
  // so far, though the earlier bytes are already in the file.
  long write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, bytes + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed();
      }
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }

  int64_t seek(int64_t offset, int whence) override {
    off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) return failed();
    return result;
  }

  // failed() returns -1, so comparing it with 0 always gives false: the expression stores errno
  // and reports failure in one go.
  bool sync() override { return ::fsync(fd_) == 0 || failed() == 0; }

  void startWriteback() override {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only advice: a failure shows in the sync that must follow.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

#ifdef __linux__
  // A sync of each file commits the file system's journal and flushes the
  // disk's cache once per file; with a few dozen files that is most of the
  // run. Their data written and waited for file by file, then one commit.
  bool canSyncFileSystem() const override { return true; }
  // The range 0, 0 means the whole file. This neither commits metadata nor flushes the disk's
  // cache, so the data is durable only after a syncFileSystem() that follows.
  bool writeOutData() override {
    return ::sync_file_range(fd_, 0, 0,
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                 SYNC_FILE_RANGE_WAIT_AFTER) == 0 ||
           failed() == 0;
  }
  // Covers everything on the file system holding this file, so one call serves all files with the
  // same fileSystemId().
  bool syncFileSystem() override { return ::syncfs(fd_) == 0 || failed() == 0; }
  // Asked for every open file after each batch: known from the open.
  uint64_t fileSystemId() const override { return device_; }
#endif

  bool truncate(int64_t length) override {
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || failed() == 0;
  }

  int64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return failed();
    return st.st_size;
  }

  int lastError() const override { return lastError_; }

  int systemHandle() const override { return fd_; }
#ifdef __linux__
  bool canCopyFrom(const RawFile& source) const override { return source.systemHandle() >= 0; }
  // Reads at sourceOffset without moving the source's position, but writes at this file's own
  // position and advances it. May copy less than size; 0 means the source has no bytes there.
  long copyFrom(const RawFile& source, int64_t sourceOffset, std::size_t size) override {
    loff_t from = static_cast<loff_t>(sourceOffset);
    for (;;) {
      ssize_t n = ::copy_file_range(source.systemHandle(), &from, fd_, nullptr, size, 0);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return failed();
    }
  }
#endif

 private:
  // Must come right after the failed call, before anything else can change errno.
  long failed() {
    lastError_ = errno;
    return -1;
  }

  int fd_;
  uint64_t device_;
  // Atomic because calls on several threads may fail at once; the latest failure wins, and a
  // success doesn't clear it.
  std::atomic<int> lastError_ = 0;
};

// Leaves *error untouched on success; error may be null.
bool report(bool ok, int* error) {
  if (!ok && error) *error = errno;
  return ok;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                int* error) override {
    // Keeps the descriptor from leaking into programs this process executes.
    int mode = O_CLOEXEC;
    if (flags.read && flags.write) {
      mode |= O_RDWR;
    } else if (flags.write) {
      mode |= O_WRONLY;
    } else {
      mode |= O_RDONLY;
    }
    if (flags.create) mode |= O_CREAT;
    if (flags.truncate) mode |= O_TRUNC;
    if (flags.append) mode |= O_APPEND;
    if (flags.exclusive) mode |= O_EXCL;
    if (flags.noFollow) mode |= O_NOFOLLOW;
    // Matters only when the open creates the file; the process's umask can take further bits away.
    const mode_t permissions = flags.privateFile ? 0600 : 0666;
    int fd;
    do {
      fd = ::open(path.c_str(), mode, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (error) *error = errno;
      return nullptr;
    }
    // Opening a directory just for reading succeeds, so it has to be turned away here. If fstat
    // itself fails, the file is still returned, with device 0.
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
      ::close(fd);
      if (error) *error = EISDIR;
      return nullptr;
    }
    return std::make_unique<PosixRawFile>(fd, known ? static_cast<uint64_t>(st.st_dev) : 0);
  }

  bool rename(const std::string& from, const std::string& to, int* error) override {
    return report(::rename(from.c_str(), to.c_str()) == 0, error);
  }

  bool remove(const std::string& path, int* error) override {
    return report(::unlink(path.c_str()) == 0, error);
  }

  bool removeAll(const std::vector<std::string>& paths) override;

  bool makeDirectory(const std::string& path, int* error) override {
    return report(::mkdir(path.c_str(), 0777) == 0, error);
  }

  bool makePrivateDirectory(const std::string& path, int* error) override {
    return report(::mkdir(path.c_str(), 0700) == 0, error);
  }

  bool removeDirectory(const std::string& path, int* error) override {
    return report(::rmdir(path.c_str()) == 0, error);
  }

  // Makes names created, renamed or removed in the directory durable; syncing the file alone
  // needn't do that.
  bool syncDirectory(const std::string& directory, int* error) override {
    int fd;
    do {
      fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return report(false, error);
    bool ok = ::fsync(fd) == 0;
    // A file system that cannot sync a directory keeps its names in order
    // by itself (or not at all): nothing more can be done there.
    if (!ok && (errno == EINVAL || errno == ENOTSUP || errno == EROFS)) ok = true;
    // Taken before the close below, which could overwrite errno.
    if (!ok && error) *error = errno;
    ::close(fd);
    return ok;
  }

  // Appends to entries without clearing them, in whatever order the system gives.
  bool listDirectory(const std::string& directory, const std::string& mask,
                     std::vector<DirectoryEntry>* entries) override {
    std::string dir = directory.empty() ? "." : directory;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return false;
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    while (struct dirent* entry = ::readdir(handle)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!matchesMask(name, mask)) continue;
      DirectoryEntry found;
      found.name = name;
      struct stat st;
      // Follows symbolic links. An entry that can't be examined, such as a dangling link, is still
      // listed, with only its name filled in.
      if (::stat((prefix + name).c_str(), &st) == 0) {
        found.isDirectory = S_ISDIR(st.st_mode);
        found.isRegular = S_ISREG(st.st_mode);
        found.modified = static_cast<int64_t>(st.st_mtime);
      }
      entries->push_back(std::move(found));
    }
    ::closedir(handle);
    return true;
  }

  bool isDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  bool isRegularFile(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool isWritable(const std::string& path) override { return ::access(path.c_str(), W_OK) == 0; }

  std::optional<uint64_t> freeSpace(const std::string& path) override {
    struct statvfs st;
    if (::statvfs(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
    // Counts the blocks open to unprivileged users, not the reserved ones: 1000 blocks of 4096
    // bytes give 4096000. Widening first keeps the product from overflowing a narrower type.
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
  }

  std::string currentDirectory() override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return buffer;
  }
};

// Not owned: whoever sets it keeps the object alive while it is in use.
FileSystem* replacement = nullptr;

}  // namespace

// One failure doesn't stop the others. ok only ever goes from true to false, so the threads' order
// doesn't matter, and all have finished before it is read.
bool PosixFileSystem::removeAll(const std::vector<std::string>& paths) {
  // Removing a big file is mostly the system freeing its pages; several
  // threads do that side by side (ten measured faster than four on tmpfs,
  // and no slower on a disk).
  constexpr std::size_t kMaxThreads = 10;
  std::atomic<bool> ok{true};
  forEachOnThreads(paths.size(), kMaxThreads, [&](std::size_t i) {
    if (::unlink(paths[i].c_str()) != 0) ok = false;
  });
  return ok;
}

FileSystem& posixFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

// The replacement is looked at on every call, the environment only once, on the first call that
// finds no replacement. Setting null brings that choice back.
FileSystem& FileSystem::current() {
  if (replacement) return *replacement;
  static FileSystem& chosen = [] () -> FileSystem& {
    if (FileSystem* faults = fileSystemFromEnvironment()) return *faults;
    if (FileSystem* crash = crashFileSystemFromEnvironment()) return *crash;
    return posixFileSystem();
  }();
  return chosen;
}

void FileSystem::setCurrent(FileSystem* fileSystem) { replacement = fileSystem; }

bool FileSystem::removeAll(const std::vector<std::string>& paths) {
  bool ok = true;
  for (const std::string& path : paths) {
    int error = 0;
    // remove comes before && ok, so that the remaining paths are still tried after a failure.
    ok = remove(path, &error) && ok;
  }
  return ok;
}

bool FileSystem::syncDirectoryOf(const std::string& path, int* error) {
  return syncDirectory(containingDirectory(path), error);
}

// Keeps the slash: "a/b.txt" gives "a/", "/x" gives "/" and "x" gives "./".
std::string containingDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// "*" and "*.*" match every name, even one with no dot or a leading one. Under other masks a
// leading dot must be spelled out: "*.txt" doesn't match ".a.txt". The copies give fnmatch the
// terminating null a string_view may lack.
bool matchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  std::string n(name);
  std::string m(mask);
  return ::fnmatch(m.c_str(), n.c_str(), FNM_PERIOD) == 0;
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace tavik
