#include "expire/group_expiry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/little_endian.h"
#include "expire/egroup.h"
#include "newsbase/index_entry.h"
#include "newsbase/padded_number.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

constexpr std::size_t kSnewsLineLimit = 1023;
// Records read and written at a time: one buffer of the file layer.
constexpr std::size_t kRecordsAtOnce = File::kBufferSize / IndexEntry::kBytes;

// Copies the records from the first kept one to the end of the index, each
// offset reduced by base. Only the offset of a record changes, so records
// go through in blocks with that field patched in place. Made in two steps,
// as KeptText below: write() may run on a thread of its own and reports
// nothing; finish() tells of a failure and syncs.
class NativeIndexRewrite {
 public:
  // description as CheckedFile takes it: nullptr opens without a word.
  NativeIndexRewrite(EGroup& group, File& index, long base, const char* description)
      : newName_(group.filePath(".tdx")), index_(index), base_(base) {
    out_.open(newName_, "wb", description);
  }
  bool opened() const { return out_.isOpen(); }
  bool canRunAside() { return out_->writeBehind(WriteBehind::Order::kOwnFile); }
  bool written() const { return outcome_ == kWritten; }
  void write() {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kRecordsAtOnce * IndexEntry::kBytes]);
    long last = 0;
    for (;;) {
      const std::size_t got = index_.read(block.get(), kRecordsAtOnce * IndexEntry::kBytes);
      // A piece of a record at the end is no record.
      const std::size_t records = got / IndexEntry::kBytes;
      for (std::size_t i = 0; i < records; ++i) {
        uint8_t* record = block.get() + i * IndexEntry::kBytes;
        long offset = static_cast<long>(static_cast<int32_t>(decodeFixed32(record))) - base_;
        if (offset < last) {
          outcome_ = kBelowLast;
          return;
        }
        last = offset;
        putFixed32(record, static_cast<uint32_t>(static_cast<int32_t>(offset)));
      }
      if (records > 0 && (!out_->write(block.get(), records * IndexEntry::kBytes) || out_->error())) {
        outcome_ = kNoSpace;
        return;
      }
      if (got < kRecordsAtOnce * IndexEntry::kBytes) break;
    }
    outcome_ = index_.error() ? kCorrupt : kWritten;
    // The disk may start on it while the rest is written.
    if (outcome_ == kWritten) out_->startSync();
  }
  void finish(const ExpireRun& run) {
    if (outcome_ == kBelowLast) fatal("Index corrupt - offset < last");
    if (outcome_ == kCorrupt) fatal("Index corrupt");
    if (outcome_ == kNoSpace) run.outOfSpace(newName_);
    run.finishTemporary(*out_, newName_);
  }

 private:
  enum Outcome { kWritten, kBelowLast, kCorrupt, kNoSpace };
  const std::string newName_;
  File& index_;
  const long base_;
  CheckedFile out_;
  Outcome outcome_ = kWritten;
};

// The line as rewritten: "%08ld " with the new offset, then the line from
// its tenth character on (number, time, subject and line end unchanged).
void appendMovedLine(std::string& out, std::string_view line, long moved) {
  appendPadded(out, moved, 8);
  out.push_back(' ');
  if (line.size() > 9) out.append(line.substr(9));
}

