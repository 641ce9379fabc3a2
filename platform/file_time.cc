/*
 * Reads a file's modification time with stat, which follows symbolic links, so a link reports its
 * target's time.
 */
#include "platform/file_time.h"

#include <sys/stat.h>

namespace tavik {

std::optional<ModificationTime> modificationTime(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return ModificationTime{static_cast<int64_t>(status.st_mtim.tv_sec),
                          static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace tavik
