// tavbatch losing its power at every call it makes, and right after it
// ended: whatever the disk kept of what was not synced (each file's last
// write or all of it, the names or not), the next run leaves the news base
// exactly as one run without trouble does: every article once in each of
// its groups, no group damaged, nothing left over.

#include <gtest/gtest.h>

#include "tests/batch/batch_feed.h"
#include "tests/batch/news_base_check.h"
#include "tests/support/news_base.h"
#include "tests/support/news_base_snapshot.h"
#include "tests/support/power_loss.h"

namespace tavik::testing {
namespace {

// Every call, from the first to the power loss after the end; with a
// first call past 1 and a step, a sample of them (the longer runs of
// fuzz/crash_loop.sh go through all with other kinds of loss).
void lossAtEveryCall(const Feed& feed, bool snewsCompat) {
  NewsBaseSnapshot reference;
  {
    NewsBase base(kFeedGroups, snewsCompat);
    addFeed(base, feed);
    ProgramResult clean = base.run(kTavbatch);
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    reference = snapshotNewsBase(base);
  }
  const long offset = environmentNumber("TAVIK_POWER_LOSS_SHIFT", 0);
  bool ended = false;
  long n = 1;
  for (; n < 2000 && !ended; ++n) {
    const PowerLoss loss = powerLossAt(n + offset);
    PowerLoss at = loss;
    at.call = n;
    SCOPED_TRACE(describe(at));
    NewsBase base(kFeedGroups, snewsCompat);
    addFeed(base, feed);
    const std::string activeBefore = base.activeText();
    ProgramOptions options;
    options.environment = {powerLossEnvironment(base.root(), at)};
    ProgramResult first = base.run(kTavbatch, {}, options);
    const std::string outcome = powerLossOutcome(base.root());
    ASSERT_NE(outcome, "") << "the power loss was not picked up: " << first.err;
    ended = outcome == "exit";
    EXPECT_EQ(first.exitCode, ended ? 0 : kPowerLost) << first.err;
    expectActiveOldOrComplete(base, activeBefore, kFeedGroups);

    ProgramResult next = base.run(kTavbatch);
    ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
    expectNothingLost(base, feed, false);
    expectSameNewsBase(snapshotNewsBase(base), reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended) << "the run made more calls than the loop goes through";
  ::testing::Test::RecordProperty("calls", static_cast<int>(n - 2));
}

TEST(TavbatchPowerLoss, AtEveryCallThenOneRunEqualsACleanRun) {
  lossAtEveryCall(makeFeed(3, 6, 3000), true);
}

TEST(TavbatchPowerLoss, NativeLayoutAtEveryCallThenOneRunEqualsACleanRun) {
  lossAtEveryCall(makeFeed(2, 5, 2000), false);
}

// A power loss kept the first part of a history line and lost the rest:
// the article it began is not committed, and its batch files it again.
TEST(TavbatchPowerLoss, AHistoryLineCutShortIsNoDuplicate) {
  NewsBase base(kFeedGroups);
  const std::vector<GeneratedArticle> articles = makeFeed(1, 3, 500).batches[0];
  base.addBatch("batch0", makeBatch(articles));
  const std::string id = headerValue(articles[0].text, "Message-ID:");
  writeFile(base.baseDir() + "history.snw", id + " 1700000000 comp.a 0000");
  ProgramResult run = base.run(kTavbatch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("Duplicate article"), std::string::npos) << run.out;
  Feed feed;
  feed.batches = {articles};
  expectNothingLost(base, feed, false);
  const std::string history = base.historyText();
  EXPECT_EQ(history.find("comp.a 0000<"), std::string::npos) << history;
  EXPECT_EQ(history.rfind(id + " ", 0), 0u) << "the line begins anew: " << history;
}

}  // namespace
}  // namespace tavik::testing
