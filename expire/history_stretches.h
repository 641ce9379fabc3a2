#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "expire/expire_run.h"

namespace tavik {

class File;

// "history.snw" cut into stretches of lines (a line belongs to the stretch
// it begins in), read ahead of the history pass on several threads at
// once: for each stretch, the number of each group's first copy young
// enough to keep there, which is where the pass will set the group's
// cutoff. The groups' rewrites can begin on those cutoffs while the pass
// runs, and the pass can take the stretches on threads of their own.
struct HistoryStretches {
  std::vector<int64_t> bounds;  // stretch k: lines beginning in [bounds[k], bounds[k + 1])
  std::vector<std::unordered_map<const EGroup*, uint32_t>> firsts;

  bool usable() const { return !firsts.empty(); }
  std::size_t count() const { return firsts.size(); }
  // The cutoff the pass will find for each group of the list (in list
  // order; 0 where it will find none).
  std::vector<uint32_t> cutoffs(const EGroupList& groups) const;
  // The first stretch that sets the group's cutoff; count() when none.
  std::size_t settingStretch(const EGroup* group) const;
};

// Not usable when the history cannot be read that way. stretches: how
// many (0: by the size of the history); they are read on at most eight
// threads.
HistoryStretches readHistoryStretches(const ExpireRun& run, int64_t now,
                                      std::size_t stretches = 0);

// The history at the first line of the stretch beginning at from; null
// where it cannot be read so (a stretch needs its own handle and bytes).
std::unique_ptr<File> openHistoryStretch(const std::string& path, int64_t from);

// Threads that read stretches at once.
constexpr std::size_t kStretchThreads = 8;

}  // namespace tavik
