#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "newsbase/active_file.h"
#include "platform/file.h"

namespace tavik {

class CachedGroupList;

// The file whose write failed, for the message.
struct WriteFailure {
  std::string path;
  int error = 0;
};

// A group the unbatcher writes to: its group file, native index and SNEWS
// index stay open for appending from its first article in the run until it
// is chosen for closing (least recently used first) or the run ends.
class CachedGroup : public BaseGroup {
 public:
  CachedGroup(const ActiveLine& fields, std::string newsbaseDir)
      : BaseGroup(fields, std::move(newsbaseDir)) {}

  // Opens whatever is not open yet (index, SNEWS index when snewsCompat,
  // group file). When the system has no file left, closes the least recently
  // used other group and tries again; with no other group to close stops
  // with "Newsgroup file open error".
  void openFiles(CachedGroupList& list, bool snewsCompat);

  // Flushes and, with durable, syncs every open file; then closes them. False
  // when any of them showed a write error.
  bool closeFiles(bool durable = false, WriteFailure* failure = nullptr);
  // Hands buffered bytes to the system (and to disk with durable); false on
  // any write error, which failure (when given) then names.
  bool flushFiles(bool durable, WriteFailure* failure = nullptr);
  bool hasOpenGroupFile() const { return groupFile != nullptr; }


  std::unique_ptr<File> groupFile;
  std::unique_ptr<File> indexFile;
  std::unique_ptr<File> snewsIndexFile;
  uint32_t lastUse = 0;
};

class CachedGroupList : public BaseGroupList {
 public:
  explicit CachedGroupList(const DirIniItem& baseDir, bool dryRun = false);

  CachedGroup* at(int index) const { return static_cast<CachedGroup*>(groups().at(index)); }
  CachedGroup* findGroup(std::string_view name) const {
    return static_cast<CachedGroup*>(find(name));
  }

  // The next use stamp; starts at 1.
  uint32_t nextUse() { return useCounter_++; }
  // The least recently used group other than self with an open group file,
  // or self when there is none.
  CachedGroup* leastRecentlyUsed(CachedGroup* self) const;

  bool closeAll(bool durable, WriteFailure* failure = nullptr);
  // A file openFiles had to create is on the disk, name and all, only once
  // its directory is synced: done here; false (failure named) when that
  // failed.
  bool syncCreatedNames(WriteFailure* failure = nullptr);
  void noteCreated() { created_ = true; }
  // Flushes every open file and lets the system start writing them to the
  // disk while filing goes on; false on a write error, which failure (when
  // given) then names.
  bool startWriteback(WriteFailure* failure = nullptr);
  // Asks for a commit of the file system holding the open files, done in
  // the background once what was handed over is written, so that the disk
  // persists a long run as it goes; false (failure named) when a flush
  // failed. With made given, *made tells when every byte handed over so far
  // is on the disk; it stays null when no commit can tell that (the files
  // on more than one file system, or no writer thread). *committing (when
  // given) names the file the commit was asked on, for a failure's message.
  bool commitInBackground(WriteFailure* failure = nullptr,
                          std::shared_ptr<WriteBehind::Commit>* made = nullptr,
                          std::string* committing = nullptr);

 private:
  // Every open group file, native and SNEWS index, group by group.
  std::vector<const std::unique_ptr<File>*> openFileSlots() const;

  uint32_t useCounter_ = 1;
  bool created_ = false;
};

}  // namespace tavik
