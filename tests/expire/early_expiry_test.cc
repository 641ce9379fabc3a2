// The groups' rewrites made ahead of the history pass: the cutoffs read
// ahead are the pass's own wherever the stretches of the history end, and
// a rewrite made for another cutoff than the pass finds is made again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "expire/history_stretches.h"
#include "expire/egroup.h"
#include "expire/expire_run.h"
#include "expire/group_expiry.h"
#include "expire/history_pass.h"
#include "tests/expire/expire_fixture.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// A fixed time, handed to each pass, keeps the ages in the histories independent of the clock.
constexpr int64_t kNow = 1700000000;
constexpr long kDay = 86400;

// One line of the history: the Message-ID, the time in seconds, then the copies as pairs of group
// and article number.
std::string line(const std::string& id, long daysOld, const std::string& copies) {
  return id + " " + std::to_string(kNow - daysOld * kDay) + " " + copies + "\n";
}

// Each history below against groups a (10 days), b (2 days), c (kept: -1)
// and d (not named); what the pass finds for each.
struct HistoryCase {
  // Names the case in the trace of a failed check.
  const char* what;
  std::string history;
};

// The same age can be young for one group and old for another: in the first history article 2 is 5
// days old, within the 10 days of a but past the 2 days of b.
std::vector<HistoryCase> histories() {
  const std::string longId = "<" + std::string(20000, 'x') + "@long>";
  return {
      {"old, then young",
       line("<1@x>", 30, "a 00000001  b 00000001") + line("<2@x>", 5, "a 00000002  b 00000002") +
           line("<3@x>", 1, "a 00000003  b 00000003  c 00000001")},
      {"blank lines, a line without a time, case, an unknown group",
       "\n   \n" + line("<1@x>", 30, "A 00000001") + "<2@x> notatime a 00000002\n" +
           line("<3@x>", 5, "zz 00000009  A 00000004") + line("<4@x>", 1, "b 00000007")},
      {"a young copy numbered 0 sets nothing",
       line("<1@x>", 1, "a 00000000  b 00000000") + line("<2@x>", 1, "a 00000005  b 00000006")},
      {"a line longer than a read buffer, CR LF, no last line end",
       line("<1@x>", 30, "a 00000001") + line(longId, 3, "a 00000002  b 00000002") +
           "<3@x> " + std::to_string(kNow - kDay) + " b 00000003\r\n<4@x> " +
           std::to_string(kNow) + " a 00000004"},
      {"old copies numbered past the cutoff found later, before it and after it",
       line("<1@x>", 30, "a 00000005  b 00000004") + line("<2@x>", 5, "a 00000003") +
           line("<3@x>", 30, "a 00000006  b 00000005") + line("<4@x>", 1, "b 00000002") +
           line("<5@x>", 30, "b 00000003")},
      {"nothing young", line("<1@x>", 30, "a 00000001") + line("<2@x>", 40, "b 00000001")},
  };
}

class CutoffPrediction : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_.file("active"),
              "a ga 0 9 y\r\nb gb 0 9 y\r\nc gc 0 9 y\r\nd gd 0 9 y\r\n");
    // The settings serve the test alone, so they are not to be saved when they are destroyed.
    settings_.setSaveAtExit(false);
    ASSERT_TRUE(settings_.baseDir.set(dir_.path()));
  }
  // Declared before the settings, so the directory is destroyed after them.
  testing::TempDir dir_;
  Settings settings_;
};

TEST_F(CutoffPrediction, FindsThePassesCutoffsWhereverTheStretchesEnd) {
  for (const HistoryCase& c : histories()) {
    SCOPED_TRACE(c.what);
    // The first history has lines of 40, 40 and 52 bytes, 132 in all, so 1000 asks for more
    // stretches than there are bytes, while the small counts make stretches end within lines.
    for (std::size_t stretches : {1u, 2u, 3u, 7u, 40u, 1000u}) {
      SCOPED_TRACE(stretches);
      // Written afresh for each count, so that every pass starts from the same bytes.
      writeFile(dir_.file("history.snw"), c.history);
      EGroupList groups(settings_.baseDir);
      ExpireRun run(settings_);
      run.groups = &groups;
      // Given out by index, in the order of the groups in the active file: a, b, c, d.
      const int16_t days[] = {10, 2, EGroup::kNoExpire, EGroup::kNotNamed};
      for (int i = 0; i < groups.count(); ++i) groups.at(i)->days = days[i];
      const HistoryStretches read = readHistoryStretches(run, kNow, stretches);
      ASSERT_TRUE(read.usable());
      // Taken before historyPass runs, while the groups have no cutoffs from the pass yet; the
      // loop below compares the two group by group.
      const std::vector<uint32_t> expected = read.cutoffs(groups);
      ASSERT_EQ(expected.size(), 4u);
      historyPass(run, kNow);
      for (int i = 0; i < groups.count(); ++i) {
        EXPECT_EQ(expected[static_cast<std::size_t>(i)], groups.at(i)->cutoff)
            << groups.at(i)->name();
      }
    }
  }
}

