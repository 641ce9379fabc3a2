// tavexpir under failing calls and sudden stops, once or again and again
// (the settling of the stop included): "active" is never half written, and
// the next run leaves the news base exactly as one expiry without trouble
// does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <cstdio>
#include <set>

#include "tests/expire/expire_fixture.h"
#include "tests/support/news_base_snapshot.h"
#include "tests/support/power_loss.h"

namespace tavik::testing {
namespace {

const std::vector<Group> kGroups = {{"comp.a", "compa"}, {"comp.b", "compb"}, {"misc.c", "miscc"}};
constexpr int kArticles = 40;

// A filed news base whose first half of articles is 20 days old and the
// second half one hour old.
struct DatedBase {
  NewsBase base{kGroups};
  std::vector<GeneratedArticle> articles;
  std::set<std::string> young;

  DatedBase() {
    ArticleOptions options;
    options.count = kArticles;
    options.groups = {"comp.a", "comp.b", "misc.c"};
    options.crossPostRate = 0.3;
    options.minBody = 300;
    options.maxBody = 4000;
    articles = generateArticles(options);
    base.addBatch("b", makeBatch(articles));
    ProgramResult filed = runIn(base, "batch/tavbatch", {});
    EXPECT_EQ(filed.exitCode, 0) << filed.err;
    for (int i = kArticles / 2; i < kArticles; ++i) young.insert(articles[i].messageId);
    dateHistory(base, [this](const std::string& id) { return young.count(id) ? 3600 : 20 * kDay; });
  }

