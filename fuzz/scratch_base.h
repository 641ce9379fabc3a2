#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/settings.h"

namespace tavik::fuzz {

// A complete installation in the scratch directory, built once per process:
// tavik.ini with every required setting, BaseDir with its newsbase
// directory, NewsDir, mail and queue directories, and one Settings object
// read from it (TAVIK names the directory). The file system reports a fixed
// amount of free space, so a run does not depend on the machine's disk.
class ScratchBase {
 public:
  struct ScratchGroup {
    const char* name;
    const char* file;
  };
  // junk first, as every news base has it.
  static constexpr ScratchGroup kGroups[] = {
      {"junk", "junk"}, {"comp.a", "compa"}, {"comp.b", "compb"}, {"misc.test", "misctest"}};
  static constexpr uint64_t kFreeSpace = uint64_t{1} << 30;

  ScratchBase();
  ~ScratchBase();

  Settings& settings() { return *settings_; }
  const std::string& root() const { return root_; }
  std::string baseDir() const { return root_ + "spool/news/"; }
  std::string newsDir() const { return root_ + "spool/articles/"; }
  std::string newsbase(std::string_view file, std::string_view extension = {}) const {
    return baseDir() + "newsbase/" + std::string(file) + std::string(extension);
  }

  // Every group empty (low = high = 0) unless an active text is given, empty
  // group files and indexes, the history file as given, no batches, no
  // temporaries.
  void reset(std::string_view active = {}, std::string_view history = {});

  // The active text of kGroups with the given low and high for all of them.
  static std::string activeText(unsigned long low = 0, unsigned long high = 0);

 private:
  std::string root_;
  std::unique_ptr<Settings> settings_;
};

// The process's scratch installation, made on first use.
ScratchBase& scratchBase();
// Destroys it (with its Settings object), for an entry that builds Settings
// of its own; the next scratchBase() makes a fresh one.
void releaseScratchBase();

}  // namespace tavik::fuzz
