// Filing one article of a batch into its groups (or junk), with its index
// records, SNEWS index lines and history line.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/unbatcher.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "newsbase/snews_index.h"

namespace tavik {
namespace {

constexpr std::size_t kBatchLineLimit = 511;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr const char* kModeNames[] = {"", "Rawchar", "Character", "Line"};
constexpr const char* kGroupSeparators = " ,\t\r\n";

std::size_t countCarriageReturns(const char* bytes, std::size_t size) {
  std::size_t found = 0;
  const char* end = bytes + size;
  for (const char* at = bytes;
       (at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at))));
       ++at) {
    ++found;
  }
  return found;
}

// Copies count bytes. With crUncounted, carriage returns do not count: a
// batch converted to CR LF keeps lengths that count line feeds only. Every
// byte counts at most once, so reading count bytes never overshoots.
void copyCounted(File& from, File& to, int64_t count, bool crUncounted) {
  char buffer[kCopyChunk];
  while (count > 0) {
    std::size_t want = count < static_cast<int64_t>(sizeof buffer) ? static_cast<std::size_t>(count)
                                                                   : sizeof buffer;
    std::size_t got = from.read(buffer, want);
    if (got == 0) return;
    to.write(buffer, got);
    count -= static_cast<int64_t>(crUncounted ? got - countCarriageReturns(buffer, got) : got);
  }
}

void copyLines(File& from, File& to, long lines) {
  std::string piece;
  bool complete = true;
  while (lines > 0 && from.readLinePiece(piece, kCopyChunk, &complete)) {
    to.write(piece);
    if (complete) --lines;
  }
}

bool startsWithLineEnd(const std::string& line) {
  return !line.empty() && (line[0] == '\r' || line[0] == '\n');
}

}  // namespace

bool Unbatcher::fileArticle(File& batch, int64_t articleStart, int32_t count) {
  const std::string identifier = messageId_.found() ? messageId_.value() : std::string();
  if (!noDuplicateCheck_.given() && historySet_.contains(identifier)) {
    std::printf("Duplicate article %s\n", visibleText(identifier).c_str());
    writeArticleToGroup(nullptr, batch, articleStart, count, false);
    return true;
  }

  std::string names = newsgroups_.found() ? newsgroups_.value() : std::string();
  names.resize(std::min<std::size_t>(names.size(), 511));

  const std::size_t historyMark = pendingHistory_.size();
  pendingHistory_ += identifier + " " + std::to_string(now_) + " ";

  int32_t result = count;
  bool attempted = false;
  bool failed = false;
  std::size_t at = 0;
  while (!failed) {
    at = names.find_first_not_of(kGroupSeparators, at);
    if (at == std::string::npos) break;
    std::size_t end = names.find_first_of(kGroupSeparators, at);
    std::string name = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end;
    CachedGroup* group = groups_->findGroup(name);
    if (group == nullptr) continue;
    result = writeArticleToGroup(group, batch, articleStart, result, attempted);
    attempted = true;
    failed = result < 0;
    if (end == std::string::npos) break;
  }
  // An article that ran out of room in its first group is not sent to junk.
  if (!attempted) failed = writeArticleToGroup(junk_, batch, articleStart, result, false) < 0;

  pendingHistory_ += "\n";
  if (failed) {
    pendingHistory_.resize(historyMark);
    return false;
  }
  return true;
}

int32_t Unbatcher::writeArticleToGroup(CachedGroup* group, File& batch, int64_t articleStart,
                                       int32_t count, bool isExtraCopy) {
  const bool posting = group != nullptr && !noPosting_.given();
  IndexEntry& entry = scanner_.entry;
  File* out = nullSink_.get();
  if (posting) {
    group->openFiles(*groups_, settings_.snewsCompat.value() != 0);
    out = group->groupFile.get();
    int64_t offset = out->tell();
    if (offset < 0 || offset > INT32_MAX) {
      fatal(group->name() + " - entry.offset() = " + std::to_string(static_cast<int32_t>(offset)));
    }
    entry.offset = static_cast<int32_t>(offset);
  }

  batch.seek(articleStart);
  CopyMode mode = kHeaderOnly;
  if (count > 0) {
    if (!noSpaceCheck_.given() && !enoughSpace(2 * static_cast<uint64_t>(count))) {
      std::printf("Out of disk space\n");
      return -1;
    }
    writtenSinceQuery_ += static_cast<uint64_t>(count);
    mode = isExtraCopy ? kRawChar : kCharacter;
    copyCounted(batch, *out, count, mode == kCharacter);
  } else {
    long lineCount = 0;
    bool useLines = lines_.found() && std::sscanf(lines_.value().c_str(), "%ld", &lineCount) == 1 &&
                    lineCount > 0;
    copyCounted(batch, *out, headerEnd_ - articleStart, false);
    if (useLines) {
      mode = kLine;
      copyLines(batch, *out, lineCount);
    }
  }

  if (!isExtraCopy) {
    std::string line;
    std::string rest;
    bool complete = true;
    int64_t mark = batch.tell();
    for (;;) {
      mark = batch.tell();
      if (!batch.readLinePiece(line, kBatchLineLimit, &complete)) break;
      if (rnews_.compare(line)) break;
      if (mode != kHeaderOnly && !startsWithLineEnd(line)) {
        std::fprintf(stderr, "%s count wrong in article %s in %s\n", kModeNames[mode],
                     visibleText(messageId_.found() ? messageId_.value() : "").c_str(),
                     visibleText(newsgroups_.found() ? newsgroups_.value() : "").c_str());
        mode = kHeaderOnly;
      }
      out->write(line);
      while (!complete && batch.readLinePiece(rest, kCopyChunk, &complete)) out->write(rest);
    }
    batch.seek(mark);
    count = static_cast<int32_t>(mark - articleStart);
  }

  if (group == nullptr) return count;
  if (group->count() < 0) fatal(group->name() + " - count < 0");

  if (!noPosting_.given()) {
    int64_t length = out->tell() - entry.offset;
    entry.length = static_cast<uint32_t>(length) & IndexEntry::kMaxLength;
    if (entry.length < 10) {
      fatal(group->name() + " - entry.length() = " + std::to_string(entry.length));
    }
    entry.write(*group->indexFile, scanner_.subjectHash);
    group->setHigh(group->high() + 1);
    if (settings_.snewsCompat.value() != 0) {
      out->write("@@@@END\r\n");
      std::string subject = subjectLine_.found() ? subjectLine_.value() : std::string();
      if (!group->snewsIndexFile->write(
              snewsIndexLine(entry.offset, group->high(), now_, subject)) ||
          group->snewsIndexFile->error()) {
        fatal("Disk error writing SNEWS index");
      }
    } else {
      out->write("\x01\x01\x01\x01\r\n");
    }
  }

  char number[16];
  std::snprintf(number, sizeof number, " %08lu  ", static_cast<unsigned long>(group->high()));
  pendingHistory_ += group->name() + number;
  if (verbose_.given()) {
    std::printf("%s -> %s\n", visibleText(messageId_.found() ? messageId_.value() : "").c_str(),
                visibleText(group->name()).c_str());
  }
  if (!noPosting_.given() &&
      (out->error() || group->indexFile->error())) {
    fatal("Disk error writing news");
  }
  return count;
}

}  // namespace tavik
