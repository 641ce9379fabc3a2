#include "batch/unbatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "batch/compressed_batch.h"
#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "newsbase/group_repair.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

// Batch lines are read 511 characters at a time.
constexpr std::size_t kBatchLineLimit = 511;
// Room for the line that follows an article, read to see where it ends.
constexpr std::size_t kLineEndSlack = 2 * kBatchLineLimit + 2;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A batch changed this recently may still be in the middle of its transfer.
constexpr int64_t kTransferQuiet = 60;

}  // namespace

Unbatcher::Unbatcher(Settings& settings) : settings_(settings) {
  extraHeaders_ = {&newsgroups_, &lines_, &messageId_};
}

Unbatcher::~Unbatcher() = default;

bool Unbatcher::enoughSpace(uint64_t needed) {
  if (freeAtQuery_ && *freeAtQuery_ >= writtenSinceQuery_ + needed) return true;
  freeAtQuery_ = FileSystem::current().freeSpace(settings_.baseDir.value());
  writtenSinceQuery_ = 0;
  // A file system that cannot say how much room it has is not taken as full.
  return !freeAtQuery_ || *freeAtQuery_ >= needed;
}

void Unbatcher::readHistory() {
  const std::string path = settings_.baseDir.path("history.snw");
  // A test run only reads the history: "a+" would create a missing one.
  if (noPosting_.given() && !FileSystem::current().exists(path)) return;
  historyCreated_ = !noPosting_.given() && !FileSystem::current().exists(path);
  if (!noPosting_.given()) cutPartialHistoryLine(path);
  CheckedFile history;
  history.open(path, noPosting_.given() ? "r" : "a+", "history file");
  history_ = history.release();
  historySet_.read(*history_);
  // Its lines follow the group files' blocks through the writer thread,
  // so they still reach the file after the articles they describe.
  history_->writeBehind();
}

int Unbatcher::run(int argc, char** argv) {
  nullSink_ = File::open("/dev/null", "ab+");
  if (settings_.validate()) {
    std::printf("Please run tavsetup\n");
    return 1;
  }
  CmdLine cmdLine({&noPosting_, &noSpaceCheck_, &noDuplicateCheck_, &verbose_}, "");
  cmdLine.parseArguments(argc, argv);

  if (verbose_.given()) std::printf("Reading history\n");
  std::fflush(stdout);
  readHistory();
  now_ = currentTime();
  if (settings_.snewsCompat.value() != 0) extraHeaders_.push_back(&subjectLine_);

  groups_ = std::make_unique<CachedGroupList>(settings_.baseDir, noPosting_.given());
  junk_ = groups_->findGroup("junk");
  if (junk_ == nullptr) fatal("Junk group not found");
  const bool expiryInterrupted = expiryMarkPresent(settings_.baseDir.value());
  if (!noPosting_.given()) {
    bringNewsBaseIntoStep(*groups_, settings_.baseDir.value(), settings_.snewsCompat.value() != 0,
                          expiryInterrupted);
  }

  if (noPosting_.given()) {
    history_.reset();
    CheckedFile dummy;
    dummy.open("history.tmp", "a+", "dummy history file");
    history_ = dummy.release();
    history_->seek(0, SEEK_END);
  }

  std::vector<DirectoryEntry> entries;
  const std::string& newsDir = settings_.newsDir.value();
  FileSystem::current().listDirectory(newsDir, "*.*", &entries);
  // Arrival order is what a user expects; names written by the transport
  // sort that way.
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  struct Finished {
    std::string path;
    int64_t size;
  };
  std::vector<Finished> finished;
  std::vector<std::string> setAside;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isRegular || entry.name.empty() || entry.name[0] == '.') continue;
    std::string path = newsDir + entry.name;
    int64_t filedSize = 0;
    batchSetAside_ = false;
    if (fileBatch(*this, path, entry.modified, settings_.tempDir.value(), &filedSize) ==
        Verdict::kDelete) {
      if (batchSetAside_) {
        setAside.push_back(entry.name);
      } else {
        finished.push_back({path, filedSize});
      }
    }
    if (!commitHistory(false)) diskError();
    std::fflush(stdout);
  }

  // A batch goes only when everything filed from it is on the disk; syncing
  // once for the whole run costs far less than once per batch.
  if (!noPosting_.given()) {
    if (!groups_->closeAll(true, &failure_)) diskError();
  }
  // The files this run made must be there for good, names and all, before
  // the history lines that commit them, and those before the batches go.
  if (!noPosting_.given() && !groups_->syncCreatedNames(&failure_)) diskError();
  if (!commitHistory(true)) diskError();
  if (!noPosting_.given()) {
    int error = 0;
    if (historyCreated_ && !FileSystem::current().syncDirectoryOf(history_->path(), &error)) {
      failure_ = {containingDirectory(history_->path()), error};
      diskError();
    }
    std::vector<std::string> done;
    for (const Finished& batch : finished) {
      // Grown since it was filed: the rest is filed next time.
      std::unique_ptr<File> again = File::open(batch.path, "rb");
      if (again && again->size() != batch.size) continue;
      done.push_back(batch.path);
    }
    FileSystem::current().removeAll(done);
    setAsideBatches(setAside);
    // The batches are gone for good before the run ends: one that came back
    // after a later expiry pruned its history lines would be filed again.
    // Only the expiry mark's removal relies on the new active file's name.
    groups_->writeActive(
        [&] {
          if ((!done.empty() || !setAside.empty()) && !FileSystem::current().syncDirectory(newsDir, &error)) {
            failure_ = {newsDir, error};
            diskError();
          }
        },
        expiryInterrupted);
    // The news base is in step again.
    if (expiryInterrupted) clearExpiryMark(settings_.baseDir.value());
  }
  history_.reset();
  std::fflush(stdout);
  return 0;
}

