#pragma once

#include <map>
#include <string>

namespace tavik::testing {

// Every path under root with its bytes ("<dir>" for a directory), so a test
// can show that a run changed nothing and left nothing behind.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshotTree(const std::string& root);

// The paths that differ, one a line ("changed", "new" or "gone" and the
// path); empty when the two are the same.
std::string treeDifference(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace tavik::testing
