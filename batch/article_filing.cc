// Filing one article of a batch into its groups (or junk), with its index
// records, SNEWS index lines and history line.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/unbatcher.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "newsbase/group_repair.h"
#include "newsbase/padded_number.h"
#include "newsbase/snews_index.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

// A run of separators counts as one: "a.b, c.d" yields "a.b" and "c.d" with no empty name between
// them.
constexpr const char* kGroupSeparators = " ,\t\r\n";

[[noreturn]] void writeFailed(const File& file) {
  fatal("Disk error writing news\n" + file.path() + ": " + errorText(file.lastError()));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The Message-ID value without the white space around it.
std::string_view trimmed(std::string_view value) {
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  return value;
}

// A blank or a control character inside an identifier would end it early
// in the history line, and what follows would be read as the article's
// time, groups and numbers.
bool malformedMessageId(std::string_view identifier) {
  // Eight bytes at a time look for one outside "!" to "~": every article
  // passes here, and nearly every identifier is plain ASCII.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  std::size_t at = 0;
  bool plain = true;
  for (; plain && at + 8 <= identifier.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, identifier.data() + at, sizeof word);
    // A byte below "!", or one from DEL up (a carry out of 0xFF only
    // starts at a byte that is flagged itself).
    plain = ((((word - kOnes * '!') & ~word) | (word + kOnes) | word) & kHighs) == 0;
  }
  for (; plain && at < identifier.size(); ++at) {
    const auto byte = static_cast<unsigned char>(identifier[at]);
    plain = byte > ' ' && byte < 0x7F;
  }
  if (plain) return false;
  for (char c : identifier) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F) return true;
  }
  // C1 controls, raw or in UTF-8, are what visibleText escapes beside those.
  return visibleText(identifier) != identifier;
}

}  // namespace

bool Unbatcher::fileArticle(File& batch, int64_t articleStart, int32_t count) {
  const std::string_view identifier =
      messageId_.found() ? trimmed(messageId_.value()) : std::string_view();
  if (malformedMessageId(identifier)) {
    std::fprintf(stderr, "Article with malformed Message-ID in %s - not filed\n",
                 visibleText(batchPath_).c_str());
    batch.seek(extent_.end);
    return true;
  }
  const bool checkDuplicates = !noDuplicateCheck_.given();
  if (checkDuplicates && historySet_.contains(identifier)) {
    std::printf("Duplicate article %s\n", visibleText(identifier).c_str());
    writeArticleToGroup(nullptr, batch, articleStart, count, false);
    return true;
  }
  const uint64_t length =
      static_cast<uint64_t>(extent_.end - articleStart) + addedLineEnd_.size();
  if (length > IndexEntry::kMaxLength) {
    // The index keeps 24 bits of a length; a wrapped one would point into
    // the middle of the next article.
    std::fprintf(stderr, "Article %s too large (%lu bytes) in %s - not filed\n",
                 visibleText(identifier).c_str(), static_cast<unsigned long>(length),
                 visibleText(batchPath_).c_str());
    batch.seek(extent_.end);
    return true;
  }

  std::string_view names = newsgroups_.found() ? newsgroups_.value() : std::string_view();
  names = names.substr(0, 511);

  const std::size_t historyMark = pendingHistory_.size();
  pendingHistory_ += identifier;
  pendingHistory_ += ' ';
  appendPadded(pendingHistory_, now_, 0);
  pendingHistory_ += ' ';

  std::vector<Written>& written = written_;
  written.clear();
  int32_t result = count;
  bool attempted = false;
  bool failed = false;
  std::size_t at = 0;
  // A group file holds nothing past 2 GB, where the index's signed 32-bit
  // offsets end: the article goes to its other groups, or to junk.
  const int64_t separator = snewsCompat() ? 9 : 6;
  auto full = [&](CachedGroup* group) {
    if (noPosting_.given()) return false;
    group->openFiles(*groups_, snewsCompat());
    return group->groupFile->tell() + static_cast<int64_t>(length) + separator > INT32_MAX;
  };
  auto fileInto = [&](CachedGroup* group, bool extra) {
    const int64_t before =
        noPosting_.given() ? 0 : (group->openFiles(*groups_, snewsCompat()), group->groupFile->tell());
    result = writeArticleToGroup(group, batch, articleStart, result, extra);
    failed = result < 0;
    if (!failed) written.push_back({group, before});
  };
  while (!failed) {
    at = names.find_first_not_of(kGroupSeparators, at);
    if (at == std::string::npos) break;
    std::size_t end = names.find_first_of(kGroupSeparators, at);
    std::string_view name = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end;
    CachedGroup* group = groups_->findGroup(name);
    if (group == nullptr) continue;
    // A group named twice gets one copy.
    if (checkDuplicates && std::any_of(written.begin(), written.end(),
                                       [group](const Written& w) { return w.group == group; })) {
      continue;
    }
    if (full(group)) {
      std::printf("Group %s is full (2 GB): article %s not filed there - run tavexpir\n",
                  visibleText(group->name()).c_str(), visibleText(identifier).c_str());
      if (end == std::string::npos) break;
      continue;
    }
    fileInto(group, attempted);
    attempted = true;
    if (end == std::string::npos) break;
  }
  // An article that ran out of room in its first group is not sent to junk.
  if (!attempted) {
    if (full(junk_)) {
      // Kept whole for a later run: no history line, the batch set aside.
      std::printf("Group junk is full (2 GB): article %s not filed - batch kept\n",
                  visibleText(identifier).c_str());
      pendingHistory_.resize(historyMark);
      batchSetAside_ = true;
      return true;
    }
    fileInto(junk_, false);
  }

  pendingHistory_ += "\n";
  if (failed) {
    pendingHistory_.resize(historyMark);
    if (!noPosting_.given()) {
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        WriteFailure failure;
        if (!it->group->closeFiles(false, &failure)) {
          fatal("Disk error writing news\n" + failure.path + ": " + errorText(failure.error));
        }
        it->group->setHigh(it->group->high() - 1);
        cutGroupBack(*it->group, it->groupFileSize, snewsCompat());
      }
    }
    return false;
  }
  // A second copy later in this run is a duplicate as well. Lines that do
  // not begin with "<" take no part, as when the history is read.
  if (checkDuplicates && !identifier.empty() && identifier[0] == '<') historySet_.add(identifier);
  return true;
}

