#pragma once

#include <string>
#include <vector>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/news_base_snapshot.h"

namespace tavik::testing {

// The news base the loops over failing calls, stops and power losses file
// into, and the batches they file.
extern const char* const kTavbatch;
extern const std::vector<Group> kFeedGroups;

struct Feed {
  std::vector<std::vector<GeneratedArticle>> batches;
};

// Batches of articles for kFeedGroups (and a group the active file lacks),
// some cross-posted.
Feed makeFeed(int batches, int perBatch, std::size_t maxBody);
// Writes them into NewsDir as "batch0", "batch1", ...
void addFeed(const NewsBase& base, const Feed& feed);

// Every article of the feed is stored in each group it names (or junk);
// with onlyDeletedBatches, only those of the batches that are gone. Each
// group is checked for consistency on the way: as many index records as
// the active file counts, each pointing at an article and its separator.
void expectNothingLost(const NewsBase& base, const Feed& feed, bool onlyDeletedBatches);

// The news base after one run without trouble.
NewsBaseSnapshot cleanRun(const Feed& feed);

}  // namespace tavik::testing
