#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "expire/expire_run.h"

namespace tavik {

// The cutoff the history pass will find for each group of run.groups (in
// list order; 0 where it will find none), read from "history.snw" before
// the pass on several threads at once, each taking a stretch of lines. It
// decides nothing: the groups' rewrites can begin on it while the pass
// runs, and the pass's own cutoffs say whether they stand. Empty when the
// history cannot be read that way. stretches: how many (0: by the size of
// the history); they are read on at most eight threads.
std::vector<uint32_t> predictCutoffs(const ExpireRun& run, int64_t now, std::size_t stretches = 0);

}  // namespace tavik
