/*
 * Keeps at most one File open, tagged with the address of its group, so repeated reads of one
 * group reuse the handle and a read for another group swaps it.
 */
#include "reader/news_file.h"

#include "common/fatal.h"
#include "common/trace_frame.h"
#include "reader/news_group.h"

namespace tavik {

File& NewsFile::openFor(const NewsGroup& group) {
  if (file_ != nullptr && owner_ == &group) {
    file_->clearError();
    return *file_;
  }
  TAVIK_TRACE("openNewsFile", "tavgroup");
  close();
  file_ = File::open(group.filePath(""), "rb");
  if (file_ == nullptr) fatal("Cannot open news file");
  owner_ = &group;
  return *file_;
}

void NewsFile::closeIf(const NewsGroup& group) {
  if (owner_ == &group) close();
}

void NewsFile::close() {
  file_.reset();
  owner_ = nullptr;
}

}  // namespace tavik
