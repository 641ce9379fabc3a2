/*
 * Passes file calls on to a target file system while recording what a power loss could take back,
 * then takes it back on the nth counted call or at program exit. Each tracked file keeps a list of
 * undo entries until it is synced, and each directory whose names change keeps a snapshot of them
 * until it is synced. One mutex covers counting, recording and the target call, so the records
 * stay in the order of the changes. Once the crash has happened, calls pass through unrecorded.
 */
#include "platform/crash_simulation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace tavik {
namespace {

using Inode = CrashSimulatingFileSystem::Inode;

// Identifies a file by device and inode number, which survive a rename. lstat does not follow a
// symbolic link, so a link is reported as itself and as not regular.
bool inodeOf(const std::string& path, Inode* inode, bool* regular = nullptr) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  inode->device = static_cast<uint64_t>(st.st_dev);
  inode->number = static_cast<uint64_t>(st.st_ino);
  if (regular != nullptr) *regular = S_ISREG(st.st_mode);
  return true;
}

// The directory holding path, resolved, with "/" at the end; empty when it
// does not exist.
std::string canonicalDirectory(const std::string& path) {
  char resolved[PATH_MAX];
  const std::string directory = containingDirectory(path);
  // Resolved so that two spellings of one directory share one entry in changed_; the closing "/"
  // lets callers append a name directly.
  if (::realpath(directory.c_str(), resolved) == nullptr) return {};
  std::string result = resolved;
  if (result.back() != '/') result += '/';
  return result;
}

// A file open for writing. Each changing call takes the lock, counts itself with step, records how
// to undo itself and only then reaches the target; the old bytes and length must be read before
// the target replaces them.
class CrashRawFile : public RawFileWrapper {
 public:
  CrashRawFile(std::unique_ptr<RawFile> target, CrashSimulatingFileSystem& fs, Inode inode,
               bool append, std::string path)
      : RawFileWrapper(std::move(target)),
        fs_(fs),
        inode_(inode),
        append_(append),
        path_(std::move(path)) {}

  long write(const void* data, std::size_t size) override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("write", path_);
    // In append mode the position says nothing about where the bytes will land, so noteWrite takes
    // the current end of the file instead.
    if (!fs_.over()) fs_.noteWrite(inode_, append_ ? 0 : target().seek(0, SEEK_CUR), size, append_);
    return target().write(data, size);
  }
  long writeGather(const iovec* pieces, int count) override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("write", path_);
    // The pieces count as one call and one undo entry, so they are lost or kept together, like a
    // single write.
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) size += pieces[i].iov_len;
    if (!fs_.over()) fs_.noteWrite(inode_, append_ ? 0 : target().seek(0, SEEK_CUR), size, append_);
    return target().writeGather(pieces, count);
  }
  bool truncate(int64_t length) override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("truncate", path_);
    if (!fs_.over()) fs_.noteTruncate(inode_, length);
    return target().truncate(length);
  }
  bool sync() override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("sync", path_);
    const bool ok = target().sync();
    // The undo entries go only after the target reports success; after a failed sync the data can
    // still be lost.
    if (ok && !fs_.over()) fs_.noteSynced(inode_);
    return ok;
  }
  // Written out but not committed: nothing is durable yet.
  bool writeOutData() override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("writeOutData", path_);
    return target().writeOutData();
  }
  bool syncFileSystem() override {
    std::lock_guard<std::mutex> hold(fs_.lock());
    fs_.step("syncFileSystem", path_);
    const bool ok = target().syncFileSystem();
    if (ok && !fs_.over()) fs_.noteFileSystemSynced();
    return ok;
  }
  // Offered only when the plan asks for threads, as is use from any thread below; with "inline"
  // both answers are false whatever the target can do.
  bool canSyncFileSystem() const override {
    return fs_.threads() && target().canSyncFileSystem();
  }
  uint64_t fileSystemId() const override { return target().fileSystemId(); }
  long readAt(void* data, std::size_t size, int64_t offset) override {
    return target().readAt(data, size, offset);
  }
  bool canReadAt() const override { return target().canReadAt(); }
  // Every call that counts takes the lock: the program's own threads write
  // and sync through it as they do on the system's files.
  bool usableFromAnyThread() const override {
    return fs_.threads() && target().usableFromAnyThread();
  }

 private:
  CrashSimulatingFileSystem& fs_;
  Inode inode_;
  bool append_;
  std::string path_;
};

