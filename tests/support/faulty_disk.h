#pragma once

#include <cerrno>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavik::testing {

// While it lives, the current file system: files opened through it fail
// every write (as on a full disk, ENOSPC) or every read (as on a bad
// sector, EIO), as chosen.
class FaultyDisk : public FileSystemWrapper {
 public:
  FaultyDisk(bool failWrites, bool failReads)
      : FileSystemWrapper(posixFileSystem()), failWrites_(failWrites), failReads_(failReads) {
    FileSystem::setCurrent(this);
  }
  ~FaultyDisk() override { FileSystem::setCurrent(nullptr); }

  std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                int* error) override {
    std::unique_ptr<RawFile> raw = target().open(path, flags, error);
    if (!raw) return raw;
    return std::make_unique<Raw>(std::move(raw), failWrites_, failReads_);
  }

 private:
  class Raw : public RawFile {
   public:
    Raw(std::unique_ptr<RawFile> target, bool failWrites, bool failReads)
        : target_(std::move(target)), failWrites_(failWrites), failReads_(failReads) {}
    long read(void* d, std::size_t n) override { return failReads_ ? -1 : target_->read(d, n); }
    long write(const void* d, std::size_t n) override {
      return failWrites_ ? -1 : target_->write(d, n);
    }
    int64_t seek(int64_t o, int w) override { return target_->seek(o, w); }
    bool sync() override { return target_->sync(); }
    bool truncate(int64_t l) override { return target_->truncate(l); }
    int64_t size() override { return target_->size(); }
    int lastError() const override { return failWrites_ ? ENOSPC : EIO; }

   private:
    std::unique_ptr<RawFile> target_;
    bool failWrites_;
    bool failReads_;
  };

  bool failWrites_;
  bool failReads_;
};

}  // namespace tavik::testing
