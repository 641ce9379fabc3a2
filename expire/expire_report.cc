/*
 * Prints the expiry table and sums its figures. The heading comes first, then beginGroup and
 * endGroup in pairs that together form one line, and the totals last, since endGroup is what adds
 * to them.
 */
#include "expire/expire_report.h"

#include <cstdio>

#include "common/visible_text.h"
#include "expire/egroup.h"

namespace tavik {

void ExpireReport::printHeading() const {
  std::printf("%-36s : Days ", "NEWSGROUP");
  if (verbose_) std::printf("%5s %5s-%5s %7s ", "first", "low", "high", "offset");
  std::printf("      ARTICLES         DELETED\n");
}

void ExpireReport::beginGroup(const EGroup& group) const {
  // The name is cut to 36 bytes after escaping, so escapes cannot push the columns out of line.
  std::printf("%-36.36s : %4d ", visibleText(group.name()).c_str(), group.days);
  std::fflush(stdout);
}

void ExpireReport::endGroup(const GroupCounts& counts) {
  std::printf("%6ld%6ldkB", counts.articlesAfter, counts.bytesAfter / 1024);
  long articles = counts.articlesBefore - counts.articlesAfter;
  long bytes = counts.bytesBefore - counts.bytesAfter;
  if (articles != 0) std::printf("  %6ld%6ldkB", articles, bytes / 1024);
  std::printf("\n");
  articlesDeleted_ += articles;
  // Totals are kept in bytes and divided only when printed: two groups losing 1536 bytes each show
  // 1 kB apiece but 3 kB in total.
  bytesDeleted_ += bytes;
  articlesRemaining_ += counts.articlesAfter;
  bytesRemaining_ += counts.bytesAfter;
}

void ExpireReport::printTotals() const {
  std::printf("%7ld articles deleted\n%7ld kB deleted\n%7ld articles remaining\n"
              "%7ld kB of text remaining\n",
              articlesDeleted_, bytesDeleted_ / 1024, articlesRemaining_,
              bytesRemaining_ / 1024);
}

}  // namespace tavik
