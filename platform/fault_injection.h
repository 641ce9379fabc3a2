#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavik {

// A test seam: a file system that makes the Nth call of one kind fail with a
// chosen errno, to show what each program leaves behind when a disk fills up
// or fails. Programs pick it up from the environment variable TAVIK_FAULTS,
//   kind:N:errno[:marker]     e.g. "write:12:ENOSPC:/tmp/fired"
// where kind is open, write, sync, rename, truncate, dirsync (a directory's
// sync) or any, N counts from 1,
// errno is ENOSPC, EIO (or a number), and marker names a file created when
// the fault fires. After the first fault, further calls of that kind fail too
// (a full disk stays full).
enum class FaultKind { kOpen, kWrite, kSync, kRename, kTruncate, kSyncDirectory, kAny };

struct FaultPlan {
  FaultKind kind = FaultKind::kAny;
  long nth = 0;
  int error = 0;
  std::string marker;
};

bool parseFaultPlan(std::string_view text, FaultPlan* plan);

class FaultInjectingFileSystem : public FileSystemWrapper {
 public:
  FaultInjectingFileSystem(FileSystem& target, FaultPlan plan)
      : FileSystemWrapper(target), plan_(std::move(plan)) {}

  std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                int* error) override;
  bool rename(const std::string& from, const std::string& to, int* error) override;
  bool syncDirectory(const std::string& directory, int* error) override;

  // True when the call should fail; *error receives the errno.
  bool shouldFail(FaultKind kind, int* error);
  bool fired() const { return fired_; }

 protected:
  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string& path,
                                      const OpenFlags& flags) override;

 private:
  FaultPlan plan_;
  long calls_ = 0;
  bool fired_ = false;
};

// The file system TAVIK_FAULTS asks for, or nullptr when it is not set (or
// malformed). Built once per process.
FileSystem* fileSystemFromEnvironment();

}  // namespace tavik