// Keeps the SNEWS index lines of the articles from cutoff on, with offsets
// reduced by base; the rest of each line stays as it was. A line that lies
// whole in the read buffer is taken where it lies; a longer one, or the
// last without a line end, is read in pieces. Made in two steps, as
// NativeIndexRewrite: write() may run on a thread of its own and reports
// nothing; finish() tells of a failure and syncs.
class SnewsIndexRewrite {
 public:
  SnewsIndexRewrite(EGroup& group, uint32_t cutoff, long base, const char* description)
      : newName_(group.filePath(".itx")), cutoff_(cutoff), base_(base) {
    if (index_.open(group.filePath(".idx"), "rb", description)) {
      out_.open(newName_, "wb", description);
    }
  }
  bool opened() const { return out_.isOpen(); }
  bool canRunAside() { return out_->writeBehind(WriteBehind::Order::kOwnFile); }
  bool written() const { return outcome_ == kWritten; }
  void write() {
    std::string kept;
    kept.reserve(File::kBufferSize + 2 * kSnewsLineLimit);
    std::string piece;
    auto flushKept = [&] {
      if (outcome_ == kWritten && (!out_->write(kept) || out_->error())) outcome_ = kNoSpace;
      kept.clear();
      return outcome_ == kWritten;
    };
    for (;;) {
      std::string_view ahead = index_->peek(kSnewsLineLimit + 1);
      const std::size_t span = std::min(ahead.size(), kSnewsLineLimit + 1);
      const void* newline = ahead.empty() ? nullptr : std::memchr(ahead.data(), '\n', span);
      if (newline != nullptr) {
        const std::size_t length =
            static_cast<std::size_t>(static_cast<const char*>(newline) - ahead.data()) + 1;
        std::string_view line = ahead.substr(0, length);
        long moved = 0;
        const Line verdict = decide(line, &moved);
        if (verdict == kBroken) return;
        if (verdict == kKeep) appendMovedLine(kept, line, moved);
        index_->skip(length);
        if (kept.size() >= File::kBufferSize && !flushKept()) return;
        continue;
      }
      bool complete = true;
      if (!index_->readLinePiece(piece, kSnewsLineLimit, &complete)) break;
      long moved = 0;
      const Line verdict = decide(piece, &moved);
      if (verdict == kBroken) return;
      if (verdict == kKeep) appendMovedLine(kept, piece, moved);
      // A line longer than the limit is carried over whole, line end included.
      while (!complete && index_->readLinePiece(piece, kSnewsLineLimit, &complete)) {
        if (verdict == kKeep) {
          kept.append(piece);
          if (kept.size() >= File::kBufferSize && !flushKept()) return;
        }
      }
      if (!flushKept()) return;
    }
    if (flushKept()) out_->startSync();
  }
  // The old index, kept open for the caller to close once renamed over.
  std::unique_ptr<File> finish(const ExpireRun& run) {
    if (outcome_ == kCorrupt) fatal("SNEWS index corrupt");
    if (outcome_ == kBelowLast) fatal("SNEWS index corrupt - offset < last");
    if (outcome_ == kNoSpace) run.outOfSpace(newName_);
    run.finishTemporary(*out_, newName_);
    return index_.release();
  }

 private:
  enum Outcome { kWritten, kCorrupt, kBelowLast, kNoSpace };
  enum Line { kKeep, kDrop, kBroken };
  // Reads the leading numbers of a line and decides it.
  Line decide(std::string_view line, long* moved) {
    long offset = 0;
    long number = 0;
    if (!parseSnewsOffsetAndNumber(line, &offset, &number) || offset < previous_) {
      outcome_ = kCorrupt;
      return kBroken;
    }
    previous_ = offset;
    if (number < static_cast<long>(cutoff_)) return kDrop;
    *moved = offset - base_;
    if (*moved < 0) {
      if (offset != 0) {
        outcome_ = kBelowLast;
        return kBroken;
      }
      *moved = 0;
    }
    return kKeep;
  }

  const std::string newName_;
  const uint32_t cutoff_;
  const long base_;
  CheckedFile index_;
  CheckedFile out_;
  long previous_ = 0;
  Outcome outcome_ = kWritten;
};

std::unique_ptr<File> rewriteSnews(const ExpireRun& run, EGroup& group, long base) {
  SnewsIndexRewrite rewrite(group, group.cutoff, base, group.name().c_str());
  rewrite.write();
  return rewrite.finish(run);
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

// The group file from base on, copied into ".tmp". Made in two steps so
// that the copy may run on a thread of its own while the indexes are
// rewritten: copy() touches only the two files and reports nothing;
// finish() (on the program's thread) tells of a failure and syncs.
class KeptText {
 public:
  KeptText(EGroup& group, File& groupFile, long base, const char* description)
      : newName_(group.filePath(".tmp")), groupFile_(groupFile), base_(base) {
    out_.open(newName_, "wb", description);
  }
  bool opened() const { return out_.isOpen(); }
  bool written() const { return copied_; }
  // Whether copy() may run beside the program's thread: where the file
  // layer may use these files from another thread.
  bool canRunAside() { return out_->writeBehind(); }
  void copy() {
    copied_ = groupFile_.seek(base_) && groupFile_.tell() == base_ &&
              copyBytes(groupFile_, *out_, -1) && !groupFile_.error();
    // The disk may start on the text while the indexes are finished.
    if (copied_) out_->startSync();
  }
  void finish(const ExpireRun& run) {
    if (!copied_) {
      if (out_->error()) run.outOfSpace(newName_);
      fatal("Seek error on input file\n" + groupFile_.path() + ": " +
            errorText(groupFile_.lastError()));
    }
    run.finishTemporary(*out_, newName_);
  }

 private:
  const std::string newName_;
  File& groupFile_;
  const long base_;
  CheckedFile out_;
  bool copied_ = false;
};

}  // namespace

// One group's rewrite: its files opened, the first kept article found, the
// new files written beside the old ones. Its turn comes in expireGroup,
// which puts them in place; expireGroupAhead makes one before that turn.
class GroupExpiry {
 public:
  GroupExpiry(EGroup& group, uint32_t cutoff) : group_(group), cutoff_(cutoff) {}

