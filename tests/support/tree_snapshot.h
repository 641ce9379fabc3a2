#pragma once

#include <map>
#include <string>

namespace tavik::testing {

// Every path under root with its bytes ("<dir>" for a directory), so a test
// can show that a run changed nothing and left nothing behind.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshotTree(const std::string& root);

}  // namespace tavik::testing
