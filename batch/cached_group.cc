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

CachedGroupList::CachedGroupList(const DirIniItem& baseDir)
    : BaseGroupList(baseDir, [](const ActiveLine& fields, const std::string& newsbaseDir) {
        return static_cast<BaseGroup*>(new CachedGroup(fields, newsbaseDir));
      }) {}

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

int CachedGroup::bringIntoStep(bool snewsCompat) {
  int adopted = 0;
  if (std::unique_ptr<File> index = File::open(filePath(".cdx"), "r+b")) {
    const int64_t size = index->size();
    const int64_t records = size / static_cast<int64_t>(IndexEntry::kBytes);
    const int64_t counted = count();
    int64_t keep = records;
    if (records > counted) {
      int64_t groupSize = 0;
      if (std::unique_ptr<File> group = File::open(filePath(""), "rb")) groupSize = group->size();
      keep = counted;
      index->seek(counted * static_cast<int64_t>(IndexEntry::kBytes));
      IndexEntry entry;
      while (keep < records && keep - counted < INT16_MAX - counted && entry.read(*index, nullptr) &&
             entry.offset >= 0 && entry.offset + static_cast<int64_t>(entry.length) <= groupSize) {
        ++keep;
      }
      adopted = static_cast<int>(keep - counted);
      setHigh(high() + static_cast<uint32_t>(adopted));
    }
    if (keep * static_cast<int64_t>(IndexEntry::kBytes) != size) {
      index->truncate(keep * static_cast<int64_t>(IndexEntry::kBytes));
    }
  }
  if (snewsCompat) {
    if (std::unique_ptr<File> snews = File::open(filePath(".idx"), "r+b")) {
      int64_t size = snews->size();
      int64_t end = size;
      // Walk back to the end of the last complete line, a block at a time: a
      // damaged index may hold megabytes without a line end.
      char block[4096];
      while (end > 0) {
        const int64_t from = std::max<int64_t>(0, end - static_cast<int64_t>(sizeof block));
        const std::size_t want = static_cast<std::size_t>(end - from);
        if (!snews->seek(from) || snews->read(block, want) != want) break;
        std::size_t kept = want;
        while (kept > 0 && block[kept - 1] != '\n') --kept;
        end = from + static_cast<int64_t>(kept);
        if (kept > 0) break;
      }
      if (end != size) snews->truncate(end);
    }
  }
  return adopted;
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
