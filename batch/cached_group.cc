#include "batch/cached_group.h"

#include <algorithm>
#include <cerrno>

#include "common/fatal.h"
#include "newsbase/index_entry.h"

namespace tavik {
namespace {

bool flushOne(const std::unique_ptr<File>& file, bool durable) {
  if (!file) return true;
  bool ok = durable ? file->sync() : file->flush();
  return ok && !file->error();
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

bool CachedGroupList::flushAll(bool durable) {
  bool ok = true;
  for (int i = 0; i < groups().count(); ++i) ok = at(i)->flushFiles(durable) && ok;
  return ok;
}

bool CachedGroupList::closeAll(bool durable) {
  bool ok = true;
  for (int i = 0; i < groups().count(); ++i) ok = at(i)->closeFiles(durable) && ok;
  return ok;
}

bool CachedGroup::flushFiles(bool durable) {
  bool ok = flushOne(groupFile, durable);
  ok = flushOne(indexFile, durable) && ok;
  ok = flushOne(snewsIndexFile, durable) && ok;
  return ok;
}

bool CachedGroup::closeFiles(bool durable) {
  bool ok = flushFiles(durable);
  groupFile.reset();
  indexFile.reset();
  snewsIndexFile.reset();
  return ok;
}

void CachedGroup::openFiles(CachedGroupList& list, bool snewsCompat) {
  lastUse = list.nextUse();
  auto openOne = [&](std::unique_ptr<File>& file, std::string_view extension) {
    while (!file) {
      file = File::open(filePath(extension), "ab");
      if (file) return;
      CachedGroup* victim = list.leastRecentlyUsed(this);
      if (victim == this) fatal("Newsgroup file open error");
      // Articles already written must not be lost with the closed handles.
      if (!victim->closeFiles()) fatal("Disk error writing news");
    }
  };
  openOne(indexFile, ".cdx");
  if (snewsCompat) openOne(snewsIndexFile, ".idx");
  openOne(groupFile, "");
}

}  // namespace tavik