// std::atexit takes a function without arguments, so the object to crash is reached through this
// pointer.
CrashSimulatingFileSystem* atExit = nullptr;

void crashWhenTheProgramEnds() {
  if (atExit != nullptr) atExit->crashAtExit();
}

}  // namespace

// Reads "nth:data:names:seed:threads|inline:stash[:marker]". For example
// "3:torn:revert:7:inline:/tmp/s:/tmp/m" crashes on the third counted call, tears the last append
// and puts names back. The stash path cannot hold a colon, while the marker may. On false, plan
// may already be partly filled in.
bool parseCrashPlan(std::string_view text, CrashPlan* plan) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The stash and the marker are paths: the marker is the rest after the
  // seventh colon.
  while (fields.size() < 6) {
    std::size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) break;
    fields.emplace_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  fields.emplace_back(text.substr(start));
  if (fields.size() < 6) return false;
  char* end = nullptr;
  plan->nth = std::strtol(fields[0].c_str(), &end, 10);
  // An empty field reads as 0 and is refused here; an empty seed further down is accepted as 0.
  if (*end != '\0' || plan->nth < 1) return false;
  if (fields[1] == "all") {
    plan->data = CrashPlan::Data::kAll;
  } else if (fields[1] == "last") {
    plan->data = CrashPlan::Data::kLast;
  } else if (fields[1] == "torn") {
    plan->data = CrashPlan::Data::kTorn;
  } else if (fields[1] == "mixed") {
    plan->data = CrashPlan::Data::kMixed;
  } else {
    return false;
  }
  if (fields[2] == "revert") {
    plan->names = CrashPlan::Names::kRevert;
  } else if (fields[2] == "keep") {
    plan->names = CrashPlan::Names::kKeep;
  } else if (fields[2] == "mixed") {
    plan->names = CrashPlan::Names::kMixed;
  } else {
    return false;
  }
  plan->seed = static_cast<uint32_t>(std::strtoul(fields[3].c_str(), &end, 10));
  if (*end != '\0') return false;
  if (fields[4] != "threads" && fields[4] != "inline") return false;
  plan->threads = fields[4] == "threads";
  plan->stash = fields[5];
  if (plan->stash.empty()) return false;
  if (plan->stash.back() != '/') plan->stash += '/';
  plan->marker = fields.size() > 6 ? fields[6] : std::string();
  return true;
}

