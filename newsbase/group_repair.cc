#include "newsbase/group_repair.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

void settleInterruptedExpiry(const BaseGroup& group) {
  FileSystem& fs = FileSystem::current();
  int ignored = 0;
  if (fs.exists(group.filePath(".tdx"))) {
    for (const char* extension : {".tdx", ".itx", ".tmp"}) fs.remove(group.filePath(extension), &ignored);
    return;
  }
  // The new index is in place: the rest of the new files must follow it.
  if (fs.exists(group.filePath(".tmp"))) fs.rename(group.filePath(".tmp"), group.filePath(""), &ignored);
  if (fs.exists(group.filePath(".itx"))) {
    fs.rename(group.filePath(".itx"), group.filePath(".idx"), &ignored);
  }
}

void cutPartialLastLine(const std::string& path) {
  std::unique_ptr<File> file = File::open(path, "r+b");
  if (!file) return;
  const int64_t size = file->size();
  int64_t end = size;
  // A block at a time: a damaged index may hold megabytes without a line end.
  char block[4096];
  while (end > 0) {
    const int64_t from = std::max<int64_t>(0, end - static_cast<int64_t>(sizeof block));
    const std::size_t want = static_cast<std::size_t>(end - from);
    if (!file->seek(from) || file->read(block, want) != want) return;
    std::size_t kept = want;
    while (kept > 0 && block[kept - 1] != '\n') --kept;
    end = from + static_cast<int64_t>(kept);
    if (kept > 0) break;
  }
  if (end != size) file->truncate(end);
}

}  // namespace

std::string expiryMarkPath(const std::string& baseDir) { return baseDir + "expire.run"; }

bool expiryMarkPresent(const std::string& baseDir) {
  return FileSystem::current().exists(expiryMarkPath(baseDir));
}

bool setExpiryMark(const std::string& baseDir) {
  std::unique_ptr<File> mark = File::open(expiryMarkPath(baseDir), "wb");
  return mark && mark->sync() && mark->close();
}

void clearExpiryMark(const std::string& baseDir) {
  int ignored = 0;
  FileSystem::current().remove(expiryMarkPath(baseDir), &ignored);
}

bool bringGroupIntoStep(BaseGroup& group, bool snewsCompat, bool afterInterruptedExpiry) {
  if (afterInterruptedExpiry) settleInterruptedExpiry(group);
  if (snewsCompat) cutPartialLastLine(group.filePath(".idx"));

  std::unique_ptr<File> index = File::open(group.filePath(".cdx"), "r+b");
  if (!index) return false;
  constexpr int64_t kRecord = static_cast<int64_t>(IndexEntry::kBytes);
  const int64_t size = index->size();
  const int64_t records = size / kRecord;
  const int64_t counted = group.count();
  int64_t keep = records;
  bool changed = false;
  if (records > counted) {
    int64_t groupSize = 0;
    if (std::unique_ptr<File> data = File::open(group.filePath(""), "rb")) groupSize = data->size();
    keep = counted;
    index->seek(counted * kRecord);
    IndexEntry entry;
    while (keep < records && keep < INT16_MAX && entry.read(*index, nullptr) &&
           entry.offset >= 0 && entry.offset + static_cast<int64_t>(entry.length) <= groupSize) {
      ++keep;
    }
    if (keep > counted) {
      group.setHigh(group.high() + static_cast<uint32_t>(keep - counted));
      changed = true;
    }
  } else if (records < counted && afterInterruptedExpiry) {
    group.setLow(group.high() - static_cast<uint32_t>(records));
    changed = true;
  }
  if (keep * kRecord != size) index->truncate(keep * kRecord);
  return changed;
}

}  // namespace tavik
