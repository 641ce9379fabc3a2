#include "expire/group_expiry.h"

#include <cstdio>
#include <string>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "expire/egroup.h"
#include "newsbase/index_entry.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kSnewsLineLimit = 1023;

// Copies the records from the first kept one to the end of the index, each
// offset reduced by base. Returns base, the offset of the first kept article.
long rewriteNativeIndex(const ExpireRun& run, EGroup& group) {
  const char* description = group.name().c_str();
  const std::string newName = group.filePath(".tdx");
  CheckedFile index;
  index.open(group.filePath(".cdx"), "rb", description);
  CheckedFile out;
  out.open(newName, "wb", description);

  const int64_t first = static_cast<int64_t>(group.cutoff - group.low() - 1) * IndexEntry::kBytes;
  IndexEntry entry;
  HashString hash;
  if (!index->seek(first) || !entry.read(*index, &hash)) fatal("Index corrupt");
  const long base = entry.offset;
  if (base < 0) fatal("Index corrupt - offset < 0");
  if (run.verbose) std::printf("%7ld ", base);

  long last = 0;
  do {
    long offset = static_cast<long>(entry.offset) - base;
    if (offset < last) fatal("Index corrupt - offset < last");
    last = offset;
    entry.offset = static_cast<int32_t>(offset);
    if (!entry.write(*out, hash) || out->error()) run.outOfSpace(newName);
  } while (entry.read(*index, &hash));
  if (index->error()) fatal("Index corrupt");
  run.finishTemporary(*out, newName);
  return base;
}

// Keeps the SNEWS index lines of the articles from cutoff on, with offsets
// reduced by base; the rest of each line stays as it was.
void rewriteSnewsIndex(const ExpireRun& run, EGroup& group, long base) {
  const char* description = group.name().c_str();
  const std::string newName = group.filePath(".itx");
  CheckedFile index;
  index.open(group.filePath(".idx"), "rb", description);
  CheckedFile out;
  out.open(newName, "wb", description);

  std::string piece;
  bool complete = true;
  long previous = 0;
  while (index->readLinePiece(piece, kSnewsLineLimit, &complete)) {
    long offset = 0;
    long number = 0;
    if (!parseSnewsOffsetAndNumber(piece, &offset, &number) || offset < previous) {
      fatal("SNEWS index corrupt");
    }
    previous = offset;
    bool keep = number >= static_cast<long>(group.cutoff);
    if (keep) {
      long moved = offset - base;
      if (moved < 0) {
        if (offset != 0) fatal("SNEWS index corrupt - offset < last");
        moved = 0;
      }
      out->write(rewriteSnewsLine(piece, moved));
    }
    // A line longer than the limit is carried over whole, line end included.
    while (!complete && index->readLinePiece(piece, kSnewsLineLimit, &complete)) {
      if (keep) out->write(piece);
    }
    if (out->error()) run.outOfSpace(newName);
  }
  run.finishTemporary(*out, newName);
}

void appendToArchive(const ExpireRun& run, File& groupFile, long base) {
  CheckedFile archive;
  archive.open(run.archiveName, "ab", "Archive file");
  if (!groupFile.seek(0)) fatal("News file too small");
  if (!archive->seek(0, SEEK_END)) fatal("Seek error on output file");
  int64_t copied = 0;
  if (!copyBytes(groupFile, *archive, base, &copied)) run.outOfSpace("archive");
  if (copied != base) fatal("News file too small");
  if (archive->error() || !archive->sync()) run.outOfSpace("archive");
  // A new archive's name must be on the disk before the text it took
  // leaves the group file.
  int error = 0;
  if (run.archiveNameUnsynced) {
    if (!FileSystem::current().syncDirectoryOf(run.archiveName, &error)) {
      fatal("Cannot sync directory " + containingDirectory(run.archiveName) + "\n" +
            errorText(error));
    }
    run.archiveNameUnsynced = false;
  }
}

void writeKeptText(const ExpireRun& run, EGroup& group, File& groupFile, long base) {
  const std::string newName = group.filePath(".tmp");
  CheckedFile out;
  out.open(newName, "wb", "Temporary file");
  // The system's writes of the kept text overlap the reading of the rest.
  out->writeBehind();
  if (!groupFile.seek(base) || groupFile.tell() != base || !copyBytes(groupFile, *out, -1) ||
      groupFile.error()) {
    if (out->error()) run.outOfSpace(newName);
    fatal("Seek error on input file\n" + groupFile.path() + ": " + errorText(groupFile.lastError()));
  }
  run.finishTemporary(*out, newName);
}

}  // namespace

GroupCounts expireGroup(ExpireRun& run, EGroup& group) {
  CheckedFile groupFile;
  groupFile.open(group.filePath(""), "rb", group.name().c_str());
  GroupCounts counts;
  int64_t size = groupFile->size();
  counts.bytesBefore = counts.bytesAfter = static_cast<long>(size < 0 ? 0 : size);
  counts.articlesBefore = counts.articlesAfter = group.count();

  if (run.verbose) {
    std::printf("%5ld %5ld-%5ld ", static_cast<long>(group.cutoff),
                static_cast<long>(group.low()) + 1, static_cast<long>(group.high()));
  }
  if (group.days < 0) {
    if (run.verbose) std::printf("%7s ", "");
    return counts;
  }
  if (group.cutoff == 0 || group.cutoff > group.high()) group.cutoff = group.high();
  if (group.low() + 1 >= group.cutoff) {
    if (run.verbose) std::printf("%7s ", "");
    return counts;
  }

  const bool snews = run.settings.snewsCompat.value() != 0;
  const long base = rewriteNativeIndex(run, group);
  // An index that points past the end of its group file cannot be applied.
  if (base > counts.bytesBefore) {
    fatal("Seek error on input file\n" + group.filePath("") + ": the index points past its end (" +
          std::to_string(base) + " of " + std::to_string(counts.bytesBefore) + " bytes)");
  }
  if (snews) rewriteSnewsIndex(run, group, base);
  if (run.update) {
    if (!run.archiveName.empty()) appendToArchive(run, *groupFile, base);
    writeKeptText(run, group, *groupFile, base);
  }
  // Kept open until renamed over: its last close, which frees its pages,
  // then runs in the background while the next group is expired.
  std::unique_ptr<File> replaced = groupFile.release();
  counts.bytesAfter -= base;
  counts.articlesAfter -= static_cast<long>(group.cutoff - group.low() - 1);

  const std::string path = group.filePath("");
  run.renameFiles(path, ".cdx", ".tdx");
  run.renameFiles(path, "", ".tmp");
  if (snews) run.renameFiles(path, ".idx", ".itx");
  replaced->closeInBackground();
  group.setLow(group.cutoff - 1);
  return counts;
}

}  // namespace tavik
