#include "link/batch_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <ctime>

#include "platform/file_system.h"
#include "platform/process_runner.h"

namespace tavik {

BatchWriter::~BatchWriter() { discard(); }

void BatchWriter::discard() {
  if (!file_) return;
  file_.reset();
  int error = 0;
  FileSystem::current().remove(temporary_, &error);
  articles_ = 0;
  bytes_ = 0;
}

void BatchWriter::removeStale() {
  std::vector<DirectoryEntry> entries;
  FileSystem::current().listDirectory(newsDir_, ".tavlink-*.tmp", &entries);
  for (const DirectoryEntry& entry : entries) {
    // atoi stops at the dot: ".tavlink-4321.tmp" gives 4321. While a process runs under that
    // number, this one included, the file is kept.
    int pid = std::atoi(entry.name.c_str() + std::strlen(".tavlink-"));
    if (!entry.isRegular || processExists(pid)) continue;
    int error = 0;
    FileSystem::current().remove(newsDir_ + entry.name, &error);
  }
}

bool BatchWriter::add(const std::string& article, std::string* error) {
  if (!file_) {
    temporary_ = newsDir_ + ".tavlink-" + std::to_string(processId()) + ".tmp";
    int code = 0;
    file_ = File::open(temporary_, "wb", &code);
    if (!file_) {
      *error = "cannot write " + temporary_ + ": " + errorText(code);
      return false;
    }
  }
  // The count alone tells where an article ends: "hello" becomes "#! rnews 5", a line end and the
  // five bytes, and the next header follows directly.
  file_->printf("#! rnews %zu\n", article.size());
  file_->write(article);
  if (file_->error()) {
    *error = "cannot write " + temporary_ + ": " + errorText(file_->lastError());
    discard();
    return false;
  }
  ++articles_;
  bytes_ += article.size();
  return true;
}

bool BatchWriter::commit(std::string* error) {
  if (!file_) return true;
  if (!file_->sync() || file_->error() || !file_->close()) {
    *error = "cannot write " + temporary_ + ": " + errorText(file_->lastError());
    discard();
    return false;
  }
  file_.reset();
  // Names sort in arrival order, which is the order tavbatch files them in.
  // The nanoseconds keep two fetches within one second apart: the process
  // numbers wrap and differ in width, so they cannot order them.
  struct timespec clock;
  ::clock_gettime(CLOCK_REALTIME, &clock);
  std::time_t now = clock.tv_sec;
  struct tm utc;
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
  char name[128];
  std::snprintf(name, sizeof name, "tl%s%09ld-%d-%04d", stamp, static_cast<long>(clock.tv_nsec),
                processId(), ++serial_);
  int code = 0;
  std::string final = newsDir_ + name;
  bool renamed = FileSystem::current().rename(temporary_, final, &code);
  articles_ = 0;
  bytes_ = 0;
  if (!renamed) {
    *error = "cannot rename " + temporary_ + ": " + errorText(code);
    FileSystem::current().remove(temporary_, &code);
    return false;
  }
  // The marks move past its articles next: its name must be on the disk
  // first, or a power loss could leave the marks without the batch.
  if (!FileSystem::current().syncDirectory(newsDir_, &code)) {
    *error = "cannot sync directory " + newsDir_ + ": " + errorText(code);
    return false;
  }
  return true;
}

}  // namespace tavik
