#pragma once

#include <memory>

#include "platform/file.h"

namespace tavik {

class NewsGroup;

// The one group file open for reading: the reader keeps at most one open and
// remembers whose it is. Mail groups open their mail file through the same
// object (their filePath names it).
class NewsFile {
 public:
  NewsFile() = default;
  NewsFile(const NewsFile&) = delete;
  NewsFile& operator=(const NewsFile&) = delete;

  // The group's file, positioned where the last read left it. When it is
  // already the open one only its error and end-of-file indicators are
  // cleared; otherwise the open file is closed and group.filePath("") is
  // opened for binary reading, fatal "Cannot open news file" when that fails.
  File& openFor(const NewsGroup& group);

  // Closes the file if it belongs to group.
  void closeIf(const NewsGroup& group);
  void close();

  const NewsGroup* owner() const { return owner_; }

 private:
  std::unique_ptr<File> file_;
  const NewsGroup* owner_ = nullptr;
};

}  // namespace tavik
