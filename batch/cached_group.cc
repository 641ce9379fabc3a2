#include "batch/cached_group.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/fatal.h"
#include "newsbase/index_entry.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

enum class Flush { kToSystem, kStartWriteback, kToDisk };

// Names file in failure unless an earlier failure is named there.
void noteFailure(const File& file, WriteFailure* failure) {
  if (failure != nullptr && failure->path.empty()) {
    failure->path = file.path();
    failure->error = file.lastError();
  }
}

bool flushOne(const std::unique_ptr<File>& file, Flush how, WriteFailure* failure) {
  if (!file) return true;
  bool ok = how == Flush::kToDisk         ? file->sync()
            : how == Flush::kStartWriteback ? file->startSync()
                                            : file->flush();
  ok = ok && !file->error();
  if (!ok) noteFailure(*file, failure);
  return ok;
}

}  // namespace

CachedGroupList::CachedGroupList(const DirIniItem& baseDir, bool dryRun)
    : BaseGroupList(
          baseDir,
          [](const ActiveLine& fields, const std::string& newsbaseDir) {
            return static_cast<BaseGroup*>(new CachedGroup(fields, newsbaseDir));
          },
          dryRun) {}

CachedGroup* CachedGroupList::leastRecentlyUsed(CachedGroup* self) const {
  CachedGroup* candidate = self;
  for (int i = 0; i < groups().count(); ++i) {
    CachedGroup* group = at(i);
    if (group->hasOpenGroupFile() && group->lastUse < candidate->lastUse) candidate = group;
  }
  return candidate;
}

std::vector<const std::unique_ptr<File>*> CachedGroupList::openFileSlots() const {
  std::vector<const std::unique_ptr<File>*> slots;
  for (int i = 0; i < groups().count(); ++i) {
    CachedGroup* group = at(i);
    for (const std::unique_ptr<File>* file :
         {&group->groupFile, &group->indexFile, &group->snewsIndexFile}) {
      if (*file) slots.push_back(file);
    }
  }
  return slots;
}

bool CachedGroupList::startWriteback(WriteFailure* failure) {
  bool ok = true;
  const std::vector<const std::unique_ptr<File>*> slots = openFileSlots();
  // Everything handed over first, so that the writer thread has all of it
  // while each file is waited for in turn.
  for (Flush how : {Flush::kToSystem, Flush::kStartWriteback}) {
    for (const std::unique_ptr<File>* file : slots) ok = flushOne(*file, how, failure) && ok;
  }
  return ok;
}

bool CachedGroupList::commitInBackground(WriteFailure* failure,
                                         std::shared_ptr<WriteBehind::Commit>* made,
                                         std::string* committing) {
  if (made != nullptr) made->reset();
  const std::vector<const std::unique_ptr<File>*> slots = openFileSlots();
  if (slots.empty()) return true;
  File& first = **slots.front();
  // One commit of the file system covers every file only where they all
  // share it (closed ones lie in the same directory as the open ones).
  bool covers = made != nullptr && first.canSyncFileSystem();
  for (const std::unique_ptr<File>* file : slots) {
    covers = covers && (*file)->canSyncFileSystem() &&
             (*file)->fileSystemId() == first.fileSystemId();
  }
  if (!first.commitInBackground(covers ? made : nullptr)) {
    noteFailure(first, failure);
    return false;
  }
  if (committing != nullptr) *committing = first.path();
  return true;
}

bool CachedGroupList::closeAll(bool durable, WriteFailure* failure) {
  bool ok = true;
  if (durable) {
    // Every file on its way to the disk at once, then synced side by side:
    // the syncs wait for one another's writes instead of each for its own.
    ok = startWriteback(failure);
    std::vector<File*> files;
    for (const std::unique_ptr<File>* file : openFileSlots()) files.push_back(file->get());
    File* failed = nullptr;
    if (!File::syncAll(files, &failed)) {
      ok = false;
      noteFailure(*failed, failure);
    }
  }
  for (int i = 0; i < groups().count(); ++i) ok = at(i)->closeFiles(false, failure) && ok;
  return ok;
}

bool CachedGroupList::syncCreatedNames(WriteFailure* failure) {
  if (!created_ || groups().count() == 0) return true;
  const std::string directory = containingDirectory(at(0)->filePath(""));
  int error = 0;
  if (!FileSystem::current().syncDirectory(directory, &error)) {
    if (failure != nullptr && failure->path.empty()) *failure = {directory, error};
    return false;
  }
  created_ = false;
  return true;
}

bool CachedGroup::flushFiles(bool durable, WriteFailure* failure) {
  const Flush how = durable ? Flush::kToDisk : Flush::kToSystem;
  bool ok = flushOne(groupFile, how, failure);
  ok = flushOne(indexFile, how, failure) && ok;
  ok = flushOne(snewsIndexFile, how, failure) && ok;
  return ok;
}

bool CachedGroup::closeFiles(bool durable, WriteFailure* failure) {
  bool ok = flushFiles(durable, failure);
  groupFile.reset();
  indexFile.reset();
  snewsIndexFile.reset();
  return ok;
}

void CachedGroup::openFiles(CachedGroupList& list, bool snewsCompat) {
  lastUse = list.nextUse();
  auto openOne = [&](std::unique_ptr<File>& file, std::string_view extension) {
    if (!file && !FileSystem::current().exists(filePath(extension))) list.noteCreated();
    while (!file) {
      int error = 0;
      file = File::open(filePath(extension), "ab", &error);
      if (file) {
        // The system's writes then overlap the scanning of the next articles.
        // Nothing depends on the order of the groups' bytes among themselves:
        // the history line that commits an article goes out after all of
        // them.
        file->writeBehind(WriteBehind::Order::kOwnFile);
        return;
      }
      CachedGroup* victim = list.leastRecentlyUsed(this);
      if (victim == this) {
        fatal("Newsgroup file open error\n" + filePath(extension) + ": " + errorText(error));
      }
      // Articles already written must not be lost with the closed handles.
      WriteFailure failure;
      if (!victim->closeFiles(false, &failure)) {
        fatal("Disk error writing news\n" + failure.path + ": " + errorText(failure.error));
      }
    }
  };
  openOne(indexFile, ".cdx");
  if (snewsCompat) openOne(snewsIndexFile, ".idx");
  openOne(groupFile, "");
}

}  // namespace tavik
