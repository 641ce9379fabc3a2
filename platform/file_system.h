#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// An open file at the operating-system level: unbuffered, byte offsets.
// Errors return -1 (or false) and leave the reason in lastError() as an errno
// value. File (file.h) adds buffering and text mode on top.
class RawFile {
 public:
  virtual ~RawFile() = default;
  virtual long read(void* data, std::size_t size) = 0;         // 0 at end of file
  virtual long write(const void* data, std::size_t size) = 0;  // bytes written
  // The pieces one after another, in one call where the system offers it;
  // the bytes written or -1.
  virtual long writeGather(const iovec* pieces, int count) {
    long total = 0;
    for (int i = 0; i < count; ++i) {
      long n = write(pieces[i].iov_base, pieces[i].iov_len);
      if (n < 0) return -1;
      total += n;
      if (static_cast<std::size_t>(n) != pieces[i].iov_len) break;
    }
    return total;
  }
  // Up to size bytes from offset, leaving the position alone; several
  // threads may call it at once. Only where canReadAt(): elsewhere -1, and
  // readers keep to read on one thread.
  virtual long readAt(void* data, std::size_t size, int64_t offset) {
    (void)data, (void)size, (void)offset;
    return -1;
  }
  virtual bool canReadAt() const { return false; }
  // Calls on this file may come from another thread than the one that
  // opened it (never two at once): true for the system's files, false for
  // test wrappers, which count calls.
  virtual bool usableFromAnyThread() const { return false; }
  virtual int64_t seek(int64_t offset, int whence) = 0;        // new offset
  virtual bool sync() = 0;                                     // to stable storage
  // Asks the system to start writing the file's data to stable storage
  // without waiting for it; a later sync then has less to wait for.
  virtual void startWriteback() {}
  // Syncing many files at once (File::syncAll): writeOutData() writes the
  // file's data and waits for it, telling of a failed write, but leaves the
  // file system's own records to syncFileSystem(), which commits them once
  // for every file of that file system (same fileSystemId()). Only where
  // canSyncFileSystem(); elsewhere each file is synced on its own.
  virtual bool canSyncFileSystem() const { return false; }
  virtual bool writeOutData() { return sync(); }
  virtual bool syncFileSystem() { return sync(); }
  virtual uint64_t fileSystemId() const { return 0; }
  virtual bool truncate(int64_t length) = 0;
  virtual int64_t size() = 0;
  virtual int lastError() const = 0;
  // Copying inside the system: up to size bytes of source from
  // sourceOffset written at this file's position, which moves on; the
  // bytes never pass through the program. The bytes copied (0 at source's
  // end) or -1. Only where canCopyFrom(source): the system's own files,
  // both seen by their handles; elsewhere the caller reads and writes.
  virtual bool canCopyFrom(const RawFile& source) const {
    (void)source;
    return false;
  }
  virtual long copyFrom(const RawFile& source, int64_t sourceOffset, std::size_t size) {
    (void)source, (void)sourceOffset, (void)size;
    return -1;
  }
  // The system's handle of the file for copyFrom, or -1.
  virtual int systemHandle() const { return -1; }
};

// Forwards every call to another open file; a test overrides only the calls
// it cares about. A wrapper is used from one thread only (canReadAt and
// usableFromAnyThread stay false) unless it says otherwise.
class RawFileWrapper : public RawFile {
 public:
  explicit RawFileWrapper(std::unique_ptr<RawFile> target) : target_(std::move(target)) {}
  long read(void* data, std::size_t size) override { return target_->read(data, size); }
  long write(const void* data, std::size_t size) override { return target_->write(data, size); }
  int64_t seek(int64_t offset, int whence) override { return target_->seek(offset, whence); }
  bool sync() override { return target_->sync(); }
  void startWriteback() override { target_->startWriteback(); }
  bool truncate(int64_t length) override { return target_->truncate(length); }
  int64_t size() override { return target_->size(); }
  int lastError() const override { return target_->lastError(); }

 protected:
  RawFile& target() { return *target_; }
  const RawFile& target() const { return *target_; }

 private:
  std::unique_ptr<RawFile> target_;
};

struct OpenFlags {
  bool read = false;
  bool write = false;
  bool create = false;
  bool truncate = false;
  bool append = false;  // every write goes to the end
  bool exclusive = false;    // creating only: fails when the name exists
  bool privateFile = false;  // a file created is the user's alone (0600)
  bool noFollow = false;     // fails when the name is a symbolic link
};

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
  bool isRegular = false;
  int64_t modified = 0;  // last change, seconds since 1970
};