  // A copy of model's news base (its tavik.ini names its own directories),
  // for loops that need many of them fast.
  explicit DatedBase(const DatedBase& model) : articles(model.articles), young(model.young) {
    namespace fs = std::filesystem;
    for (const char* dir : {"spool/news", "spool/articles"}) {
      fs::copy(model.base.root() + dir, base.root() + dir,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }

  ProgramResult expire(ProgramOptions options = {},
                       const std::vector<std::string>& args = {"10"}) const {
    options.environment.emplace_back("TAVIK", base.root());
    options.unsetEnvironment.push_back("SNEWS");
    options.workingDirectory = base.root();
    return runProgram(builtProgram("expire/tavexpir"), args, options);
  }

  // Every old article's text is in the archive (at least once: an expiry
  // thrown away after its archive grew appends the same text again).
  void expectArchived(const std::string& archive) const {
    const std::string text = readFile(archive);
    for (const GeneratedArticle& article : articles) {
      if (young.count(article.messageId)) continue;
      EXPECT_NE(text.find(article.text), std::string::npos) << article.messageId << " not archived";
    }
  }

  // Every group consistent; every young article still in each group it was
  // filed to.
  void expectSoundAfterExpiry() const {
    for (const Group& group : kGroups) expectConsistent(base, group.name, group.file);
    std::map<std::string, std::vector<std::string>> stored;
    for (const Group& group : kGroups) {
      for (const auto& [number, text] : snapshot(base, group.name, group.file).articles) {
        stored[group.name].push_back(text);
      }
    }
    for (const GeneratedArticle& article : articles) {
      if (!young.count(article.messageId)) continue;
      std::vector<std::string> names;
      for (const Group& group : kGroups) {
        if (article.newsgroups.find(group.name) != std::string::npos) names.push_back(group.name);
      }
      for (const std::string& name : names) {
        const auto& texts = stored[name];
        EXPECT_NE(std::find(texts.begin(), texts.end(), article.text), texts.end())
            << article.messageId << " lost from " << name;
      }
    }
  }
};


NewsBaseSnapshot cleanExpiry() {
  DatedBase dated;
  ProgramResult clean = dated.expire();
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  return snapshotNewsBase(dated.base);
}

class TavexpirFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(TavexpirFaults, EveryFailingCallThenOneRunEqualsACleanRun) {
  const NewsBaseSnapshot reference = cleanExpiry();
  int injected = 0;
  for (int n = 1; n < 400; ++n) {
    SCOPED_TRACE(std::string(GetParam()) + " call " + std::to_string(n));
    DatedBase dated;
    const std::string activeBefore = dated.base.activeText();
    ProgramOptions faulty;
    std::string marker = dated.base.root() + "fault-fired";
    faulty.environment = {{"TAVIK_FAULTS", std::string(GetParam()) + ":" + std::to_string(n) +
                                               ":" + (n % 2 ? "ENOSPC" : "EIO") + ":" + marker}};
    ProgramResult first = dated.expire(faulty);
    if (!fileExists(marker)) {
      EXPECT_EQ(first.exitCode, 0) << first.err;
      break;
    }
    ++injected;
    EXPECT_TRUE(first.exitCode == 0 || first.exitCode == 1) << first.exitCode << first.err;
    expectActiveOldOrComplete(dated.base, activeBefore, kGroups);
    // Every third time the same call fails again, now while the first stop
    // is being settled.
    if (n % 3 == 0) dated.expire(faulty);

    // Every other time the unbatcher comes first, as it would when news
    // arrives before the next expiry; it must settle the group too.
    if (n % 2 == 0) {
      ProgramResult batch = runIn(dated.base, "batch/tavbatch", {});
      ASSERT_EQ(batch.exitCode, 0) << "after: " << first.err << "\nthen: " << batch.err;
      for (const Group& group : kGroups) expectConsistent(dated.base, group.name, group.file);
    }
    ProgramResult second = dated.expire();
    ASSERT_EQ(second.exitCode, 0) << "after: " << first.err << "\nthen: " << second.err;
    dated.expectSoundAfterExpiry();
    expectSameNewsBase(snapshotNewsBase(dated.base), reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(injected, 0) << "no call of this kind was made";
}

INSTANTIATE_TEST_SUITE_P(Calls, TavexpirFaults,
                         ::testing::Values("open", "write", "sync", "rename", "dirsync"),
                         [](const auto& info) { return std::string(info.param); });

TEST(TavexpirKilled, StoppedAtRandomPointsThenOneRunEqualsACleanRun) {
  const NewsBaseSnapshot reference = cleanExpiry();
  std::mt19937 random(static_cast<uint32_t>(environmentNumber("TAVIK_CRASH_SEED", 11)));
  long wholeRun = 0;
  {
    DatedBase probe;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(probe.expire().exitCode, 0);
    wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  const int rounds = environmentNumber("TAVIK_CRASH_ROUNDS", 15);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    DatedBase dated;
    const std::string activeBefore = dated.base.activeText();
    for (int stop = 0; stop < 1 + round % 3; ++stop) {
      ProgramOptions killed;
      killed.killAfterMicroseconds =
          1 + static_cast<long>(random() % static_cast<unsigned>(wholeRun));
      dated.expire(killed);
      expectActiveOldOrComplete(dated.base, activeBefore, kGroups);
    }
    ProgramResult last = dated.expire();
    ASSERT_EQ(last.exitCode, 0) << last.err;
    dated.expectSoundAfterExpiry();
    expectSameNewsBase(snapshotNewsBase(dated.base), reference);
    if (::testing::Test::HasFailure()) break;
  }
}

// The power lost at every call of an expiry and right after its end, with
// every kind of loss (see tests/support/power_loss.h): the next program,
// now and then the unbatcher before the next expiry, settles it, and the
// expiry after it leaves what one clean expiry leaves.
// With an archive: its name made by the run must be on the disk before the
// text it took leaves the groups.
void lossAtEveryCall(bool archive) {
  const NewsBaseSnapshot reference = cleanExpiry();
  const long shift = environmentNumber("TAVIK_POWER_LOSS_SHIFT", 0);
  const DatedBase model;
  const std::vector<std::string> args =
      archive ? std::vector<std::string>{"old.txt", "10"} : std::vector<std::string>{"10"};
  bool ended = false;
  for (long n = 1; n < 2000 && !ended; ++n) {
    PowerLoss loss = powerLossAt(n + shift);
    loss.call = n;
    SCOPED_TRACE(describe(loss));
    DatedBase dated(model);
    const std::string activeBefore = dated.base.activeText();
    ProgramOptions options;
    options.environment = {powerLossEnvironment(dated.base.root(), loss)};
    ProgramResult first = dated.expire(options, args);
    const std::string outcome = powerLossOutcome(dated.base.root());
    ASSERT_NE(outcome, "") << "the power loss was not picked up: " << first.err;
    ended = outcome == "exit";
    EXPECT_EQ(first.exitCode, ended ? 0 : kPowerLost) << first.err;
    expectActiveOldOrComplete(dated.base, activeBefore, kGroups);
    if (n % 3 == 0) {
      ProgramResult batch = runIn(dated.base, "batch/tavbatch", {});
      ASSERT_EQ(batch.exitCode, 0) << batch.err;
      for (const Group& group : kGroups) expectConsistent(dated.base, group.name, group.file);
    }
    ProgramResult next = dated.expire({}, args);
    ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
    dated.expectSoundAfterExpiry();
    if (archive) dated.expectArchived(dated.base.root() + "old.txt");
    expectSameNewsBase(snapshotNewsBase(dated.base), reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended) << "the run made more calls than the loop goes through";
}

TEST(TavexpirPowerLoss, AtEveryCallThenOneRunEqualsACleanRun) { lossAtEveryCall(false); }

TEST(TavexpirPowerLoss, WithAnArchiveAtEveryCallNothingExpiredIsLost) { lossAtEveryCall(true); }

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// The settling of a stopped expiry, itself stopped after each of its steps:
// the state is made by hand from a stop at a chosen rename, then two runs
// must give what one clean expiry gives.
const char* const kRemove = "(removed)";

struct SettleCase {
  const char* name;
  int failingRename;  // 1 replaces the history, 2 compa's index, 3 its group file
  // from, to: an extension of compa's files, or kRemove.
  std::vector<std::pair<std::string, std::string>> movedByHand;
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class SettlingStopped : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettlingStopped, TwoMoreRunsEqualACleanRun) {
  const NewsBaseSnapshot reference = cleanExpiry();
  DatedBase dated;
  ProgramOptions faulty;
  faulty.environment = {
      {"TAVIK_FAULTS", "rename:" + std::to_string(GetParam().failingRename) + ":EIO"}};
  ASSERT_EQ(dated.expire(faulty).exitCode, 1);
  for (const auto& [from, to] : GetParam().movedByHand) {
    const std::string source = dated.base.groupFile("compa", from);
    ASSERT_TRUE(fileExists(source)) << from;
    if (to == kRemove) {
      std::remove(source.c_str());
    } else {
      std::rename(source.c_str(), dated.base.groupFile("compa", to).c_str());
    }
  }
  ASSERT_EQ(dated.expire().exitCode, 0);
  ASSERT_EQ(dated.expire().exitCode, 0);
  expectSameNewsBase(snapshotNewsBase(dated.base), reference);
}

INSTANTIATE_TEST_SUITE_P(
    Tavexpir, SettlingStopped,
    ::testing::Values(SettleCase{"BeforeTheReplacements", 2, {}},
                      SettleCase{"ThrowingAwayAfterTheGroupFile", 2, {{".tmp", kRemove}}},
                      SettleCase{"ThrowingAwayAfterTheSnewsIndex", 2,
                                 {{".tmp", kRemove}, {".itx", kRemove}}},
                      // As an older settling left it, removing ".tdx" first.
                      SettleCase{"NewIndexLostBeforeItsRename", 2, {{".tdx", kRemove}}},
                      SettleCase{"NewIndexesLostBeforeTheirRenames", 2,
                                 {{".tdx", kRemove}, {".itx", kRemove}}},
                      // The names need not reach the disk in the order
                      // they were changed in.
                      SettleCase{"GroupFileRenamedBeforeItsIndex", 2, {{".tmp", ""}}},
                      SettleCase{"SnewsIndexRenamedBeforeTheOthers", 2, {{".itx", ".idx"}}},
                      SettleCase{"SnewsIndexAndGroupFileBeforeTheIndex", 2,
                                 {{".tmp", ""}, {".itx", ".idx"}}},
                      SettleCase{"BetweenTheReplacements", 3, {}},
                      SettleCase{"FinishingAfterTheGroupFile", 3, {{".tmp", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::testing
