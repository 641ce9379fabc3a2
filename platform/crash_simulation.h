#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tavik {

// A test seam: a file system that keeps track of what is durable (the data
// a file's sync or a commit of its whole file system covered, the names a
// directory's sync covered) and, at a chosen call, throws away everything
// else, as a power loss would, and ends the program on the spot. The next
// program then runs on what is left. Programs pick it up from TAVIK_CRASH,
//   N:data:names:seed:writers:stash[:marker]
// N     the crash comes instead of the Nth call that changes a file or makes
//       one durable (an open that may create or truncate, a write, a
//       truncation, a sync, a rename, a removal, a directory's sync),
//       counted from 1; a program that ends before it loses the power right
//       after it ended;
// data  "all": every file loses what was written since its last sync;
//       "last": only its last write; "torn": the second half of its last
//       write, when that one appended (a write the disk took in part);
//       "mixed": each file one of these or nothing, chosen by seed;
// names "revert": every directory loses the names created, renamed or
//       removed since its last sync; "keep": none does; "mixed": chosen by
//       seed, directory by directory;
// writers "threads": files are written and synced from the program's
//       writer threads as on the system's files; "inline": by the program
//       itself, one call after another, in the same order every time;
// stash a directory on the same file system, where replaced and removed
//       files are linked so that their names can come back; emptied at the
//       crash;
// marker a file made at the crash, holding "call" or "exit".
// Directories themselves are never taken back, and reads are not calls.
struct CrashPlan {
  enum class Data { kAll, kLast, kTorn, kMixed };
  enum class Names { kRevert, kKeep, kMixed };
  long nth = 0;
  Data data = Data::kAll;
  Names names = Names::kRevert;
  uint32_t seed = 0;
  bool threads = true;
  std::string stash;
  std::string marker;
};

bool parseCrashPlan(std::string_view text, CrashPlan* plan);

// The exit code of a program the crash ended.
constexpr int kCrashExitCode = 99;

class CrashSimulatingFileSystem : public FileSystemWrapper {
 public:
  CrashSimulatingFileSystem(FileSystem& target, CrashPlan plan);

  std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                int* error) override;
  bool rename(const std::string& from, const std::string& to, int* error) override;
  bool remove(const std::string& path, int* error) override;
  bool makeDirectory(const std::string& path, int* error) override;
  bool removeDirectory(const std::string& path, int* error) override;
  bool syncDirectory(const std::string& directory, int* error) override;

  // The power loss after a program that ended before call N: what is not
  // durable goes, and later calls pass straight through.
  void crashAtExit();

  // For the files it opened; each takes the lock.
  struct Inode {
    uint64_t device = 0;
    uint64_t number = 0;
    bool operator<(const Inode& other) const {
      return device != other.device ? device < other.device : number < other.number;
    }
    bool operator==(const Inode& other) const {
      return device == other.device && number == other.number;
    }
  };
  std::mutex& lock() { return mutex_; }
  // A call that counts (what it is, on which path); the crash comes
  // instead of the Nth. Lock held. With TAVIK_CRASH_TRACE naming a file,
  // each is listed there with its number.
  void step(const char* what, const std::string& path);
  // Notes what a write of size bytes at offset (or at the end) overwrites.
  void noteWrite(const Inode& inode, int64_t offset, std::size_t size, bool atEnd);
  void noteTruncate(const Inode& inode, int64_t length);
  void noteSynced(const Inode& inode);
  void noteFileSystemSynced();
  bool over() const { return over_; }
  bool threads() const { return plan_.threads; }

 private:
  // What a write changed, to be put back.
  struct Undo {
    int64_t offset = 0;
    int64_t oldSize = 0;
    std::string oldBytes;  // the bytes from offset that were overwritten
  };
  struct Tracked {
    std::string path;  // where it was first opened, to choose its fate by
    int fd = -1;       // our own, for reading what is overwritten and putting it back
    std::vector<Undo> undo;  // since its last sync, oldest first
  };
  // A directory whose names changed since its last sync: the names it had
  // then.
  using Names = std::map<std::string, Inode>;

  Tracked& tracked(const Inode& inode, const std::string& path);
  // Before a name changes in path's directory: what it holds now, kept the
  // first time since its last sync.
  void noteNameChange(const std::string& path);
  Names currentNames(const std::string& directory) const;
  void stash(const Inode& inode, const std::string& path);
  // One of choices, chosen by key and the plan's seed.
  int chosen(const std::string& key, int choices) const;
  void crash(const char* reason);

  CrashPlan plan_;
  std::mutex mutex_;
  long calls_ = 0;
  bool over_ = false;
  std::map<Inode, Tracked> files_;
  std::map<std::string, Names> changed_;  // by directory, "/" at the end
  std::map<Inode, std::string> stashed_;
  long stashCount_ = 0;
  int trace_ = -1;
};

// The file system TAVIK_CRASH asks for, or nullptr when it is not set (or
// malformed). Built once per process.
FileSystem* crashFileSystemFromEnvironment();

}  // namespace tavik