bool Unbatcher::commitHistory(bool durable) {
  bool ok = true;
  auto write = [&](const std::string& lines) {
    if (!lines.empty()) ok = history_->write(lines) && ok;
  };
  if (noPosting_.given()) {
    write(pendingHistory_);
    pendingHistory_.clear();
  } else if (!durable) {
    // The group files' writeback and a commit after each batch spread the
    // disk's work over the run instead of leaving it all to the final sync.
    std::shared_ptr<WriteBehind::Commit> commit;
    std::string committing;
    if (!groups_->startWriteback(&failure_) ||
        !groups_->commitInBackground(&failure_, &commit, &committing)) {
      return false;
    }
    if (!pendingHistory_.empty()) {
      awaiting_.push_back({std::move(commit), std::move(committing), std::move(pendingHistory_)});
      pendingHistory_.clear();
    }
    while (!awaiting_.empty() && awaiting_.front().commit &&
           awaiting_.front().commit->done.load(std::memory_order_acquire)) {
      if (int error = awaiting_.front().commit->error.load(); error != 0) {
        failure_ = {awaiting_.front().committing, error};
        return false;
      }
      write(awaiting_.front().lines);
      awaiting_.pop_front();
    }
  } else {
    // Every group file is synced: the rest may go.
    for (const AwaitingCommit& batch : awaiting_) write(batch.lines);
    awaiting_.clear();
    write(pendingHistory_);
    pendingHistory_.clear();
  }
  ok = (durable ? history_->sync() : history_->flush()) && ok && !history_->error();
  if (!ok) failure_ = {history_->path(), history_->lastError()};
  return ok;
}

void Unbatcher::diskError() const {
  fatal("Disk error writing news\n" + failure_.path + ": " + errorText(failure_.error));
}

bool Unbatcher::batchGrew(File& batch) const { return batch.size() != batchSize_; }

bool Unbatcher::recentlyChanged() const {
  return batchModified_ != 0 && now_ - batchModified_ < kTransferQuiet;
}

void Unbatcher::setAsideBatches(const std::vector<std::string>& names) {
  if (names.empty()) return;
  FileSystem& fs = FileSystem::current();
  const std::string aside = settings_.newsDir.value() + "full/";
  int error = 0;
  if (!fs.isDirectory(aside) && !fs.makeDirectory(aside, &error)) {
    std::fprintf(stderr, "Cannot create %s: %s - the batches stay where they are\n", visibleText(aside).c_str(),
                 errorText(error).c_str());
    return;
  }
  for (const std::string& name : names) {
    const std::string from = settings_.newsDir.value() + name;
    if (fs.rename(from, aside + name, &error) && fs.syncDirectory(aside, &error)) {
      std::printf("Batch %s kept as %s%s\n", visibleText(from).c_str(), visibleText(aside).c_str(),
                  visibleText(name).c_str());
    } else {
      std::fprintf(stderr, "Cannot move %s to %s: %s\n", visibleText(from).c_str(), visibleText(aside).c_str(),
                   errorText(error).c_str());
    }
  }
}

Unbatcher::Verdict Unbatcher::keepInTransfer() const {
  std::printf("%s is still in transfer - kept for the next run\n",
              visibleText(batchPath_).c_str());
  return Verdict::kKeep;
}

