#include "batch/unbatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
constexpr std::size_t kRnewsLength = 8;  // "#! rnews"

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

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
  CheckedFile history;
  history.open(path, noPosting_.given() ? "r" : "a+", "history file");
  history_ = history.release();
  historySet_.read(*history_);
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
    for (int i = 0; i < groups_->groups().count(); ++i) {
      bringGroupIntoStep(*groups_->at(i), settings_.snewsCompat.value() != 0, expiryInterrupted);
    }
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
  std::vector<std::string> finished;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isRegular || entry.name.empty() || entry.name[0] == '.') continue;
    std::string path = newsDir + entry.name;
    if (processBatchFile(path) == Verdict::kDelete) finished.push_back(path);
    if (!commitHistory(false)) fatal("Disk error writing news");
    std::fflush(stdout);
  }

  // A batch goes only when everything filed from it is on the disk; syncing
  // once for the whole run costs far less than once per batch.
  if (!noPosting_.given()) {
    if (!groups_->closeAll(true)) fatal("Disk error writing news");
  }
  if (!commitHistory(true)) fatal("Disk error writing news");
  if (!noPosting_.given()) {
    for (const std::string& path : finished) {
      int error = 0;
      FileSystem::current().remove(path, &error);
    }
    groups_->writeActive();
    // The news base is in step again.
    if (expiryInterrupted) clearExpiryMark(settings_.baseDir.value());
  }
  history_.reset();
  std::fflush(stdout);
  return 0;
}

bool Unbatcher::commitHistory(bool durable) {
  bool ok = noPosting_.given() || groups_->flushAll(false);
  if (!pendingHistory_.empty()) {
    ok = history_->write(pendingHistory_) && ok;
    pendingHistory_.clear();
  }
  ok = (durable ? history_->sync() : history_->flush()) && ok;
  return ok && !history_->error();
}

Unbatcher::Verdict Unbatcher::processBatchFile(const std::string& path) {
  std::unique_ptr<File> batch = File::open(path, "rb");
  if (!batch) return Verdict::kKeep;
  std::printf("Processing %s\n", visibleText(path).c_str());

  if (!noSpaceCheck_.given()) {
    int64_t size = batch->size();
    uint64_t bytes = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (!enoughSpace(bytes + bytes / 2)) {
      std::printf("Insufficient disk space to unbatch this file\n");
      return Verdict::kKeep;
    }
    batch->seek(0);
  }

  std::string line;
  for (;;) {
    if (!batch->readLine(line, kBatchLineLimit)) {
      // A batch that could not be read to its end is kept for the next run.
      return batch->error() ? Verdict::kKeep : Verdict::kDelete;
    }
    while (!rnews_.compare(line)) {
      if (line.empty() || !isLineEnd(line[0])) {
        std::printf("Skipping %s", visibleLines(line).c_str());
        if (line.empty() || line.back() != '\n') std::printf("\n");
      }
      if (!batch->readLine(line, kBatchLineLimit)) return Verdict::kKeep;
    }
    long length = -1;
    std::string number = line.substr(kRnewsLength);
    if (std::sscanf(number.c_str(), "%ld", &length) != 1) length = -1;
    int32_t count = static_cast<int32_t>(std::clamp<long>(length, -1, INT32_MAX));

    int64_t articleStart = batch->tell();
    if (!scanner_.scanArticle(*batch, count, rnews_, &extraHeaders_)) {
      return batch->error() ? Verdict::kKeep : Verdict::kDelete;
    }
    headerEnd_ = count == 0 ? articleStart + scanner_.entry.length : batch->tell();
    if (!fileArticle(*batch, articleStart, count)) return Verdict::kKeep;
  }
}

}  // namespace tavik