// Appends the article to one group and adds that group to the pending history text. Without
// posting the files and the high number stay untouched, but the history text is still built.
// Returns -1 when space is short; otherwise the extent for a first copy, or the count unchanged
// for an extra one.
int32_t Unbatcher::writeArticleToGroup(CachedGroup* group, File& batch, int64_t articleStart,
                                       int32_t count, bool isExtraCopy) {
  const bool posting = group != nullptr && !noPosting_.given();
  IndexEntry& entry = scanner_.entry;
  File* out = nullSink_.get();
  if (posting) {
    group->openFiles(*groups_, snewsCompat());
    out = group->groupFile.get();
    int64_t offset = out->tell();
    // The index entry holds the offset as a signed 32-bit number, so an article cannot start
    // beyond INT32_MAX.
    if (offset < 0 || offset > INT32_MAX) {
      fatal(group->name() + " - entry.offset() = " + std::to_string(static_cast<int32_t>(offset)));
    }
    entry.offset = static_cast<int32_t>(offset);
  }

  const int64_t extent = extent_.end - articleStart;
  if (count > 0 && group != nullptr) {
    // Checked before any byte of this copy is written, so the caller has only the earlier groups
    // to undo.
    if (!noSpaceCheck_.given() && !enoughSpace(2 * static_cast<uint64_t>(count))) {
      std::printf("Out of disk space\n");
      return -1;
    }
  }
  if (posting) {
    writtenSinceQuery_ += static_cast<uint64_t>(extent);
    batch.seek(articleStart);
    out->writeFrom(batch, extent);
    // An article broken off in mid-line still ends with a line end, so its
    // separator stays a line of its own.
    out->write(addedLineEnd_);
  }
  batch.seek(extent_.end);
  if (!isExtraCopy) count = static_cast<int32_t>(extent);

  if (group == nullptr) return count;
  if (group->count() < 0) fatal(group->name() + " - count < 0");

  if (!noPosting_.given()) {
    // Measured before the separator is written, so the indexed length covers the article and its
    // added line end but not the separator.
    int64_t length = out->tell() - entry.offset;
    entry.length = static_cast<uint32_t>(length) & IndexEntry::kMaxLength;
    if (entry.length < 10) {
      fatal(group->name() + " - entry.length() = " + std::to_string(entry.length));
    }
    entry.write(*group->indexFile, scanner_.subjectHash);
    // Raised before the SNEWS line and the history text, which both read the new article's number
    // from high().
    group->setHigh(group->high() + 1);
    if (snewsCompat()) {
      out->write("@@@@END\r\n");
      std::string_view subject = subjectLine_.found() ? subjectLine_.value() : std::string_view();
      snewsLine_.clear();
      appendSnewsIndexLine(snewsLine_, entry.offset, group->high(), now_, subject);
      if (!group->snewsIndexFile->write(snewsLine_) ||
          group->snewsIndexFile->error()) {
        fatal("Disk error writing SNEWS index\n" + group->snewsIndexFile->path() + ": " +
              errorText(group->snewsIndexFile->lastError()));
      }
    } else {
      out->write("\x01\x01\x01\x01\r\n");
    }
  }

  pendingHistory_ += group->name();
  pendingHistory_ += ' ';
  appendPadded(pendingHistory_, group->high(), 8);
  pendingHistory_ += "  ";
  if (verbose_.given()) {
    std::printf("%s -> %s\n", visibleText(messageId_.found() ? messageId_.value() : "").c_str(),
                visibleText(group->name()).c_str());
  }
  if (!noPosting_.given()) {
    // One look at the error state covers the article, its separator and the index record, whose
    // writes are not tested singly above.
    if (out->error()) writeFailed(*out);
    if (group->indexFile->error()) writeFailed(*group->indexFile);
  }
  return count;
}

}  // namespace tavik
