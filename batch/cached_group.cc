#include "batch/cached_group.h"

#include <algorithm>
#include <cerrno>

#include "common/fatal.h"
#include "newsbase/index_entry.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

bool flushOne(const std::unique_ptr<File>& file, bool durable, WriteFailure* failure) {
  if (!file) return true;
  bool ok = (durable ? file->sync() : file->flush()) && !file->error();
  if (!ok && failure != nullptr && failure->path.empty()) {
    failure->path = file->path();
    failure->error = file->lastError();
  }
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

bool CachedGroupList::flushAll(bool durable, WriteFailure* failure) {
  bool ok = true;
  for (int i = 0; i < groups().count(); ++i) ok = at(i)->flushFiles(durable, failure) && ok;
  return ok;
}

bool CachedGroupList::closeAll(bool durable, WriteFailure* failure) {
  bool ok = true;
  for (int i = 0; i < groups().count(); ++i) ok = at(i)->closeFiles(durable, failure) && ok;
  return ok;
}

bool CachedGroup::flushFiles(bool durable, WriteFailure* failure) {
  bool ok = flushOne(groupFile, durable, failure);
  ok = flushOne(indexFile, durable, failure) && ok;
  ok = flushOne(snewsIndexFile, durable, failure) && ok;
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
    while (!file) {
      int error = 0;
      file = File::open(filePath(extension), "ab", &error);
      if (file) return;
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
