/*
 * Joins TempDir and a name, dropping a leading "./": "./post.tmp" becomes "post.tmp", while
 * "/tmp/post.tmp" stays whole.
 */
#include "reader/work_files.h"

#include "common/settings.h"

namespace tavik {

std::string workFilePath(const Settings& settings, const std::string& name) {
  std::string path = settings.tempDir.path(name);
  return path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
}

}  // namespace tavik
