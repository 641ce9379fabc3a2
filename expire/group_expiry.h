#pragma once

#include <cstdint>
#include <memory>

#include "expire/expire_run.h"

namespace tavik {

class EGroup;

// Sizes of one group before and after expiry, for the report.
struct GroupCounts {
  long articlesBefore = 0;
  long bytesBefore = 0;
  long articlesAfter = 0;
  long bytesAfter = 0;
};

// Removes the group's articles numbered below its cutoff: the first `base`
// bytes of the group file, the first records of its native index and the
// matching SNEWS index lines (when SnewsCompat is set), appending the removed
// text to the archive when one is named. Every file is written beside the
// old one (".tmp", ".tdx", ".itx") and replaces it only when complete and on
// disk; then the group's low becomes cutoff - 1. A group with negative days,
// or whose first article is young enough, is only measured.
//
// With verbose, prints the "first low-high offset" columns of the report.
// All errors are fatal ("Index corrupt", "SNEWS index corrupt", ...).
class GroupExpiry;
struct GroupExpiryDeleter {
  void operator()(GroupExpiry* expiry) const;  // throws away what it wrote
};
using EarlyExpiry = std::unique_ptr<GroupExpiry, GroupExpiryDeleter>;

// With ahead made for the cutoff the history pass found, only puts its
// files in place.
GroupCounts expireGroup(ExpireRun& run, EGroup& group, EarlyExpiry ahead = {});

// expireGroup's new files, written before the history pass has found the
// group's cutoff, for the cutoff it is expected to find. Safe on any thread
// beside the history pass (it reads the group's numbers, never its cutoff)
// and silent: null when nothing would be removed, under -n, an archive or
// verbose, where the files must stay on the program's thread, or on any
// failure; expireGroup then does it all in its turn, failures told there.
EarlyExpiry expireGroupAhead(const ExpireRun& run, EGroup& group, uint32_t expectedCutoff);

}  // namespace tavik
