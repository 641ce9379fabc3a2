/*
 * Records created paths and removes them again on undo or on a fatal stop. Journals form a stack
 * through previous_: the outermost installs the fatal handler and puts the old one back, so they
 * must be destroyed in reverse order of creation.
 */
#include "setup/journal.h"

#include <cstdio>

#include "common/fatal.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

// The newest journal is the armed one; the fatal handler reaches it here.
Journal* armed = nullptr;

void undoThenReport(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  if (armed) armed->undo();
}

}  // namespace

Journal::Journal() : previous_(armed) {
  if (!previous_) previousHandler_ = setFatalHandler(undoThenReport);
  armed = this;
}

Journal::~Journal() {
  armed = previous_;
  if (!previous_) setFatalHandler(previousHandler_);
}

void Journal::undo() {
  FileSystem& fs = FileSystem::current();
  // Newest first, so a directory is emptied before its own removal; a removal that fails does not
  // stop the others.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    int error = 0;
    if (entry->isDirectory) {
      fs.removeDirectory(entry->path, &error);
    } else {
      fs.remove(entry->path, &error);
    }
  }
  entries_.clear();
}

}  // namespace tavik
