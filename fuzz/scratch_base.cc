/*
 * Builds the on-disk installation that fuzz entries run against and rewinds it between inputs. The
 * constructor lays out the directories and tavik.ini, points the environment at them and only then
 * creates Settings. reset() wipes what the last input left and writes a fresh starting state, so
 * entries call it before they place their own files. One instance is shared through scratchBase()
 * until releaseScratchBase() deletes it.
 */
#include "fuzz/scratch_base.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

namespace tavik::fuzz {
namespace {

class FixedFreeSpace : public FileSystemWrapper {
 public:
  FixedFreeSpace() : FileSystemWrapper(posixFileSystem()) {}
  std::optional<uint64_t> freeSpace(const std::string&) override { return ScratchBase::kFreeSpace; }
};

void removeEveryFile(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Subdirectories stay, so emptying BaseDir leaves newsbase/ alone; reset() empties that one by
    // itself.
    if (entry->d_type != DT_DIR) removeFile(directory + name);
  }
  closedir(dir);
}

// Never destroyed at exit: the item registry may already be gone by then.
ScratchBase* current = nullptr;

}  // namespace

ScratchBase::ScratchBase() : root_(scratchRoot() + "base/") {
  static FixedFreeSpace fileSystem;
  FileSystem::setCurrent(&fileSystem);
  for (const char* dir : {"spool/news/newsbase", "spool/articles", "spool/mail", "spool/mqueue"}) {
    makeDirectory(root_ + dir);
  }
  writeWholeFile(root_ + "tavik.ini",
                 "# fuzz installation\r\n"
                 "UserID = fuzzer\r\n"
                 "Organisation = Fuzzing\r\n"
                 "Signature = .signature\r\n"
                 "Domain = example.org\r\n"
                 "NodeName = fuzznode\r\n"
                 "Editor = true\r\n"
                 "BaseDir = " + baseDir() + "\r\n"
                 "SnewsCompat = 1\r\n");
  // Both variables must be settled before Settings is constructed, since it finds tavik.ini
  // through TAVIK.
  setenv("TAVIK", root_.c_str(), 1);
  unsetenv("SNEWS");
  settings_ = std::make_unique<Settings>();
  settings_->setSaveAtExit(false);
  if (settings_->validate(stderr)) broken("scratch tavik.ini is incomplete");
  reset();
}

ScratchBase::~ScratchBase() {
  settings_.reset();
  FileSystem::setCurrent(nullptr);
}

std::string ScratchBase::activeText(unsigned long low, unsigned long high) {
  std::string text;
  char numbers[64];
  // A low of 0 and a high of 40 give "comp.a compa 00000000 00000040 y". fuzzReaderIndex searches
  // for such a line by its exact text, so the zero padding and the CR LF must stay.
  std::snprintf(numbers, sizeof numbers, " %08lu %08lu y\r\n", low, high);
  for (const ScratchGroup& group : kGroups) {
    text += std::string(group.name) + " " + group.file + numbers;
  }
  return text;
}

void ScratchBase::reset(std::string_view active, std::string_view history) {
  removeEveryFile(newsDir());
  removeEveryFile(baseDir() + "newsbase/");
  removeEveryFile(baseDir());
  removeFile(root_ + "history.tmp");
  for (const ScratchGroup& group : kGroups) {
    writeWholeFile(newsbase(group.file), "");
    writeWholeFile(newsbase(group.file, ".cdx"), "");
    writeWholeFile(newsbase(group.file, ".idx"), "");
  }
  // The temporary string from activeText() lives to the end of this statement, so the view of it
  // holds through the write.
  writeWholeFile(baseDir() + "active", active.empty() ? std::string_view(activeText()) : active);
  writeWholeFile(baseDir() + "history.snw", history);
}

ScratchBase& scratchBase() {
  if (current == nullptr) current = new ScratchBase();
  return *current;
}

void releaseScratchBase() {
  delete current;
  current = nullptr;
}

}  // namespace tavik::fuzz
