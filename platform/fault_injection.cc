/*
 * Makes chosen file calls fail on purpose, according to a plan read from the environment. Calls to
 * open, rename or sync a directory, and the writes, syncs and truncations of the wrapped files,
 * ask one shared shouldFail first and reach the target only when it says no. Because the counter
 * lives in the file system and not in the single file, N counts calls across all files it opened.
 */
#include "platform/fault_injection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tavik {
namespace {

// Holds a reference to the file system whose plan it asks, so that file system must outlive the
// files it wraps.
class FaultyRawFile : public RawFileWrapper {
 public:
  FaultyRawFile(std::unique_ptr<RawFile> target, FaultInjectingFileSystem& faults)
      : RawFileWrapper(std::move(target)), faults_(faults) {}

  long write(const void* data, std::size_t size) override {
    if (faults_.shouldFail(FaultKind::kWrite, &error_)) return -1;
    return RawFileWrapper::write(data, size);
  }
  bool sync() override {
    if (faults_.shouldFail(FaultKind::kSync, &error_)) return false;
    return RawFileWrapper::sync();
  }
  bool truncate(int64_t length) override {
    if (faults_.shouldFail(FaultKind::kTruncate, &error_)) return false;
    return RawFileWrapper::truncate(length);
  }
  // Once a fault has hit this file its errno stays, and hides what the target reports later.
  int lastError() const override { return error_ ? error_ : RawFileWrapper::lastError(); }
  // A copy inside the system is a write that may fail like any other.
  int systemHandle() const override { return target().systemHandle(); }
  bool canCopyFrom(const RawFile& source) const override { return target().canCopyFrom(source); }
  // Counted as kWrite, so a plan for writes hits a copy in the same sequence as plain writes.
  long copyFrom(const RawFile& source, int64_t sourceOffset, std::size_t size) override {
    if (faults_.shouldFail(FaultKind::kWrite, &error_)) return -1;
    return target().copyFrom(source, sourceOffset, size);
  }

 private:
  FaultInjectingFileSystem& faults_;
  int error_ = 0;
};

// Both "sync" and "flush" give kSync. An unknown name leaves *kind alone.
bool parseKind(std::string_view text, FaultKind* kind) {
  static const std::pair<const char*, FaultKind> kKinds[] = {
      {"open", FaultKind::kOpen},         {"write", FaultKind::kWrite},
      {"sync", FaultKind::kSync},         {"flush", FaultKind::kSync},
      {"rename", FaultKind::kRename},     {"truncate", FaultKind::kTruncate},
      {"dirsync", FaultKind::kSyncDirectory}, {"any", FaultKind::kAny}};
  for (const auto& [name, value] : kKinds) {
    if (text == name) {
      *kind = value;
      return true;
    }
  }
  return false;
}

}  // namespace

// Splits at the first three colons at most, so the marker may hold colons itself:
// "write:3:EIO:/tmp/a:b" gives the marker "/tmp/a:b". On failure *plan may be partly filled in and
// must not be used.
bool parseFaultPlan(std::string_view text, FaultPlan* plan) {
  std::string fields[4];
  int count = 0;
  std::size_t start = 0;
  while (count < 4) {
    std::size_t colon = count < 3 ? text.find(':', start) : std::string_view::npos;
    fields[count++] = std::string(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count < 3 || !parseKind(fields[0], &plan->kind)) return false;
  char* end = nullptr;
  plan->nth = std::strtol(fields[1].c_str(), &end, 10);
  // An empty number also ends at '\0', but parses as 0 and is refused by the range check.
  if (*end != '\0' || plan->nth < 1) return false;
  if (fields[2] == "ENOSPC") {
    plan->error = ENOSPC;
  } else if (fields[2] == "EIO") {
    plan->error = EIO;
  } else {
    plan->error = static_cast<int>(std::strtol(fields[2].c_str(), &end, 10));
    if (*end != '\0' || plan->error <= 0) return false;
  }
  plan->marker = count == 4 ? fields[3] : std::string();
  return true;
}

// With nth 3 and kWrite, two writes pass, the third creates the marker and fails, and each later
// write fails without being counted. Calls of other kinds return before the counter; kAny counts
// all kinds together.
bool FaultInjectingFileSystem::shouldFail(FaultKind kind, int* error) {
  if (plan_.kind != FaultKind::kAny && plan_.kind != kind) return false;
  if (!fired_ && ++calls_ < plan_.nth) return false;
  if (!fired_) {
    fired_ = true;
    if (!plan_.marker.empty()) {
      // Straight to the system: the marker must not count as a call.
      int fd = ::open(plan_.marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0) ::close(fd);
    }
  }
  *error = plan_.error;
  return true;
}

std::unique_ptr<RawFile> FaultInjectingFileSystem::open(const std::string& path,
                                                        const OpenFlags& flags, int* error) {
  // The caller's error may be null, while shouldFail writes through its pointer unconditionally,
  // hence the local.
  int injected = 0;
  if (shouldFail(FaultKind::kOpen, &injected)) {
    if (error) *error = injected;
    return nullptr;
  }
  return FileSystemWrapper::open(path, flags, error);
}

std::unique_ptr<RawFile> FaultInjectingFileSystem::wrapOpened(std::unique_ptr<RawFile> raw,
                                                              const std::string&,
                                                              const OpenFlags&) {
  return std::make_unique<FaultyRawFile>(std::move(raw), *this);
}

bool FaultInjectingFileSystem::rename(const std::string& from, const std::string& to,
                                      int* error) {
  int injected = 0;
  // An injected failure returns before the target is called, so both names stay as they were.
  if (shouldFail(FaultKind::kRename, &injected)) {
    if (error) *error = injected;
    return false;
  }
  return target().rename(from, to, error);
}

bool FaultInjectingFileSystem::syncDirectory(const std::string& directory, int* error) {
  int injected = 0;
  if (shouldFail(FaultKind::kSyncDirectory, &injected)) {
    if (error) *error = injected;
    return false;
  }
  return target().syncDirectory(directory, error);
}

FileSystem* fileSystemFromEnvironment() {
  // The variable is read on the first call only. Both statics live until the program exits, which
  // keeps the reference in each wrapped file valid.
  static FileSystem* chosen = [] () -> FileSystem* {
    const char* text = std::getenv("TAVIK_FAULTS");
    FaultPlan plan;
    if (text == nullptr || !parseFaultPlan(text, &plan)) return nullptr;
    static FaultInjectingFileSystem faults(posixFileSystem(), plan);
    return &faults;
  }();
  return chosen;
}

}  // namespace tavik