  uint32_t cutoff() const { return cutoff_; }
  long base() const { return base_; }
  int64_t groupSize() const { return groupSize_; }

  // Opens the group file; quiet: a failure is false and nothing is said.
  bool openGroupFile(bool quiet) {
    if (!groupFile_.open(group_.filePath(""), "rb", quiet ? nullptr : group_.name().c_str())) {
      return false;
    }
    groupSize_ = std::max<int64_t>(0, groupFile_->size());
    return true;
  }
  // Opens the index and finds the first kept article; quiet as above, else
  // each failure stops the run with its message.
  bool findBase(const ExpireRun& run, bool quiet) {
    if (!index_.open(group_.filePath(".cdx"), "rb", quiet ? nullptr : group_.name().c_str())) {
      return false;
    }
    const int64_t first = static_cast<int64_t>(cutoff_ - group_.low() - 1) * IndexEntry::kBytes;
    IndexEntry entry;
    const bool read = index_->seek(first) && entry.read(*index_, nullptr);
    const bool back = read && entry.offset >= 0 && index_->seek(first);
    if (!back || entry.offset > groupSize_) {
      if (quiet) return false;
      if (!read) fatal("Index corrupt");
      if (entry.offset < 0) fatal("Index corrupt - offset < 0");
      if (run.verbose) std::printf("%7ld ", static_cast<long>(entry.offset));
      if (!back) fatal("Index corrupt");
      // An index that points past the end of its group file cannot be applied.
      fatal("Seek error on input file\n" + group_.filePath("") +
            ": the index points past its end (" + std::to_string(entry.offset) + " of " +
            std::to_string(groupSize_) + " bytes)");
    }
    base_ = entry.offset;
    if (run.verbose && !quiet) std::printf("%7ld ", base_);
    return true;
  }
  File& groupFile() { return *groupFile_; }
  File& index() { return *index_; }

  // The new files of the ordinary run (not -n, no archive); quiet as above.
  bool openRewrites(bool snews, bool quiet) {
    const char* name = quiet ? nullptr : group_.name().c_str();
    native_ = std::make_unique<NativeIndexRewrite>(group_, *index_, base_, name);
    kept_ = std::make_unique<KeptText>(group_, *groupFile_, base_, quiet ? nullptr : "Temporary file");
    if (snews) snews_ = std::make_unique<SnewsIndexRewrite>(group_, cutoff_, base_, name);
    return native_->opened() && kept_->opened() && (!snews_ || snews_->opened());
  }
  // Whether the three may run beside the program's thread: where the file
  // layer may use their files from another thread.
  bool canRunAside() {
    return native_->canRunAside() && kept_->canRunAside() && (!snews_ || snews_->canRunAside());
  }
  // The system copies the kept text while the native and the SNEWS index
  // are rewritten, each on its own files; their failures are told by
  // finish once all are done. Without aside, this thread does it all.
  void write(bool aside) {
    std::atomic<bool> taken[3] = {false, false, false};
    auto once = [&](std::size_t job) {
      if (taken[job].exchange(true)) return;
      if (job == 0) kept_->copy();
      if (job == 1) native_->write();
      if (job == 2 && snews_) snews_->write();
    };
    runOnThreads(aside ? 3 : 1, [&](std::size_t thread) {
      once(thread);
      if (thread != 0) return;
      // here what no thread of its own took
      for (std::size_t job = 0; job < 3; ++job) once(job);
    });
  }
  bool written() const {
    return native_->written() && kept_->written() && (!snews_ || snews_->written());
  }
  // Tells of a failure (the run stops) and syncs the new files.
  void finish(const ExpireRun& run) {
    if (snews_) oldSnews_ = snews_->finish(run);
    native_->finish(run);
    kept_->finish(run);
  }
  // Once renamed into place, nothing of it may be thrown away.
  void placed() { placed_ = true; }
  // Throws the new files away.
  void discard() {
    if (placed_) return;
    native_.reset();
    kept_.reset();
    snews_.reset();
    int error = 0;
    for (const char* extension : {".tdx", ".tmp", ".itx"}) {
      FileSystem::current().remove(group_.filePath(extension), &error);
    }
  }
  std::unique_ptr<File> releaseGroupFile() { return groupFile_.release(); }
  std::unique_ptr<File> releaseIndex() { return index_.release(); }
  std::unique_ptr<File> releaseOldSnews() { return std::move(oldSnews_); }
  void setOldSnews(std::unique_ptr<File> old) { oldSnews_ = std::move(old); }

