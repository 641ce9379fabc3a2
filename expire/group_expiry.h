#pragma once

#include <cstdint>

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
GroupCounts expireGroup(ExpireRun& run, EGroup& group);

}  // namespace tavik
