#pragma once

#include <cstdint>

#include "expire/expire_run.h"

namespace tavik {

class EGroup;
struct HistoryStretches;

// The decisions of the history pass for one copy of an article.
enum HistoryDecision { kRejected = 0, kAccepted = 1, kFirstAccepted = 2 };
const char* decisionName(HistoryDecision decision);

// Decides one copy of an article of the given age (whole days) in group,
// setting the group's cutoff at its first copy young enough to keep.
// A copy that will stay in the group file is always accepted: the group's
// newest article (expiry keeps it whatever its age) and any copy numbered
// from a cutoff already found up to the newest.
HistoryDecision decideCopy(EGroup& group, long age, uint32_t number);

// Whole days since time; a time edited beyond any real date counts as the
// furthest past or future instead of overflowing.
long ageInDays(int64_t now, long time);

// Reads BaseDir "history.snw", sets every group's cutoff and run.kaCutId,
// writes the entries that stay to "history.tmp" (line feeds only) and lets
// it replace "history.snw" (renameFiles). Stops with "Empty history.snw
// file" when the file holds no article.
// With stretches read ahead (see history_stretches.h), the stretches are
// taken on threads of their own, unless verbose asks for every decision.
// Their lines are read from the file again, so it must not have changed.
void historyPass(ExpireRun& run, int64_t now, const HistoryStretches* stretches = nullptr);

}  // namespace tavik