 private:
  EGroup& group_;
  const uint32_t cutoff_;
  CheckedFile groupFile_;
  CheckedFile index_;
  int64_t groupSize_ = 0;
  long base_ = 0;
  std::unique_ptr<NativeIndexRewrite> native_;
  std::unique_ptr<KeptText> kept_;
  std::unique_ptr<SnewsIndexRewrite> snews_;
  std::unique_ptr<File> oldSnews_;
  bool placed_ = false;
};

void GroupExpiryDeleter::operator()(GroupExpiry* expiry) const {
  // Not put in place: what it wrote goes.
  expiry->discard();
  delete expiry;
}

namespace {

// The cutoff expireGroup works with: none found keeps only the newest.
uint32_t effectiveCutoff(const EGroup& group, uint32_t cutoff) {
  return cutoff == 0 || cutoff > group.high() ? group.high() : cutoff;
}

bool anythingToRemove(const EGroup& group, uint32_t cutoff) {
  return group.days >= 0 && group.low() + 1 < cutoff;
}

}  // namespace

EarlyExpiry expireGroupAhead(const ExpireRun& run, EGroup& group, uint32_t expectedCutoff) {
  const uint32_t cutoff = effectiveCutoff(group, expectedCutoff);
  if (!run.update || !run.archiveName.empty() || run.verbose || !anythingToRemove(group, cutoff)) {
    return nullptr;
  }
  auto expiry = std::make_unique<GroupExpiry>(group, cutoff);
  if (!expiry->openGroupFile(true) || !expiry->findBase(run, true)) return nullptr;
  EarlyExpiry early(expiry.release());
  if (!early->openRewrites(run.settings.snewsCompat.value() != 0, true) || !early->canRunAside()) {
    return nullptr;
  }
  early->write(true);
  if (!early->written()) return nullptr;
  return early;
}

GroupCounts expireGroup(ExpireRun& run, EGroup& group, EarlyExpiry ahead) {
  const uint32_t found = group.cutoff;
  if (group.days >= 0) group.cutoff = effectiveCutoff(group, group.cutoff);
  // Made ahead for another cutoff, or not at all: made here.
  if (ahead && ahead->cutoff() != group.cutoff) ahead.reset();
  std::unique_ptr<GroupExpiry> own;
  GroupExpiry* expiry = ahead.get();
  if (expiry == nullptr) {
    own = std::make_unique<GroupExpiry>(group, group.cutoff);
    expiry = own.get();
    expiry->openGroupFile(false);
  }
  GroupCounts counts;
  counts.bytesBefore = counts.bytesAfter = static_cast<long>(expiry->groupSize());
  counts.articlesBefore = counts.articlesAfter = group.count();

  if (run.verbose) {
    std::printf("%5ld %5ld-%5ld ", static_cast<long>(found),
                static_cast<long>(group.low()) + 1, static_cast<long>(group.high()));
  }
  if (!anythingToRemove(group, group.cutoff)) {
    if (run.verbose) std::printf("%7s ", "");
    return counts;
  }

  const bool snews = run.settings.snewsCompat.value() != 0;
  if (own) expiry->findBase(run, false);
  const long base = expiry->base();
  if (!run.update) {
    NativeIndexRewrite native(group, expiry->index(), base, group.name().c_str());
    native.write();
    native.finish(run);
    if (snews) expiry->setOldSnews(rewriteSnews(run, group, base));
  } else if (!run.archiveName.empty()) {
    // The archive and the kept text are read from the one group file: in turn.
    NativeIndexRewrite native(group, expiry->index(), base, group.name().c_str());
    native.write();
    native.finish(run);
    if (snews) expiry->setOldSnews(rewriteSnews(run, group, base));
    appendToArchive(run, expiry->groupFile(), base);
    KeptText kept(group, expiry->groupFile(), base, "Temporary file");
    kept.copy();
    kept.finish(run);
  } else {
    if (own) {
      expiry->openRewrites(snews, false);
      expiry->write(expiry->canRunAside());
    }
    expiry->finish(run);
  }
  // Kept open until renamed over.
  std::unique_ptr<File> replaced = expiry->releaseGroupFile();
  counts.bytesAfter -= base;
  counts.articlesAfter -= static_cast<long>(group.cutoff - group.low() - 1);

  const std::string path = group.filePath("");
  run.renameFiles(path, ".cdx", ".tdx");
  run.renameFiles(path, "", ".tmp");
  if (snews) run.renameFiles(path, ".idx", ".itx");
  // Their last close frees all their pages; the program need not wait.
  replaced->closeLingering();
  expiry->releaseIndex()->closeLingering();
  if (std::unique_ptr<File> old = expiry->releaseOldSnews()) old->closeLingering();
  expiry->placed();
  group.setLow(group.cutoff - 1);
  return counts;
}

}  // namespace tavik