CrashSimulatingFileSystem::CrashSimulatingFileSystem(FileSystem& target, CrashPlan plan)
    : FileSystemWrapper(target), plan_(std::move(plan)) {
  ::mkdir(plan_.stash.c_str(), 0777);
  // For whoever needs to know which call a number is.
  if (const char* trace = std::getenv("TAVIK_CRASH_TRACE")) {
    trace_ = ::open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
}

// Counts a call about to be made; the caller holds the mutex. The crash comes before the call
// reaches the target: with nth 3, two calls take effect and the third never does. If the program
// makes fewer calls, the crash waits for its exit.
void CrashSimulatingFileSystem::step(const char* what, const std::string& path) {
  if (over_) return;
  ++calls_;
  if (trace_ >= 0) {
    const std::string line = std::to_string(calls_) + " " + what + " " + path + "\n";
    ssize_t ignored = ::write(trace_, line.data(), line.size());
    (void)ignored;
  }
  if (calls_ >= plan_.nth) crash("call");
}

// Opens a second descriptor of our own on the file, so its data can be put back after the program
// has closed, renamed or removed it. While that descriptor stays open the inode number cannot be
// reused, which keeps the key in files_ unique. The path stays the one first seen.
CrashSimulatingFileSystem::Tracked& CrashSimulatingFileSystem::tracked(const Inode& inode,
                                                                       const std::string& path) {
  Tracked& file = files_[inode];
  if (file.fd < 0) {
    file.path = path;
    file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  return file;
}

// Records the state before a write. Only bytes inside the old length need saving, since cutting
// the file back removes the rest: 30 bytes written at offset 90 of a 100-byte file save 10 old
// bytes and the length 100.
void CrashSimulatingFileSystem::noteWrite(const Inode& inode, int64_t offset, std::size_t size,
                                          bool atEnd) {
  auto found = files_.find(inode);
  if (found == files_.end() || found->second.fd < 0) return;
  Tracked& file = found->second;
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return;
  Undo undo;
  undo.oldSize = static_cast<int64_t>(st.st_size);
  undo.offset = atEnd ? undo.oldSize : offset;
  if (undo.offset < undo.oldSize) {
    const int64_t overwritten =
        std::min<int64_t>(static_cast<int64_t>(size), undo.oldSize - undo.offset);
    undo.oldBytes.resize(static_cast<std::size_t>(overwritten));
    ssize_t got = ::pread(file.fd, undo.oldBytes.data(), undo.oldBytes.size(), undo.offset);
    undo.oldBytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  file.undo.push_back(std::move(undo));
}

// Shortening saves the tail about to be cut off; lengthening saves no bytes, as restoring the old
// length is enough.
void CrashSimulatingFileSystem::noteTruncate(const Inode& inode, int64_t length) {
  auto found = files_.find(inode);
  if (found == files_.end() || found->second.fd < 0) return;
  Tracked& file = found->second;
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return;
  Undo undo;
  undo.oldSize = static_cast<int64_t>(st.st_size);
  undo.offset = length;
  if (length < undo.oldSize) {
    undo.oldBytes.resize(static_cast<std::size_t>(undo.oldSize - length));
    ssize_t got = ::pread(file.fd, undo.oldBytes.data(), undo.oldBytes.size(), length);
    undo.oldBytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  file.undo.push_back(std::move(undo));
}

void CrashSimulatingFileSystem::noteSynced(const Inode& inode) {
  auto found = files_.find(inode);
  if (found != files_.end()) found->second.undo.clear();
}

// Stash links are kept: they stay valid for their inodes and serve the next snapshot of any
// directory.
void CrashSimulatingFileSystem::noteFileSystemSynced() {
  // A commit of the file system takes its names with it.
  for (auto& [inode, file] : files_) file.undo.clear();
  changed_.clear();
}

// Regular files only, so a crash neither removes nor restores subdirectories, symbolic links or
// other entries. A directory that cannot be opened gives an empty list.
CrashSimulatingFileSystem::Names CrashSimulatingFileSystem::currentNames(
    const std::string& directory) const {
  Names names;
  DIR* handle = ::opendir(directory.c_str());
  if (handle == nullptr) return names;
  while (struct dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Inode inode;
    bool regular = false;
    if (inodeOf(directory + name, &inode, &regular) && regular) names[name] = inode;
  }
  ::closedir(handle);
  return names;
}

// A hard link keeps the contents reachable after the program removes or replaces the last name. It
// works only when the stash is on the same file system as the file; when the link fails, that
// file's name cannot be put back.
void CrashSimulatingFileSystem::stash(const Inode& inode, const std::string& path) {
  if (stashed_.count(inode)) return;
  const std::string link = plan_.stash + std::to_string(++stashCount_);
  if (::link(path.c_str(), link.c_str()) == 0) stashed_[inode] = link;
}

// Must run before the change. Only the first change since the directory's last sync takes a
// snapshot; a later one would record names that are not durable yet.
void CrashSimulatingFileSystem::noteNameChange(const std::string& path) {
  const std::string directory = canonicalDirectory(path);
  if (directory.empty() || changed_.count(directory)) return;
  Names names = currentNames(directory);
  for (const auto& [name, inode] : names) stash(inode, directory + name);
  changed_[directory] = std::move(names);
}

std::unique_ptr<RawFile> CrashSimulatingFileSystem::open(const std::string& path,
                                                          const OpenFlags& flags, int* error) {
  // An open that neither creates nor truncates changes nothing durable, so it is not counted.
  // Read-only files are returned unwrapped; writable ones are tracked from here on.
  if (!flags.create && !flags.truncate) {
    std::unique_ptr<RawFile> raw = target().open(path, flags, error);
    if (!raw || !flags.write) return raw;
    std::lock_guard<std::mutex> hold(mutex_);
    Inode inode;
    if (over_ || !inodeOf(path, &inode)) return raw;
    tracked(inode, path);
    return std::make_unique<CrashRawFile>(std::move(raw), *this, inode, flags.append, path);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  step("open", path);
  if (over_) return target().open(path, flags, error);
  Inode before;
  bool regular = false;
  const bool existed = inodeOf(path, &before, &regular);
  // A new file is missing from this snapshot, which is how the crash knows to remove its name.
  if (!existed) noteNameChange(path);
  // What a truncation throws away stays until the next sync.
  std::string oldBytes;
  if (existed && regular && flags.truncate) {
    Tracked& file = tracked(before, path);
    struct stat st;
    if (file.fd >= 0 && ::fstat(file.fd, &st) == 0 && st.st_size > 0) {
      oldBytes.resize(static_cast<std::size_t>(st.st_size));
      ssize_t got = ::pread(file.fd, oldBytes.data(), oldBytes.size(), 0);
      oldBytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
  }
  std::unique_ptr<RawFile> raw = target().open(path, flags, error);
  if (!raw) return raw;
  Inode inode;
  if (!inodeOf(path, &inode)) return raw;
  Tracked& file = tracked(inode, path);
  // Recorded only when the open succeeded on the same inode, because only then are the saved bytes
  // the ones the truncation dropped.
  if (existed && inode == before && !oldBytes.empty()) {
    Undo undo;
    undo.offset = 0;
    undo.oldSize = static_cast<int64_t>(oldBytes.size());
    undo.oldBytes = std::move(oldBytes);
    file.undo.push_back(std::move(undo));
  }
  return std::make_unique<CrashRawFile>(std::move(raw), *this, inode, flags.append, path);
}

bool CrashSimulatingFileSystem::rename(const std::string& from, const std::string& to,
                                       int* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  step("rename", from + " " + to);
  if (!over_) {
    // Both directories change; when they are the same one, the second call finds the snapshot and
    // returns.
    noteNameChange(from);
    noteNameChange(to);
  }
  return target().rename(from, to, error);
}

bool CrashSimulatingFileSystem::remove(const std::string& path, int* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  step("remove", path);
  if (!over_) noteNameChange(path);
  return target().remove(path, error);
}

// Counted, so a crash can fall here, but not recorded: a directory made before the crash stays.
bool CrashSimulatingFileSystem::makeDirectory(const std::string& path, int* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  step("mkdir", path);
  return target().makeDirectory(path, error);
}

bool CrashSimulatingFileSystem::removeDirectory(const std::string& path, int* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  step("rmdir", path);
  return target().removeDirectory(path, error);
}

bool CrashSimulatingFileSystem::syncDirectory(const std::string& directory, int* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  step("dirsync", directory);
  const bool ok = target().syncDirectory(directory, error);
  if (ok && !over_) {
    // The "/" makes canonicalDirectory resolve the directory itself, not its parent, giving the
    // key noteNameChange used. With the snapshot erased, the present names count as durable.
    std::string resolved = canonicalDirectory(directory.empty() || directory.back() == '/'
                                                  ? directory
                                                  : directory + "/");
    changed_.erase(resolved);
  }
  return ok;
}

// Picks a fate from the path and the seed alone, so the same plan treats a file or directory the
// same way in each run of one build, whatever else was touched.
int CrashSimulatingFileSystem::chosen(const std::string& key, int choices) const {
  const std::size_t hash = std::hash<std::string>()(key + "#" + std::to_string(plan_.seed));
  return static_cast<int>((hash >> 7) % static_cast<std::size_t>(choices));
}

// Called with the mutex held. over_ is set first so that nothing later is counted or recorded, and
// a second crash cannot start.
void CrashSimulatingFileSystem::crash(const char* reason) {
  over_ = true;
  // Data first, through our own descriptors, wherever the names now are.
  for (auto& [inode, file] : files_) {
    if (file.fd < 0 || file.undo.empty()) continue;
    // 0: loses every unsynced write, 1: only its last, 2: none, 3: the
    // second half of its last
    int fate = 0;
    if (plan_.data == CrashPlan::Data::kLast) fate = 1;
    if (plan_.data == CrashPlan::Data::kTorn) fate = 3;
    if (plan_.data == CrashPlan::Data::kMixed) fate = chosen(file.path, 4);
    if (fate == 3) {
      // Only an append can be torn: a file of 100 bytes grown to 160 is cut to 130. When the last
      // entry is an overwrite or a truncation, the file is left as it is.
      const Undo& last = file.undo.back();
      struct stat st;
      if (last.oldBytes.empty() && last.offset == last.oldSize && ::fstat(file.fd, &st) == 0 &&
          st.st_size > last.oldSize) {
        const int64_t kept = last.oldSize + (static_cast<int64_t>(st.st_size) - last.oldSize) / 2;
        if (::ftruncate(file.fd, kept) != 0) std::perror(file.path.c_str());
      }
      continue;
    }
    std::size_t undone = fate == 0 ? file.undo.size() : fate == 1 ? 1 : 0;
    // Newest first, as each entry restores the state its own call found. Take 5 bytes appended to
    // a 10-byte file, then bytes 12 to 14 overwritten: going backwards ends at 10 bytes, while
    // going forwards would cut to 10 and then write at 12, growing the file again.
    for (std::size_t i = 0; i < undone; ++i) {
      const Undo& undo = file.undo[file.undo.size() - 1 - i];
      // The bytes a write overwrote, then the length before it.
      const bool put = undo.oldBytes.empty() ||
                       ::pwrite(file.fd, undo.oldBytes.data(), undo.oldBytes.size(),
                                undo.offset) == static_cast<ssize_t>(undo.oldBytes.size());
      if (!put || ::ftruncate(file.fd, undo.oldSize) != 0) std::perror(file.path.c_str());
    }
  }
  // Then the names each directory had at its last sync.
  for (const auto& [directory, durable] : changed_) {
    int fate = 0;  // 0: back to its last sync, 1: kept
    if (plan_.names == CrashPlan::Names::kKeep) fate = 1;
    if (plan_.names == CrashPlan::Names::kMixed) fate = chosen(directory, 2);
    if (fate != 0) continue;
    // Wrong names go before old ones return, because link fails on a name that exists. After a
    // rename of a over b, b holds a's inode: b is unlinked, then a and b are both linked again
    // from the stash.
    const Names now = currentNames(directory);
    for (const auto& [name, inode] : now) {
      auto kept = durable.find(name);
      if (kept == durable.end() || !(kept->second == inode)) ::unlink((directory + name).c_str());
    }
    for (const auto& [name, inode] : durable) {
      auto present = now.find(name);
      if (present != now.end() && present->second == inode) continue;
      auto link = stashed_.find(inode);
      if (link != stashed_.end()) ::link(link->second.c_str(), (directory + name).c_str());
    }
  }
  // The stash links go only now, after the names that needed them are back; rmdir works only on an
  // empty directory.
  for (const auto& [inode, link] : stashed_) ::unlink(link.c_str());
  stashed_.clear();
  ::rmdir(plan_.stash.c_str());
  if (!plan_.marker.empty()) {
    int fd = ::open(plan_.marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ssize_t ignored = ::write(fd, reason, std::strlen(reason));
      (void)ignored;
      ::close(fd);
    }
  }
  // _exit skips exit handlers and unflushed stdio buffers, as a real crash would. For the reason
  // "exit" the function returns and the program finishes ending.
  if (std::strcmp(reason, "call") == 0) ::_exit(kCrashExitCode);
}

void CrashSimulatingFileSystem::crashAtExit() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Does nothing after an earlier crash, so the undo entries are not applied twice.
  if (!over_) crash("exit");
}

// Decides once, on the first call, and gives the same answer afterwards; null when TAVIK_CRASH is
// unset or does not parse.
FileSystem* crashFileSystemFromEnvironment() {
  static FileSystem* chosen = [] () -> FileSystem* {
    const char* text = std::getenv("TAVIK_CRASH");
    CrashPlan plan;
    if (text == nullptr || !parseCrashPlan(text, &plan)) return nullptr;
    static CrashSimulatingFileSystem crashing(posixFileSystem(), plan);
    atExit = &crashing;
    // Registered after crashing is constructed: exit work runs in reverse order, so the handler
    // still finds the object alive.
    std::atexit(crashWhenTheProgramEnds);
    return &crashing;
  }();
  return chosen;
}

}  // namespace tavik
