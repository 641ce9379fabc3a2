#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavik {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

// Seconds since 1 January 1970, as the file formats store times.
int64_t currentTime();

}  // namespace tavik
