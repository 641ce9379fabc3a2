/*
 * Settles which posting file a composition uses and publishes the object through one pointer, so
 * that code such as quoteDialog can ask currentPostFile for the name without being handed the
 * Composition.
 */
#include "reader/post_file.h"

#include <unistd.h>

#include "common/settings.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "reader/reader_app.h"
#include "reader/work_files.h"

namespace tavik {
namespace {

const Composition* g_composition = nullptr;


}  // namespace

Composition::Composition(const Settings& settings) : postFile_(workFilePath(settings, "post.tmp")) {
  FileLock::Status status;
  int error = 0;
  lock_ = FileLock::tryLock(workFilePath(settings, "post.lck"), &status, &error, true);
  // Only a busy lock leads to a file named by process id, such as post-4711.tmp; after another
  // failure postFile_ stays post.tmp.
  if (lock_ == nullptr && status == FileLock::Status::kBusy) {
    postFile_ = workFilePath(settings, "post-" + std::to_string(::getpid()) + ".tmp");
    ownFile_ = true;
  }
  g_composition = this;
}

Composition::~Composition() {
  // A Composition built later takes the pointer over, so only the one it still names may clear it.
  if (g_composition == this) g_composition = nullptr;
}

void Composition::queued() {
  if (!ownFile_) return;
  int error = 0;
  FileSystem::current().remove(postFile_, &error);
}

std::string currentPostFile() {
  if (g_composition != nullptr) return g_composition->postFile();
  ReaderApp* reader = readerApp();
  return reader != nullptr ? workFilePath(reader->settings(), "post.tmp") : std::string("post.tmp");
}

}  // namespace tavik