Unbatcher::Verdict Unbatcher::readError(File& batch) const {
  std::fprintf(stderr, "Error reading batch file\n%s: %s\n", visibleText(batchPath_).c_str(),
               errorText(batch.lastError()).c_str());
  return Verdict::kKeep;
}

Unbatcher::Verdict Unbatcher::processBatchFile(const std::string& path, int64_t modified) {
  int error = 0;
  std::unique_ptr<File> batch = File::open(path, "rb", &error);
  if (!batch) {
    std::fprintf(stderr, "Error reading batch file\n%s: %s\n", visibleText(path).c_str(),
                 errorText(error).c_str());
    return Verdict::kKeep;
  }
  // The next block is read while this one is filed.
  batch->readAheadOnThread();
  batchPath_ = path;
  batchModified_ = modified;
  chainResults_.clear();
  batchSize_ = batch->size();
  std::printf("Processing %s\n", visibleText(path).c_str());

  if (!noSpaceCheck_.given()) {
    uint64_t bytes = batchSize_ > 0 ? static_cast<uint64_t>(batchSize_) : 0;
    if (!enoughSpace(bytes + bytes / 2)) {
      std::printf("Insufficient disk space to unbatch this file\n");
      return Verdict::kKeep;
    }
  }

  std::string line;
  for (;;) {
    if (!batch->readLine(line, kBatchLineLimit)) {
      if (batch->error()) return readError(*batch);
      // Everything that was there is filed; what was appended meanwhile
      // waits for the next run.
      return batchGrew(*batch) ? keepInTransfer() : Verdict::kDelete;
    }
    while (!rnews_.compare(line)) {
      if (line.empty() || !isLineEnd(line[0])) {
        std::printf("Skipping %s", visibleLines(line).c_str());
        if (line.empty() || line.back() != '\n') std::printf("\n");
      }
      if (!batch->readLine(line, kBatchLineLimit)) {
        return batch->error() ? readError(*batch) : Verdict::kKeep;
      }
    }
    const long length = rnewsCount(line);
    int32_t count = static_cast<int32_t>(std::clamp<long>(length, -1, INT32_MAX));

    int64_t articleStart = batch->tell();
    if (count == 0) {
      // A count of 0 with the next article (or the end) right after it is
      // an empty article: read as one without a count, it would take in
      // the article after it.
      int64_t next = -1;
      const bool empty = endsAtBatchLine(*batch, articleStart, &next);
      if (batch->error()) return readError(*batch);
      if (empty) {
        std::printf("Empty article in %s - skipped\n", visibleText(path).c_str());
        if (next < 0) return batchGrew(*batch) ? keepInTransfer() : Verdict::kDelete;
        batch->seek(next);
        continue;
      }
      batch->seek(articleStart);
    }
    // The whole article in the read buffer when it fits there: it is read
    // several times (header, extent, every copy), and one that ran past the
    // buffer's end would be read from the file again for each.
    if (count > 0) {
      batch->peek(std::min<std::size_t>(static_cast<std::size_t>(count) + kLineEndSlack,
                                        File::kBufferSize));
    }
    if (!scanner_.scanArticle(*batch, count, rnews_, &extraHeaders_)) {
      if (batch->error()) return readError(*batch);
      // A last part without a complete header ends the batch, unless its
      // transport is still writing it.
      if (batchGrew(*batch) || (count > 0 && recentlyChanged())) return keepInTransfer();
      return Verdict::kDelete;
    }
    if (!noDuplicateCheck_.given() && messageId_.found()) historySet_.prefetch(messageId_.value());
    headerEnd_ = count == 0 ? articleStart + scanner_.entry.length : batch->tell();
    extent_ = measureArticle(*batch, articleStart, count);
    if (batch->error()) return readError(*batch);
    if (extent_.shortOfCount) {
      if (batchGrew(*batch) || recentlyChanged()) return keepInTransfer();
      std::fprintf(stderr, "Article %s in %s broken off after %ld of %ld bytes\n",
                   visibleText(messageId_.found() ? messageId_.value() : "").c_str(),
                   visibleText(path).c_str(),
                   static_cast<long>(extent_.counted), length);
    }
    addedLineEnd_ = extent_.endsWithLineFeed ? std::string() : lineEndOf(*batch, articleStart);
    if (!fileArticle(*batch, articleStart, count)) return Verdict::kKeep;
  }
}

}  // namespace tavik
