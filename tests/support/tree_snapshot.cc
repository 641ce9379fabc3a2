/*
 * Records a directory tree as a map from full path to content and lists how two such maps differ.
 * Because the keys are full paths, both snapshots must be of the same root to be comparable.
 */
#include "tests/support/tree_snapshot.h"

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

TreeSnapshot snapshotTree(const std::string& root) {
  TreeSnapshot tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = entry.path().string();
    tree[path] = entry.is_directory() ? "<dir>" : readFile(path);
  }
  return tree;
}

std::string treeDifference(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::string differences;
  for (const auto& [path, bytes] : before) {
    auto found = after.find(path);
    if (found == after.end()) {
      differences += "gone " + path + "\n";
    } else if (found->second != bytes) {
      differences += "changed " + path + "\n";
    }
  }
  // The first loop can't see paths that only after has, so they need this pass; their lines follow
  // all "gone" and "changed" ones.
  for (const auto& [path, bytes] : after) {
    if (!before.count(path)) differences += "new " + path + "\n";
  }
  return differences;
}

}  // namespace tavik::testing
