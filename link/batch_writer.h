#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

namespace tavik {

// Writes fetched articles as a "#! rnews" batch into NewsDir. The batch
// grows under a hidden name that tavbatch passes over and gets its own name
// only once complete and synced, so tavbatch never sees half a batch.
class BatchWriter {
 public:
  explicit BatchWriter(std::string newsDir) : newsDir_(std::move(newsDir)) {}
  ~BatchWriter();  // drops an uncommitted batch

  // article is in its stored form (LF line ends), and not empty: tavbatch
  // would take what follows a count of 0 for it. Its count is its size.
  bool add(const std::string& article, std::string* error);
  bool empty() const { return articles_ == 0; }
  std::size_t bytes() const { return bytes_; }
  // Syncs the batch and renames it into place; nothing happens when it is
  // empty.
  bool commit(std::string* error);
  void discard();
  // Removes the hidden batches of fetches that were killed before they
  // could clean up (their process is gone).
  void removeStale();

 private:
  std::string newsDir_;
  std::string temporary_;
  std::unique_ptr<File> file_;
  std::size_t articles_ = 0;
  std::size_t bytes_ = 0;
  int serial_ = 0;
};

}  // namespace tavik
