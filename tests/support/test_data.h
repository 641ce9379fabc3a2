#pragma once

#include <string>
#include <string_view>

namespace tavik::testing {

// A file of tests/data, the input no one on the team wrote (real server
// batches). readFile fails the test when it is missing.
inline std::string testDataPath(std::string_view name) {
  return std::string(TAVIK_SOURCE_DIR) + "/tests/data/" + std::string(name);
}

}  // namespace tavik::testing
