/*
 * Wraps getenv and time; a variable set to nothing comes back as an empty string, not as nullopt.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <ctime>

namespace tavik {

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int64_t currentTime() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace tavik
