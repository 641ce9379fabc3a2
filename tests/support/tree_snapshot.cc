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

}  // namespace tavik::testing