// Every file-system service the suite uses. One process-wide instance is
// current; tests may put a wrapper in its place (see FileSystemWrapper).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  static FileSystem& current();
  // Installs a replacement (not owned) or, with nullptr, the POSIX one again.
  static void setCurrent(FileSystem* replacement);

  // nullptr on failure with the errno value in *error.
  virtual std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                        int* error) = 0;
  virtual bool rename(const std::string& from, const std::string& to, int* error) = 0;
  virtual bool remove(const std::string& path, int* error) = 0;
  // Removes every file of paths; false when any of them could not be
  // removed. The system's file system removes several at once, each freeing
  // its own pages; elsewhere (test wrappers) it is remove() one by one.
  virtual bool removeAll(const std::vector<std::string>& paths);
  virtual bool makeDirectory(const std::string& path, int* error) = 0;
  // A directory for private files (mail, the queue, work files): the user's
  // alone (0700). Elsewhere than on the system's file system, makeDirectory.
  virtual bool makePrivateDirectory(const std::string& path, int* error) { return makeDirectory(path, error); }
  // Removes an empty directory.
  virtual bool removeDirectory(const std::string& path, int* error) = 0;
  // Makes the names in directory durable: a file created, renamed or removed
  // there is on the disk only once its directory is synced, as its data is
  // only once the file is. A later step that relies on such a change (a
  // rename after a rename, a removal, a mark moving on) syncs the directory
  // first. False (errno in *error) when it could not be synced.
  virtual bool syncDirectory(const std::string& directory, int* error) = 0;
  // syncDirectory of the directory holding path.
  bool syncDirectoryOf(const std::string& path, int* error);
  // Entries of directory whose names match mask ("*" and "?"; "*.*" matches
  // every name), in the order the system returns them, without "." and "..".
  // False when the directory cannot be read.
  virtual bool listDirectory(const std::string& directory, const std::string& mask,
                             std::vector<DirectoryEntry>* entries) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // A regular file (no directory, FIFO, socket or device).
  virtual bool isRegularFile(const std::string& path) = 0;
  // The user may write to it; nothing is opened.
  virtual bool isWritable(const std::string& path) = 0;
  // Bytes available to an unprivileged user on the file system holding path.
  virtual std::optional<uint64_t> freeSpace(const std::string& path) = 0;
  virtual std::string currentDirectory() = 0;
};

// Forwards every call to another file system; a test overrides only the calls
// it cares about.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  // Opens through the target; a file it opened goes through wrapOpened.
  std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                int* error) override {
    std::unique_ptr<RawFile> raw = target_.open(path, flags, error);
    if (!raw) return raw;
    return wrapOpened(std::move(raw), path, flags);
  }
  bool rename(const std::string& from, const std::string& to, int* error) override {
    return target_.rename(from, to, error);
  }
  bool remove(const std::string& path, int* error) override { return target_.remove(path, error); }
  bool makeDirectory(const std::string& path, int* error) override {
    return target_.makeDirectory(path, error);
  }
  bool makePrivateDirectory(const std::string& path, int* error) override {
    return target_.makePrivateDirectory(path, error);
  }
  bool removeDirectory(const std::string& path, int* error) override {
    return target_.removeDirectory(path, error);
  }
  bool syncDirectory(const std::string& directory, int* error) override {
    return target_.syncDirectory(directory, error);
  }
  bool listDirectory(const std::string& directory, const std::string& mask,
                     std::vector<DirectoryEntry>* entries) override {
    return target_.listDirectory(directory, mask, entries);
  }
  bool isDirectory(const std::string& path) override { return target_.isDirectory(path); }
  bool exists(const std::string& path) override { return target_.exists(path); }
  bool isRegularFile(const std::string& path) override { return target_.isRegularFile(path); }
  bool isWritable(const std::string& path) override { return target_.isWritable(path); }
  std::optional<uint64_t> freeSpace(const std::string& path) override {
    return target_.freeSpace(path);
  }
  std::string currentDirectory() override { return target_.currentDirectory(); }

 protected:
  // What a wrapper makes of a file the target opened: a test wraps it to
  // count or fail its calls. Unchanged by default.
  virtual std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw,
                                              const std::string& path, const OpenFlags& flags) {
    (void)path, (void)flags;
    return raw;
  }
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

FileSystem& posixFileSystem();

// The directory part of path, up to and including its last "/"; "./" for a
// bare name.
std::string containingDirectory(const std::string& path);

// "*" and "?" matching as a directory search does it; "*.*" matches any name.
bool matchesMask(std::string_view name, std::string_view mask);

// The text of an errno value.
std::string errorText(int error);

}  // namespace tavik
