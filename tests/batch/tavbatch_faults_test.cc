// tavbatch under failing calls and sudden stops: whatever happens, no article
// of a batch is lost, "active" is never half written, and the next run
// leaves the news base exactly as one run without trouble does: every
// article once in each of its groups, no text outside the indexes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>

#include "tests/batch/batch_feed.h"
#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/news_base_snapshot.h"

namespace tavik::testing {
namespace {

struct FaultKindCase {
  const char* kind;
};

void PrintTo(const FaultKindCase& c, std::ostream* os) { *os << c.kind; }

class TavbatchFaults : public ::testing::TestWithParam<FaultKindCase> {};

TEST_P(TavbatchFaults, EveryFailingCallThenOneRunEqualsACleanRun) {
  const Feed feed = makeFeed(2, 25, 3000);
  const NewsBaseSnapshot reference = cleanRun(feed);
  int injected = 0;
  for (int n = 1; n < 500; ++n) {
    SCOPED_TRACE(std::string(GetParam().kind) + " call " + std::to_string(n));
    NewsBase base(kFeedGroups);
    addFeed(base, feed);
    const std::string activeBefore = base.activeText();
    ProgramOptions faulty;
    std::string marker = base.root() + "fault-fired";
    faulty.environment = {
        {"TAVIK_FAULTS", std::string(GetParam().kind) + ":" + std::to_string(n) + ":" +
                             (n % 2 ? "ENOSPC" : "EIO") + ":" + marker}};
    ProgramResult first = base.run(kTavbatch, {}, faulty);
    if (!fileExists(marker)) {
      EXPECT_EQ(first.exitCode, 0) << first.err;
      break;
    }
    ++injected;
    EXPECT_TRUE(first.exitCode == 0 || first.exitCode == 1) << first.exitCode << first.err;
    // A disk error names the file and the system's reason.
    for (const char* message : {"Disk error writing news\n", "Newsgroup file open error\n"}) {
      std::size_t at = first.err.find(message);
      if (at == std::string::npos) continue;
      const std::string next = first.err.substr(at + std::strlen(message));
      EXPECT_EQ(next.rfind(base.root(), 0), 0u) << first.err;
      EXPECT_NE(next.find(": "), std::string::npos) << first.err;
    }
    expectActiveOldOrComplete(base, activeBefore, kFeedGroups);
    if (first.exitCode == 0) expectNothingLost(base, feed, true);

    // Every third time the same call fails again, now in the run that
    // repairs the first one's stop.
    if (n % 3 == 0) base.run(kTavbatch, {}, faulty);

    ProgramResult second = base.run(kTavbatch);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_FALSE(fileExists(base.newsDir() + "batch0"));
    EXPECT_FALSE(fileExists(base.newsDir() + "batch1"));
    expectNothingLost(base, feed, false);
    expectSameNewsBase(snapshotNewsBase(base), reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(injected, 0) << "no call of this kind was made";
}

INSTANTIATE_TEST_SUITE_P(Calls, TavbatchFaults,
                         ::testing::Values(FaultKindCase{"open"}, FaultKindCase{"write"},
                                           FaultKindCase{"sync"}, FaultKindCase{"rename"},
                                           FaultKindCase{"dirsync"}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(TavbatchKilled, StoppedAtRandomPointsThenOneRunEqualsACleanRun) {
  const Feed feed = makeFeed(4, 60, 40000);
  const NewsBaseSnapshot reference = cleanRun(feed);
  std::mt19937 random(static_cast<uint32_t>(environmentNumber("TAVIK_CRASH_SEED", 7)));
  NewsBase probe(kFeedGroups);
  addFeed(probe, feed);
  // How long a whole run takes here, so the stops fall inside it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(probe.run(kTavbatch).exitCode, 0);
  long wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  const int rounds = environmentNumber("TAVIK_CRASH_ROUNDS", 12);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NewsBase base(kFeedGroups);
    addFeed(base, feed);
    const std::string activeBefore = base.activeText();
    const int stops = 1 + round % 3;
    for (int stop = 0; stop < stops; ++stop) {
      ProgramOptions killed;
      killed.killAfterMicroseconds = 1 + static_cast<long>(random() % static_cast<unsigned>(wholeRun));
      base.run(kTavbatch, {}, killed);
      expectActiveOldOrComplete(base, activeBefore, kFeedGroups);
    }
    ProgramResult last = base.run(kTavbatch);
    ASSERT_EQ(last.exitCode, 0) << last.err;
    expectNothingLost(base, feed, false);
    expectSameNewsBase(snapshotNewsBase(base), reference);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tavik::testing