// What the pass keeps, the cutoffs and the first young Message-ID, taken
// a stretch at a time on threads, are what it finds line by line.
TEST_F(CutoffPrediction, ThePassByStretchesKeepsWhatThePassLineByLineKeeps) {
  // What a pass leaves behind: the history file as it stands afterwards, the cutoff of each group,
  // and the Message-ID kept in the run.
  struct Outcome {
    std::string history;
    std::vector<uint32_t> cutoffs;
    std::string kaCutId;
  };
  // Runs one pass over a fresh copy of the history. With stretches at 0 nothing is read ahead, and
  // the pass gets an empty HistoryStretches that is not usable, which makes it go line by line.
  auto pass = [&](const std::string& history, std::size_t stretches) {
    writeFile(dir_.file("history.snw"), history);
    EGroupList groups(settings_.baseDir);
    ExpireRun run(settings_);
    run.groups = &groups;
    run.historyDays = 2;
    const int16_t days[] = {10, 2, EGroup::kNoExpire, EGroup::kNotNamed};
    for (int i = 0; i < groups.count(); ++i) groups.at(i)->days = days[i];
    HistoryStretches read;
    if (stretches != 0) read = readHistoryStretches(run, kNow, stretches);
    // Makes sure the two kinds of pass really differ; otherwise the comparison could be of one way
    // with itself.
    EXPECT_EQ(read.usable(), stretches != 0);
    historyPass(run, kNow, &read);
    Outcome outcome{readFile(dir_.file("history.snw")), {}, run.kaCutId};
    for (int i = 0; i < groups.count(); ++i) outcome.cutoffs.push_back(groups.at(i)->cutoff);
    return outcome;
  };
  for (const HistoryCase& c : histories()) {
    SCOPED_TRACE(c.what);
    // One result per history serves as the measure for all the stretch counts.
    const Outcome lineByLine = pass(c.history, 0);
    for (std::size_t stretches : {1u, 2u, 3u, 7u, 40u, 1000u}) {
      SCOPED_TRACE(stretches);
      const Outcome byStretches = pass(c.history, stretches);
      EXPECT_EQ(byStretches.history, lineByLine.history);
      EXPECT_EQ(byStretches.cutoffs, lineByLine.cutoffs);
      EXPECT_EQ(byStretches.kaCutId, lineByLine.kaCutId);
    }
  }
}

// A group of ten filed articles, expired in-process.
class EarlyGroupExpiry : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ArticleOptions options;
    options.groups = {"a.test"};
    options.crossPostRate = 0;
    options.unknownGroupRate = 0;
    base_.addBatch("b1", testing::makeBatch(testing::generateArticles(options)));
    base_.ageBatch("b1");
    ASSERT_EQ(base_.run("batch/tavbatch").exitCode, 0);
    text_ = readFile(base_.groupFile("at"));
    records_ = testing::readIndex(base_.groupFile("at", ".cdx"));
    for (const char* extension : {"", ".cdx", ".idx"}) {
      // The bytes as tavbatch left them, put back after each case because expiring rewrites these
      // files.
      original_.emplace_back(extension, readFile(base_.groupFile("at", extension)));
    }
    ASSERT_EQ(records_.size(), 10u);
    // TAVIK has to be set while Settings is constructed, since that is when it finds the base, and
    // is removed again right after.
    setenv("TAVIK", base_.root().c_str(), 1);
    settings_ = std::make_unique<Settings>();
    unsetenv("TAVIK");
    settings_->setSaveAtExit(false);
    ASSERT_TRUE(settings_->loaded());
    ASSERT_NE(settings_->snewsCompat.value(), 0);
  }
  testing::NewsBase base_{{{"a.test", "at"}}};
  std::unique_ptr<Settings> settings_;
  std::string text_;
  std::vector<testing::Record> records_;
  std::vector<std::pair<std::string, std::string>> original_;
};

// Makes the rewrite for one cutoff, then lets expireGroup finish with the cutoff of the pass. The
// files must come out as the second one demands, whether or not the two agree.
TEST_F(EarlyGroupExpiry, StandsOnlyForTheCutoffThePassFound) {
  struct Case {
    uint32_t ahead;  // the cutoff it was made for
    uint32_t found;  // the pass's
  };
  // The first case has the two cutoffs agree; in the others the rewrite ahead keeps too much or
  // too little, or one side has no cutoff, given as 0.
  for (const Case c : {Case{6, 6}, Case{4, 6}, Case{0, 6}, Case{8, 0}, Case{7, 1}}) {
    SCOPED_TRACE(std::to_string(c.ahead) + " ahead, " + std::to_string(c.found) + " found");
    EGroupList groups(settings_->baseDir);
    EGroup* group = findGroup(groups, "a.test");
    ASSERT_NE(group, nullptr);
    group->days = 10;
    ExpireRun run(*settings_);
    run.groups = &groups;
    EarlyExpiry ahead = expireGroupAhead(run, *group, c.ahead);
    EXPECT_TRUE(ahead);
    // Set after the rewrite ahead, just as the history pass finds its cutoff later.
    group->cutoff = c.found;
    // The early rewrite is handed over for good; ahead is not to be used after this.
    expireGroup(run, *group, std::move(ahead));
    // With cutoff 6 the low mark is 5 and articles 6 to 10 stay; with 1 all ten stay. A found
    // cutoff of 0 is expected to act as 10: the low mark is 9 and the last article stays.
    const uint32_t cutoff = c.found == 0 ? 10 : c.found;
    EXPECT_EQ(group->low(), cutoff - 1);
    const std::size_t first = cutoff > 1 ? cutoff - 1 : 0;
    // The text that stays must be the tail of the original, byte for byte, from the offset of the
    // first article kept.
    EXPECT_EQ(readFile(base_.groupFile("at")),
              text_.substr(static_cast<std::size_t>(records_[first].offset)));
    EXPECT_EQ(testing::readIndex(base_.groupFile("at", ".cdx")).size(), 10 - first);
    // None of these may be left over, even when the rewrite ahead was for another cutoff.
    for (const char* extension : {".tdx", ".tmp", ".itx"}) {
      EXPECT_FALSE(fileExists(base_.groupFile("at", extension))) << extension;
    }
    // Back to the ten for the next case.
    for (const auto& [extension, bytes] : original_) writeFile(base_.groupFile("at", extension), bytes);
  }
}

}  // namespace
}  // namespace tavik
