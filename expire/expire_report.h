#pragma once

#include "expire/group_expiry.h"

namespace tavik {

class EGroup;

// The report tavexpir writes to standard output: a heading, one line per
// group and the totals. Article counts come from the active file, bytes
// from the group files; kilobytes are bytes / 1024, rounded down.
class ExpireReport {
 public:
  explicit ExpireReport(int verbose) : verbose_(verbose) {}

  void printHeading() const;
  // The start of a group's line (name and days); flushed, so the line is
  // seen while the group is worked on.
  void beginGroup(const EGroup& group) const;
  // The end of the line, after expireGroup printed its verbose columns.
  void endGroup(const GroupCounts& counts);
  void printTotals() const;

 private:
  int verbose_;
  long articlesDeleted_ = 0;
  long bytesDeleted_ = 0;
  long articlesRemaining_ = 0;
  long bytesRemaining_ = 0;
};

}  // namespace tavik
