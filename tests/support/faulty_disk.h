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

  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string&,
                                      const OpenFlags&) override {
    return std::make_unique<Raw>(std::move(raw), failWrites_, failReads_);
  }

 private:
  class Raw : public RawFileWrapper {
   public:
    Raw(std::unique_ptr<RawFile> target, bool failWrites, bool failReads)
        : RawFileWrapper(std::move(target)), failWrites_(failWrites), failReads_(failReads) {}
    long read(void* d, std::size_t n) override {
      return failReads_ ? -1 : RawFileWrapper::read(d, n);
    }
    long write(const void* d, std::size_t n) override {
      return failWrites_ ? -1 : RawFileWrapper::write(d, n);
    }
    int lastError() const override { return failWrites_ ? ENOSPC : EIO; }

   private:
    bool failWrites_;
    bool failReads_;
  };

  bool failWrites_;
  bool failReads_;
};

}  // namespace tavik::testing
