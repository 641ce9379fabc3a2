#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavik {

// When a file's contents last changed, to the nanosecond where the file
// system keeps it.
struct ModificationTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const ModificationTime&) const = default;
};

// Empty when path cannot be examined (missing, no permission).
std::optional<ModificationTime> modificationTime(const std::string& path);

}  // namespace tavik
